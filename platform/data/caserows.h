#pragma once

// The rows behind the case lists, shared by the lists and the change scans. Internal to the data
// layer.

#include "teachingcaserecords.h"

#include <QSqlDatabase>
#include <QUuid>
#include <QVector>

namespace ServerStore {
namespace Rows {

enum class Family { Own, Sent, Received };

Family familyOf(int listKind);

// One record with the flag its family tracks: published (own), finished (sent), viewed
// (received).
struct Row
{
    TeachCaseLocalItemPtr item;
    bool state = false;
    // The list dates as stored: sorting on them avoids time zone work per comparison.
    qint64 editMs = 0;
    qint64 sendMs = 0;
    qint64 viewMs = 0;
};

// The family's records of the user; with `only`, just those whose guid or case guid is listed.
bool fetchRowsChunked(
    QSqlDatabase &db, Family family, qint32 userId, const QVector<QUuid> *only, QVector<Row> &rows);

} // namespace Rows
} // namespace ServerStore

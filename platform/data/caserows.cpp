/*
 * Reads the rows behind one user's case lists from the school store. There are three query shapes,
 * one per family: the user's own cases, the deliveries the user sent, and the deliveries the user
 * received as a class member. Each shape selects the guid columns, then the eight shared case
 * columns, then its family's extra columns, and the reading loop picks values by those fixed
 * positions. The `only` filter is a guid list matched against both the record guid and the case
 * guid. fetchRowsChunked splits that list into chunks and appends every chunk's rows to the
 * caller's vector, which is never cleared here.
 */
#include "caserows.h"

#include "datastore.h"
#include "storesql.h"

#include <QSqlQuery>

namespace ServerStore {
namespace Rows {

using namespace Sql;

// Only the four kinds named here map to Sent or Received; every other value, unknown ones
// included, is treated as Own.
Family familyOf(int listKind)
{
    switch (listKind) {
    case TeachingCaseListKind::TeacherSent:
    case TeachingCaseListKind::TeacherPublished:
        return Family::Sent;
    case TeachingCaseListKind::StudentUnviewed:
    case TeachingCaseListKind::StudentViewed:
        return Family::Received;
    default:
        return Family::Own;
    }
}

namespace {

// fillCaseColumns reads these eight columns in this order, and the fixed indexes fetchRows uses
// after them (11 to 13 for own, 12 to 18 otherwise) assume exactly eight, so adding a column
// shifts all of them.
const char kCaseColumns[] =
    "c.duration, c.edit_time, c.grade_code, g.name, c.subject_code, s.name, c.remark, "
    "c.create_time";

void fillCaseColumns(const QSqlQuery &query, int first, TeachCaseLocalItem &item)
{
    item.duration = query.value(first).toInt();
    item.editTime = timeOf(query.value(first + 1));
    item.gradeCode = query.value(first + 2).toString();
    item.gradeText = query.value(first + 3).toString();
    item.subjectCode = query.value(first + 4).toString();
    item.subjectText = query.value(first + 5).toString();
    item.remark = query.value(first + 6).toString();
    item.createTime = timeOf(query.value(first + 7));
}

// One placeholder list serves both IN tests, so the statement needs the guids bound twice, as
// bindOnly does; with 3 guids that is six values after the user id. An empty list gives no clause
// at all.
QString onlyClause(const QString &guidColumn, const QString &caseColumn, int count)
{
    if (count == 0)
        return QString();
    const QString marks = placeholders(count);
    return QStringLiteral(" AND (%1 IN (%2) OR %3 IN (%2))").arg(guidColumn, marks, caseColumn);
}

void bindOnly(QSqlQuery &query, const QVector<QUuid> &only)
{
    // Two passes in list order, first for the guid column and then for the case column, matching
    // the positional order of the two IN lists.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QUuid &guid : only)
            query.addBindValue(guidText(guid));
    }
}

// Appends to rows and returns false only when the statement fails; rows from earlier calls stay.
// The user id is bound before the guids because its placeholder comes before the only clause in
// all three statements.
bool fetchRows(
    QSqlDatabase &db, Family family, qint32 userId, const QVector<QUuid> &only, QVector<Row> &rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString grades = QStringLiteral(" LEFT JOIN grades g ON g.code = c.grade_code"
                                          " LEFT JOIN subjects s ON s.code = c.subject_code");
    switch (family) {
    case Family::Own:
        // An own case counts as published while any of its deliveries is not removed; the latest
        // such delivery's time becomes the send time, NULL when there is none.
        query.prepare(
            QStringLiteral("SELECT c.guid, c.folder_guid, c.name, %1, c.user_id, "
                           "EXISTS(SELECT 1 FROM deliveries d WHERE d.case_guid = c.guid AND "
                           "d.removed = 0), (SELECT MAX(d.send_time) FROM deliveries d WHERE "
                           "d.case_guid = c.guid AND d.removed = 0) FROM cases c%2 "
                           "WHERE c.user_id = ? AND c.removed = 0%3")
                .arg(QLatin1String(kCaseColumns),
                     grades,
                     onlyClause(QStringLiteral("c.guid"), QStringLiteral("c.guid"), only.size())));
        query.addBindValue(userId);
        bindOnly(query, only);
        break;
    // The sender's own user_records row, when present, overrides the folder and name and can hide
    // the delivery from this list.
    case Family::Sent:
        // Finished: the class has students and every one of them has submitted.
        query.prepare(
            QStringLiteral(
                "SELECT d.guid, d.case_guid, COALESCE(ur.folder_guid, c.folder_guid), "
                "COALESCE(ur.name, d.name), %1, d.sender_id, d.class_id, cl.name, d.read_mode, "
                "d.send_time, "
                "(SELECT COUNT(*) FROM class_members m JOIN users u ON u.id = m.user_id AND "
                "u.role = 2 WHERE m.class_id = d.class_id), "
                "(SELECT COUNT(*) FROM class_members m JOIN users u ON u.id = m.user_id AND "
                "u.role = 2 JOIN submissions sb ON sb.delivery_guid = d.guid AND sb.user_id = "
                "m.user_id WHERE m.class_id = d.class_id) "
                "FROM deliveries d JOIN cases c ON c.guid = d.case_guid%2 "
                "LEFT JOIN classes cl ON cl.id = d.class_id "
                "LEFT JOIN user_records ur ON ur.user_id = d.sender_id AND ur.record_guid = d.guid "
                "WHERE d.sender_id = ? AND d.removed = 0 AND COALESCE(ur.removed, 0) = 0%3")
                .arg(QLatin1String(kCaseColumns),
                     grades,
                     onlyClause(
                         QStringLiteral("d.guid"), QStringLiteral("d.case_guid"), only.size())));
        query.addBindValue(userId);
        bindOnly(query, only);
        break;
    case Family::Received:
        // A delivery reaches the user only through a class membership as a role-2 user; the user's
        // submission, if any, supplies the view time, and the user's user_records row can refile,
        // rename or hide it.
        query.prepare(
            QStringLiteral(
                "SELECT d.guid, d.case_guid, COALESCE(ur.folder_guid, c.folder_guid), "
                "COALESCE(ur.name, d.name), %1, d.sender_id, d.class_id, cl.name, d.read_mode, "
                "d.send_time, sb.submit_time "
                "FROM deliveries d JOIN class_members m ON m.class_id = d.class_id AND "
                "m.user_id = ? JOIN users u ON u.id = m.user_id AND u.role = 2 "
                "JOIN cases c ON c.guid = d.case_guid%2 "
                "LEFT JOIN classes cl ON cl.id = d.class_id "
                "LEFT JOIN submissions sb ON sb.delivery_guid = d.guid AND sb.user_id = m.user_id "
                "LEFT JOIN user_records ur ON ur.user_id = m.user_id AND ur.record_guid = d.guid "
                "WHERE d.removed = 0 AND COALESCE(ur.removed, 0) = 0%3")
                .arg(QLatin1String(kCaseColumns),
                     grades,
                     onlyClause(
                         QStringLiteral("d.guid"), QStringLiteral("d.case_guid"), only.size())));
        query.addBindValue(userId);
        bindOnly(query, only);
        break;
    }
    if (!execPrepared(query))
        return false;
    while (query.next()) {
        auto item = TeachCaseLocalItemPtr::create();
        Row row;
        item->guid = QUuid(query.value(0).toString());
        if (family == Family::Own) {
            item->caseGuid = item->guid;
            item->folderGuid = QUuid(query.value(1).toString());
            item->name = query.value(2).toString();
            fillCaseColumns(query, 3, *item);
            item->sendUserId = query.value(11).toInt();
            row.state = query.value(12).toBool();
            item->sendTime = timeOf(query.value(13));
            row.editMs = query.value(4).toLongLong();
            row.sendMs = query.value(13).toLongLong();
        } else {
            item->caseGuid = QUuid(query.value(1).toString());
            item->folderGuid = QUuid(query.value(2).toString());
            item->name = query.value(3).toString();
            fillCaseColumns(query, 4, *item);
            item->sendUserId = query.value(12).toInt();
            item->classId = query.value(13).toInt();
            item->className = query.value(14).toString();
            item->readMode = query.value(15).toInt();
            item->sendTime = timeOf(query.value(16));
            row.editMs = query.value(5).toLongLong();
            row.sendMs = query.value(16).toLongLong();
            if (family == Family::Sent) {
                const int students = query.value(17).toInt();
                // With 0 students a delivery is never finished; with 30 students it is finished
                // once the submission count reaches 30.
                row.state = students > 0 && query.value(18).toInt() >= students;
            } else {
                item->viewTime = timeOf(query.value(17));
                row.viewMs = query.value(17).toLongLong();
                // Viewed exactly when the submission time gives a valid time, so a delivery
                // without a submission row stays unviewed.
                row.state = item->viewTime.isValid();
            }
        }
        row.item = item;
        rows.append(row);
    }
    return true;
}

} // namespace

// A null `only` runs one unfiltered query, while an empty list runs none and returns true with no
// rows. Otherwise the list goes in chunks of 400, each statement binding the user id and 800
// guids. For example, 1000 guids take three queries covering 400, 400 and 200 guids. A failing
// chunk stops the loop, with the rows of earlier chunks already appended.
bool fetchRowsChunked(
    QSqlDatabase &db, Family family, qint32 userId, const QVector<QUuid> *only, QVector<Row> &rows)
{
    if (!only)
        return fetchRows(db, family, userId, {}, rows);
    constexpr int kChunk = 400;
    for (int first = 0; first < only->size(); first += kChunk) {
        if (!fetchRows(db, family, userId, only->mid(first, kChunk), rows))
            return false;
    }
    return true;
}

} // namespace Rows
} // namespace ServerStore

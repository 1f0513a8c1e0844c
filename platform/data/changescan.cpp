/*
 * Answers what changed for a user from the store's change log. Each scan first takes the log's
 * newest sequence number, then collects the distinct guids of matching entries after the caller's
 * `since` and up to that number. It then reads the current rows of those guids and reports each
 * one as present with its state, or as removed. The caller passes the returned lastSeq as `since`
 * next time, so entries logged after the end was taken are left to the following scan.
 */
#include "changescan.h"

#include "caserows.h"
#include "datastore.h"
#include "storesql.h"

#include <QHash>
#include <QSqlQuery>

namespace ServerStore {

using namespace Rows;
using namespace Sql;

qint64 lastChange(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // COALESCE makes an empty log read as 0; -1 means the query failed or gave no row.
    if (!execFixed(query, QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM changes"))
        || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

namespace {

QVector<QUuid> changedGuids(QSqlDatabase &db,
                            const QString &where,
                            const QVariantList &values,
                            qint64 since,
                            qint64 upTo,
                            bool *ok)
{
    QVector<QUuid> guids;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Grouping by guid reports each guid once however often it changed, ordered by its newest
    // change within the window.
    query.prepare(QStringLiteral("SELECT guid, MAX(seq) AS last FROM changes WHERE seq > ? AND "
                                 "seq <= ? AND (%1) GROUP BY guid ORDER BY last")
                      .arg(where));
    query.addBindValue(since);
    query.addBindValue(upTo);
    // The where clause's own placeholders come after the two sequence bounds, so its values must
    // be given in their order within the clause.
    for (const QVariant &value : values)
        query.addBindValue(value);
    *ok = execPrepared(query);
    while (*ok && query.next())
        guids.append(QUuid(query.value(0).toString()));
    return guids;
}

// The change log's end, and the guids matching `where` that changed after `since` up to it.
bool changesSince(QSqlDatabase &db,
                  const QString &where,
                  const QVariantList &values,
                  qint64 since,
                  qint64 *lastSeq,
                  QVector<QUuid> *guids)
{
    *lastSeq = lastChange(db);
    if (*lastSeq < 0)
        return false;
    bool ok = false;
    *guids = changedGuids(db, where, values, since, *lastSeq, &ok);
    return ok;
}

} // namespace

bool ownChanges(QSqlDatabase &db, qint32 userId, qint64 since, OwnChanges &out)
{
    QVector<QUuid> guids;
    if (!changesSince(db,
                      QStringLiteral("entity = 'case' AND user_id = ?"),
                      {userId},
                      since,
                      &out.lastSeq,
                      &guids))
        return false;
    QVector<Row> rows;
    // With no changed guids nothing is fetched, yet lastSeq has still moved to the log's end.
    if (!guids.isEmpty() && !fetchRowsChunked(db, Family::Own, userId, &guids, rows))
        return false;
    QHash<QUuid, bool> present;
    for (const Row &row : rows)
        present.insert(row.item->guid, row.state);
    for (const QUuid &guid : guids) {
        SyncUserTeachingCaseInfo info;
        info.guid = guid;
        info.caseGuid = guid;
        // A changed case not found among the user's unremoved cases is reported removed, and
        // QHash::value then gives false for published. For example, if A and B changed and only A
        // is found and delivered, A is present and published while B is removed.
        info.removed = !present.contains(guid);
        info.published = present.value(guid);
        out.records.append(info);
    }
    return true;
}

namespace {

// Changes to deliveries since `since`: each changed delivery with its current case, class and
// state (`state` names the record's field for it), or marked removed once it is gone.
template<class Info, class Changes>
bool deliveryChanges(QSqlDatabase &db,
                     Family family,
                     qint32 userId,
                     qint64 since,
                     const QString &where,
                     const QVariantList &values,
                     bool Info::*state,
                     Changes &out)
{
    QVector<QUuid> guids;
    if (!changesSince(db, where, values, since, &out.lastSeq, &guids))
        return false;
    QVector<Row> rows;
    if (!guids.isEmpty() && !fetchRowsChunked(db, family, userId, &guids, rows))
        return false;
    QHash<QUuid, Row> present;
    for (const Row &row : rows)
        present.insert(row.item->guid, row);
    for (const QUuid &guid : guids) {
        Info info;
        info.guid = guid;
        // A guid with no fetched row yields a default Row whose null item marks it removed,
        // leaving the case guid, class and state at their defaults.
        const Row row = present.value(guid);
        info.removed = !row.item;
        if (row.item) {
            info.caseGuid = row.item->caseGuid;
            info.classId = row.item->classId;
            // Writes the state through the member pointer, so one template fills finished for
            // senders and viewed for receivers.
            info.*state = row.state;
        }
        out.records.append(info);
    }
    return true;
}

} // namespace

bool sendChanges(QSqlDatabase &db, qint32 userId, qint64 since, SendChanges &out)
{
    return deliveryChanges(db,
                           Family::Sent,
                           userId,
                           since,
                           QStringLiteral("entity = 'delivery' AND user_id = ?"),
                           {userId},
                           &SyncSendTeachingCaseInfo::finished,
                           out);
}

// Membership is checked against the current class members, so a delivery's changes count only
// while the student belongs to its class; the user id is bound once for each of the two
// placeholders.
bool receiveChanges(QSqlDatabase &db, qint32 userId, qint64 since, ReceiveChanges &out)
{
    // Deliveries to any of the student's classes, and the student's own doings on them.
    return deliveryChanges(
        db,
        Family::Received,
        userId,
        since,
        QStringLiteral("(entity = 'delivery' AND class_id IN (SELECT class_id FROM class_members "
                       "WHERE user_id = ?)) OR (entity = 'receipt' AND user_id = ?)"),
        {userId, userId},
        &SyncReceiveTeachingCaseInfo::viewed,
        out);
}

bool folderChanges(QSqlDatabase &db, qint32 userId, qint64 since, FolderChanges &out)
{
    QVector<QUuid> guids;
    if (!changesSince(db,
                      QStringLiteral("entity = 'folder' AND user_id = ?"),
                      {userId},
                      since,
                      &out.lastSeq,
                      &guids))
        return false;
    // Folders are read with one query per changed guid; a folder missing for this user, or marked
    // removed, is reported unavailable, and a missing one keeps its other fields at their
    // defaults.
    for (const QUuid &guid : guids) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT parent_guid, name, type, list_kind, removed FROM "
                                     "folders WHERE guid = ? AND user_id = ?"));
        query.addBindValue(guidText(guid));
        query.addBindValue(userId);
        if (!execPrepared(query))
            return false;
        SyncFolderInfo info;
        info.guid = guid;
        if (query.next()) {
            info.parentGuid = QUuid(query.value(0).toString());
            info.name = query.value(1).toString();
            info.type = query.value(2).toInt();
            info.listKind = query.value(3).toInt();
            info.available = query.value(4).toInt() == 0;
        } else {
            info.available = false;
        }
        out.folders.append(info);
    }
    return true;
}

} // namespace ServerStore

/*
 * Carries out the teaching-case operations on the school store. Teachers create cases and publish
 * them to classes as deliveries, students submit to deliveries, and users file records in folders
 * and send messages. Every write runs in a WriteTransaction, checks the user's role or ownership,
 * and adds rows to the changes table naming the entity, guid, user and class. Lists pass through
 * familyOf, fetchRows, keeps and loadResources. The *Changes functions read the guids logged after
 * a sequence number and re-read them through the same fetchRows, marking those no longer found as
 * removed. A user's own name, folder or removal for a delivery lives in user_records, which the
 * reads lay over the shared row.
 */
#include "serverstore.h"

#include "datastore.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ServerStore {
namespace {

// An immediate transaction: taking the write lock up front avoids a deadlock between two
// processes that both read first and then want to write.
class WriteTransaction
{
public:
    // m_active records whether BEGIN IMMEDIATE succeeded. Every writer checks active() before its
    // first read, so its checks and writes all run under the write lock.
    explicit WriteTransaction(QSqlDatabase &db)
        : m_db(db)
    {
        QSqlQuery query(m_db);
        m_active = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_active)
            qWarning().noquote() << "data: cannot begin a write:" << query.lastError().text();
    }
    // Rolls back unless commit ran, so each early "return false" in a writer discards what it had
    // written so far.
    ~WriteTransaction()
    {
        if (m_active) {
            QSqlQuery query(m_db);
            query.exec(QStringLiteral("ROLLBACK"));
        }
    }
    bool active() const { return m_active; }
    // m_active is cleared before COMMIT so that the destructor never rolls back a second time.
    // When COMMIT fails, commit issues the ROLLBACK itself and returns false.
    bool commit()
    {
        if (!m_active)
            return false;
        QSqlQuery query(m_db);
        m_active = false;
        if (query.exec(QStringLiteral("COMMIT")))
            return true;
        qWarning().noquote() << "data: commit failed:" << query.lastError().text();
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        return false;
    }

private:
    QSqlDatabase &m_db;
    bool m_active = false;
};

// The one text form of a guid, used in every bind and in the change log, and read back by
// QUuid(QString). SQL comparisons on guids match only because every stored guid uses this same
// form.
QString guidText(const QUuid &guid)
{
    return guid.toString();
}

// Qt binds a null QString as SQL NULL; text columns hold '' for "none".
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant nullableGuid(const QUuid &guid)
{
    // A null guid binds as a NULL string rather than as the null guid's text, so folder_guid,
    // parent_guid and case_guid hold NULL for "none". Reading NULL back through QUuid gives the
    // null guid again.
    return guid.isNull() ? QVariant(QVariant::String) : QVariant(guid.toString());
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime timeOf(const QVariant &value)
{
    // NULL, zero or negative milliseconds give an invalid QDateTime. The received list relies on
    // this: a missing submit_time means "not viewed".
    if (value.isNull() || value.toLongLong() <= 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

bool logChange(
    QSqlDatabase &db, const QString &entity, const QUuid &guid, qint32 userId, qint32 classId = 0)
{
    // seq is not given here; the store assigns it, and changedGuids filters and orders by it.
    // classId stays 0 for entities that belong to no class.
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO changes(entity, guid, user_id, class_id) VALUES(?, ?, ?, ?)"));
    query.addBindValue(entity);
    query.addBindValue(guidText(guid));
    query.addBindValue(userId);
    query.addBindValue(classId);
    return execPrepared(query);
}

int userRole(QSqlDatabase &db, qint32 userId)
{
    // Returns 0 when the user does not exist or the read fails; callers treat 0 as "no such user".
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT role FROM users WHERE id = ?"));
    query.addBindValue(userId);
    if (!execPrepared(query) || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool exists(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // True only when the query runs and returns a row, so a failed query reads as "absent".
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return execPrepared(query) && query.next();
}

// "?, ?, ?" for n values.
QString placeholders(int n)
{
    // n = 0 gives an empty string.
    QStringList marks;
    marks.reserve(n);
    for (int i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// The three shapes of record that fetchRows reads: the user's own cases, the deliveries the user
// sent, and the deliveries to the user's classes.
enum class Family { Own, Sent, Received };

Family familyOf(int listKind)
{
    // Every other kind, TeacherUnpublished among them, reads own cases; listRecords rejects
    // invalid kinds before this is called.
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

// Eight columns, in the order fillCaseColumns reads them. Every column offset after them in
// fetchRows depends on this count.
const char kCaseColumns[] =
    "c.duration, c.edit_time, c.grade_code, g.name, c.subject_code, s.name, c.remark, "
    "c.create_time";

void fillCaseColumns(const QSqlQuery &query, int first, TeachCaseLocalItem &item)
{
    // edit_time sits at first + 1. That is why fetchRows reads the raw edit time from column 4 for
    // own cases (first is 3) and from column 5 for deliveries (first is 4).
    item.duration = query.value(first).toInt();
    item.editTime = timeOf(query.value(first + 1));
    item.gradeCode = query.value(first + 2).toString();
    item.gradeText = query.value(first + 3).toString();
    item.subjectCode = query.value(first + 4).toString();
    item.subjectText = query.value(first + 5).toString();
    item.remark = query.value(first + 6).toString();
    item.createTime = timeOf(query.value(first + 7));
}

QString onlyClause(const QString &guidColumn, const QString &caseColumn, int count)
{
    // No guids means no filter, and the whole family is read.
    if (count == 0)
        return QString();
    const QString marks = placeholders(count);
    // A record matches by its own guid or by its case's guid. With count 2 and the delivery
    // columns this gives " AND (d.guid IN (?, ?) OR d.case_guid IN (?, ?))".
    return QStringLiteral(" AND (%1 IN (%2) OR %3 IN (%2))").arg(guidColumn, marks, caseColumn);
}

void bindOnly(QSqlQuery &query, const QVector<QUuid> &only)
{
    // Binds the list twice because onlyClause repeats its placeholders. These binds have to come
    // after the user id, whose "?" comes first in each statement.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QUuid &guid : only)
            query.addBindValue(guidText(guid));
    }
}

bool fetchRows(
    QSqlDatabase &db, Family family, qint32 userId, const QVector<QUuid> &only, QVector<Row> &rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // LEFT joins keep a case whose grade or subject code has no entry; its names then come back
    // NULL.
    const QString grades = QStringLiteral(" LEFT JOIN grades g ON g.code = c.grade_code"
                                          " LEFT JOIN subjects s ON s.code = c.subject_code");
    switch (family) {
    case Family::Own:
        // Own columns: 0 guid, 1 folder, 2 name, 3 to 10 the case columns, 11 owner, 12 whether
        // any delivery that is not removed exists, 13 the latest send time among those deliveries.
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
    // Delivery columns: 0 to 3 are the delivery guid, case guid, folder and name, with the user's
    // own folder and name from user_records when set. Then 4 to 11 the case columns, 12 sender, 13
    // class, 14 class name, 15 read mode, 16 send time, 17 the class members whose role is 2, and
    // 18 how many of those have a submission.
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
        // The user's "?" sits in the join, before the guid lists of the WHERE, which matches the
        // bind order below. Only memberships whose user has role 2 give rows, and column 17 is
        // that user's submit time, NULL until a submission exists.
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
            // Published: the case has at least one delivery that is not removed.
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
                // Example: 30 students and 30 submissions count as finished. A class with no
                // students is never finished, because 0 > 0 fails.
                row.state = students > 0 && query.value(18).toInt() >= students;
            } else {
                item->viewTime = timeOf(query.value(17));
                row.viewMs = query.value(17).toLongLong();
                // Viewed means a submission exists, since timeOf gives an invalid time for a NULL
                // submit_time.
                row.state = item->viewTime.isValid();
            }
        }
        row.item = item;
        rows.append(row);
    }
    return true;
}

bool fetchRowsChunked(
    QSqlDatabase &db, Family family, qint32 userId, const QVector<QUuid> *only, QVector<Row> &rows)
{
    // With no list, one query reads the user's whole family.
    if (!only)
        return fetchRows(db, family, userId, {}, rows);
    // 400 guids per query, each bound twice, plus the user id, make 801 bound values per
    // statement. The rows of every chunk are appended to `rows`.
    constexpr int kChunk = 400;
    for (int first = 0; first < only->size(); first += kChunk) {
        if (!fetchRows(db, family, userId, only->mid(first, kChunk), rows))
            return false;
    }
    return true;
}

void readResources(QSqlQuery &query, QHash<QString, QVector<TeachCaseResourceEntry>> &byCase)
{
    while (query.next()) {
        // Rows for cases not in byCase are skipped. A whole-list query reads every case in the
        // family's scope, which can be more than were listed.
        QVector<TeachCaseResourceEntry> *entries = nullptr;
        const QString caseGuid = query.value(0).toString();
        auto found = byCase.find(caseGuid);
        if (found == byCase.end())
            continue;
        entries = &found.value();
        TeachCaseResourceEntry entry;
        entry.guid = QUuid(query.value(2).toString());
        entry.kind = query.value(1).toInt();
        entry.order = query.value(3).toInt();
        entry.fileGuid = QUuid(query.value(4).toString());
        // Entries are appended in the query's r.sort order, so each case's entries stay sorted.
        entries->append(entry);
    }
}

// The resources of the listed records' cases. A whole list reads them in one query over the
// family's cases; a few records by their guids.
bool loadResources(
    QSqlDatabase &db, Family family, qint32 userId, bool whole, TeachCaseLocalItemList &items)
{
    // Keyed by the case guid's text, so deliveries of the same case share one entry and that case
    // is queried once.
    QHash<QString, QVector<TeachCaseResourceEntry>> byCase;
    QStringList cases;
    byCase.reserve(items.size());
    for (const TeachCaseLocalItemPtr &item : items) {
        const QString guid = item->caseGuid.toString();
        if (!byCase.contains(guid)) {
            byCase.insert(guid, {});
            cases.append(guid);
        }
    }
    const QString select = QStringLiteral(
        "SELECT r.case_guid, r.kind, r.guid, r.sort, q.file_guid FROM case_resources r LEFT JOIN "
        "questions q ON q.guid = r.guid WHERE r.case_guid IN (%1) ORDER BY r.sort");
    // With no cases the else branch runs no chunk, so no query is made.
    if (whole && !cases.isEmpty()) {
        QString scope;
        // These scopes can cover more than the listed rows: they keep removed deliveries and
        // ignore roles. readResources drops whatever was not listed.
        switch (family) {
        case Family::Own:
            scope = QStringLiteral("SELECT guid FROM cases WHERE user_id = ? AND removed = 0");
            break;
        case Family::Sent:
            scope = QStringLiteral("SELECT case_guid FROM deliveries WHERE sender_id = ?");
            break;
        case Family::Received:
            scope = QStringLiteral("SELECT d.case_guid FROM deliveries d JOIN class_members m ON "
                                   "m.class_id = d.class_id WHERE m.user_id = ?");
            break;
        }
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(select.arg(scope));
        query.addBindValue(userId);
        if (!execPrepared(query))
            return false;
        readResources(query, byCase);
    } else {
        // Up to 500 case guids per query; 1200 cases take three queries of 500, 500 and 200.
        constexpr int kChunk = 500;
        for (int first = 0; first < cases.size(); first += kChunk) {
            const QStringList chunk = cases.mid(first, kChunk);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(select.arg(placeholders(chunk.size())));
            for (const QString &guid : chunk)
                query.addBindValue(guid);
            if (!execPrepared(query))
                return false;
            readResources(query, byCase);
        }
    }
    // A case with no resource rows gets an empty vector from value().
    for (const TeachCaseLocalItemPtr &item : items)
        item->resources = byCase.value(item->caseGuid.toString());
    return true;
}

// Which of its family's records a list kind keeps, and the done flag it shows them with.
bool keeps(int listKind, bool state, qint32 *doneFlag)
{
    // TeacherUnpublished keeps every own case, flagged 1 once it is published. StudentUnviewed
    // keeps unviewed deliveries with 0, and StudentViewed keeps viewed ones with 1. TeacherSent
    // keeps every sent delivery with 0, TeacherPublished keeps finished ones with 1, and any other
    // kind keeps nothing.
    switch (listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        *doneFlag = state ? 1 : 0;
        return true;
    case TeachingCaseListKind::StudentUnviewed:
        *doneFlag = 0;
        return !state;
    case TeachingCaseListKind::StudentViewed:
        *doneFlag = 1;
        return state;
    case TeachingCaseListKind::TeacherSent:
        *doneFlag = 0;
        return true;
    case TeachingCaseListKind::TeacherPublished:
        *doneFlag = 1;
        return state;
    default:
        return false;
    }
}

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
    // Each guid appears once, at its latest seq within (since, upTo]. With since 10, upTo 15 and
    // entries A at 11, B at 12 and A at 14, the result is B, then A. `where` is spliced into the
    // text and its values bind after since and upTo. On failure *ok is false and the list is
    // empty.
    query.prepare(QStringLiteral("SELECT guid, MAX(seq) AS last FROM changes WHERE seq > ? AND "
                                 "seq <= ? AND (%1) GROUP BY guid ORDER BY last")
                      .arg(where));
    query.addBindValue(since);
    query.addBindValue(upTo);
    for (const QVariant &value : values)
        query.addBindValue(value);
    *ok = execPrepared(query);
    while (*ok && query.next())
        guids.append(QUuid(query.value(0).toString()));
    return guids;
}

bool setUserRecord(QSqlDatabase &db,
                   qint32 userId,
                   const QUuid &record,
                   const QString &column,
                   const QVariant &value)
{
    // INSERT OR IGNORE makes the user's row only when it is missing, so the UPDATE then sets one
    // column and keeps the user's other overrides.
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT OR IGNORE INTO user_records(user_id, record_guid) VALUES(?, ?)"));
    insert.addBindValue(userId);
    insert.addBindValue(guidText(record));
    if (!execPrepared(insert))
        return false;
    QSqlQuery update(db);
    // The column name comes from this file only, never from a caller.
    update.prepare(QStringLiteral("UPDATE user_records SET %1 = ? WHERE user_id = ? AND "
                                  "record_guid = ?")
                       .arg(column));
    update.addBindValue(value);
    update.addBindValue(userId);
    update.addBindValue(guidText(record));
    return execPrepared(update);
}

// The delivery a student may act on: in one of the student's classes.
bool receivedDelivery(QSqlDatabase &db, qint32 userId, const QUuid &delivery, qint32 *classId)
{
    // Only a member whose role is 2 qualifies. The class id is handed back for the change log.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT d.class_id FROM deliveries d JOIN class_members m ON "
                                 "m.class_id = d.class_id AND m.user_id = ? JOIN users u ON u.id "
                                 "= m.user_id AND u.role = 2 WHERE d.guid = ? AND d.removed = 0"));
    query.addBindValue(userId);
    query.addBindValue(guidText(delivery));
    if (!execPrepared(query) || !query.next())
        return false;
    *classId = query.value(0).toInt();
    return true;
}

bool sentDelivery(QSqlDatabase &db, qint32 userId, const QUuid &delivery, qint32 *classId)
{
    // Only the delivery's own sender, and only while the delivery is not removed.
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT class_id FROM deliveries WHERE guid = ? AND sender_id = ? AND removed = 0"));
    query.addBindValue(guidText(delivery));
    query.addBindValue(userId);
    if (!execPrepared(query) || !query.next())
        return false;
    *classId = query.value(0).toInt();
    return true;
}

bool ownCase(QSqlDatabase &db, qint32 userId, const QUuid &guid)
{
    return exists(db,
                  QStringLiteral("SELECT 1 FROM cases WHERE guid = ? AND user_id = ? AND "
                                 "removed = 0"),
                  {guidText(guid), userId});
}

// Applies one change to one record of the kind's family; false when the record is not the
// user's or the write fails.
template<class Apply>
bool changeRecords(
    QSqlDatabase &db, qint32 userId, qint32 kind, const QVector<QUuid> &guids, Apply apply)
{
    // An empty list counts as a failure, not as a no-op.
    if (guids.isEmpty())
        return false;
    // All guids share one transaction. The first guid that is not the user's, or that fails to
    // apply or to log, returns false, and the destructor then rolls back the earlier ones too.
    WriteTransaction transaction(db);
    if (!transaction.active())
        return false;
    for (const QUuid &guid : guids) {
        qint32 classId = 0;
        switch (kind) {
        // Each family logs under its own entity: "case" is read by ownChanges, while "receipt" and
        // "delivery", logged with the class, are read by receiveChanges and sendChanges.
        case TeachingCaseOperateKind::Own:
            if (!ownCase(db, userId, guid) || !apply(guid)
                || !logChange(db, QStringLiteral("case"), guid, userId))
                return false;
            break;
        case TeachingCaseOperateKind::Received:
            if (!receivedDelivery(db, userId, guid, &classId) || !apply(guid)
                || !logChange(db, QStringLiteral("receipt"), guid, userId, classId))
                return false;
            break;
        case TeachingCaseOperateKind::Sent:
            if (!sentDelivery(db, userId, guid, &classId) || !apply(guid)
                || !logChange(db, QStringLiteral("delivery"), guid, userId, classId))
                return false;
            break;
        default:
            return false;
        }
    }
    return transaction.commit();
}

// The subject and grade of a case filed under a textbook chapter are the book's.
void chapterBook(QSqlDatabase &db, const QUuid &folder, QString *gradeCode, QString *subjectCode)
{
    // A null folder, or one that is not a chapter, leaves both codes as they are.
    if (folder.isNull())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT b.grade_code, b.subject_code FROM chapters ch JOIN "
                                 "textbooks b ON b.guid = ch.book_guid WHERE ch.guid = ?"));
    query.addBindValue(guidText(folder));
    if (!execPrepared(query) || !query.next())
        return;
    // The caller's grade wins when it has one; the subject is always taken from the book.
    if (gradeCode->isEmpty())
        *gradeCode = query.value(0).toString();
    *subjectCode = query.value(1).toString();
}

} // namespace

bool createCase(QSqlDatabase &db, const TeachingCaseItem &item)
{
    // A null guid, a blank name or a negative duration is refused before the transaction opens.
    if (item.guid.isNull() || item.name.trimmed().isEmpty() || item.duration < 0)
        return false;
    WriteTransaction transaction(db);
    // Only a teacher may create a case, and the check runs under the write lock.
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Teacher)
        return false;
    // An existing guid is refused rather than overwritten, so repeating a create fails.
    if (exists(db, QStringLiteral("SELECT 1 FROM cases WHERE guid = ?"), {guidText(item.guid)}))
        return false;
    QString gradeCode = item.gradeCode;
    // The subject starts empty, so a case not filed under a chapter is stored with '' as its
    // subject.
    QString subjectCode;
    chapterBook(db, item.folderGuid, &gradeCode, &subjectCode);
    // One timestamp serves as both the create time and the edit time.
    const qint64 now = nowMs();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO cases(guid, user_id, name, grade_code, subject_code, remark, folder_guid, "
        "duration, create_time, edit_time) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(guidText(item.guid));
    insert.addBindValue(item.userId);
    insert.addBindValue(item.name);
    insert.addBindValue(text(gradeCode));
    insert.addBindValue(text(subjectCode));
    insert.addBindValue(text(item.remark));
    insert.addBindValue(nullableGuid(item.folderGuid));
    insert.addBindValue(item.duration);
    insert.addBindValue(now);
    insert.addBindValue(now);
    if (!execPrepared(insert))
        return false;
    // Resources are stored against the new case with the caller's order values. Any failed insert
    // rolls the case back with them.
    for (const TeachingCaseResource &resource : item.resources) {
        QSqlQuery add(db);
        add.prepare(QStringLiteral(
            "INSERT INTO case_resources(case_guid, kind, guid, sort) VALUES(?, ?, ?, ?)"));
        add.addBindValue(guidText(item.guid));
        add.addBindValue(resource.kind);
        add.addBindValue(guidText(resource.guid));
        add.addBindValue(resource.order);
        if (!execPrepared(add))
            return false;
    }
    // One "case" change lets ownChanges report the new case.
    if (!logChange(db, QStringLiteral("case"), item.guid, item.userId))
        return false;
    return transaction.commit();
}

bool publishCase(QSqlDatabase &db, const TeachingCasePublishItem &item)
{
    if (item.caseGuid.isNull() || item.classIds.isEmpty())
        return false;
    WriteTransaction transaction(db);
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Teacher
        || !ownCase(db, item.userId, item.caseGuid))
        return false;
    // With a caller-chosen publishGuid, repeating the same publish fails on the check below
    // instead of delivering twice.
    const QUuid publication = item.publishGuid.isNull() ? QUuid::createUuid() : item.publishGuid;
    if (exists(db,
               QStringLiteral("SELECT 1 FROM publications WHERE guid = ?"),
               {guidText(publication)}))
        return false;
    QString name = item.caseName;
    // A blank name falls back to the case's stored name.
    if (name.trimmed().isEmpty()) {
        QSqlQuery caseName(db);
        caseName.prepare(QStringLiteral("SELECT name FROM cases WHERE guid = ?"));
        caseName.addBindValue(guidText(item.caseGuid));
        if (execPrepared(caseName) && caseName.next())
            name = caseName.value(0).toString();
    }
    const qint64 now = nowMs();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO publications(guid, case_guid, user_id, name, "
                                  "read_mode, publish_time) VALUES(?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(guidText(publication));
    insert.addBindValue(guidText(item.caseGuid));
    insert.addBindValue(item.userId);
    insert.addBindValue(name);
    insert.addBindValue(item.publishMode);
    insert.addBindValue(now);
    if (!execPrepared(insert))
        return false;
    QList<qint32> classes = item.classIds.values();
    // Sorted so that deliveries are made and logged in class id order. One unknown class fails the
    // whole publication.
    std::sort(classes.begin(), classes.end());
    for (qint32 classId : classes) {
        if (!exists(db, QStringLiteral("SELECT 1 FROM classes WHERE id = ?"), {classId}))
            return false;
        // Each class gets its own delivery guid, logged with that class so that its members find
        // it through receiveChanges.
        const QUuid delivery = QUuid::createUuid();
        QSqlQuery add(db);
        add.prepare(QStringLiteral(
            "INSERT INTO deliveries(guid, publication_guid, case_guid, class_id, sender_id, name, "
            "read_mode, send_time) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
        add.addBindValue(guidText(delivery));
        add.addBindValue(guidText(publication));
        add.addBindValue(guidText(item.caseGuid));
        add.addBindValue(classId);
        add.addBindValue(item.userId);
        add.addBindValue(name);
        add.addBindValue(item.publishMode);
        add.addBindValue(now);
        if (!execPrepared(add)
            || !logChange(db, QStringLiteral("delivery"), delivery, item.userId, classId))
            return false;
    }
    // The own case now shows as published.
    if (!logChange(db, QStringLiteral("case"), item.caseGuid, item.userId))
        return false;
    return transaction.commit();
}

bool submitCase(QSqlDatabase &db, const TeachingCaseSubmitItem &item)
{
    WriteTransaction transaction(db);
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Student)
        return false;
    qint32 classId = 0;
    // item.caseId names a delivery, which has to be addressed to one of the student's classes.
    if (!receivedDelivery(db, item.userId, item.caseId, &classId))
        return false;
    // The sender is looked up so that the delivery change can be logged under the sender, whose
    // sent list counts submissions.
    QSqlQuery sender(db);
    sender.prepare(QStringLiteral("SELECT sender_id FROM deliveries WHERE guid = ?"));
    sender.addBindValue(guidText(item.caseId));
    if (!execPrepared(sender) || !sender.next())
        return false;
    const qint32 senderId = sender.value(0).toInt();

    // Answers are stored as one compact JSON array, with each answer an object holding the keys
    // question, sub, mask, text and result.
    QJsonArray answers;
    for (const QuestionAnswerItem &answer : item.answers) {
        answers.append(QJsonObject{{QStringLiteral("question"), guidText(answer.questionGuid)},
                                   {QStringLiteral("sub"), answer.subIndex},
                                   {QStringLiteral("mask"), answer.answerMask},
                                   {QStringLiteral("text"), answer.answerText},
                                   {QStringLiteral("result"), answer.resultCode}});
    }
    QSqlQuery upsert(db);
    // Watching again replaces the times and answers; the case stays viewed.
    upsert.prepare(QStringLiteral(
        "INSERT INTO submissions(delivery_guid, user_id, play_seconds, covered_seconds, answers, "
        "submit_time) VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(delivery_guid, user_id) DO UPDATE SET "
        "play_seconds = excluded.play_seconds, covered_seconds = excluded.covered_seconds, "
        "answers = excluded.answers, submit_time = excluded.submit_time"));
    upsert.addBindValue(guidText(item.caseId));
    upsert.addBindValue(item.userId);
    // Negative seconds are stored as 0.
    upsert.addBindValue(qMax(0, item.playSeconds));
    upsert.addBindValue(qMax(0, item.coveredSeconds));
    upsert.addBindValue(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact)));
    upsert.addBindValue(nowMs());
    // Two changes are logged: a receipt under the student and a delivery under the sender. The
    // delivery change carries the class, so it also shows up in receiveChanges for every member of
    // that class.
    if (!execPrepared(upsert)
        || !logChange(db, QStringLiteral("receipt"), item.caseId, item.userId, classId)
        || !logChange(db, QStringLiteral("delivery"), item.caseId, senderId, classId))
        return false;
    return transaction.commit();
}

bool moveRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item)
{
    return changeRecords(db, item.userId, item.kind, item.caseGuids, [&](const QUuid &guid) {
        // An own case moves for every viewer. A sent or received delivery gets a folder in this
        // user's user_records row only, and a null folder stores NULL there, so COALESCE falls
        // back to the case's own folder.
        if (item.kind == TeachingCaseOperateKind::Own) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE cases SET folder_guid = ? WHERE guid = ?"));
            update.addBindValue(nullableGuid(item.folderGuid));
            update.addBindValue(guidText(guid));
            return execPrepared(update);
        }
        return setUserRecord(
            db, item.userId, guid, QStringLiteral("folder_guid"), nullableGuid(item.folderGuid));
    });
}

bool removeRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item)
{
    return changeRecords(db, item.userId, item.kind, item.caseGuids, [&](const QUuid &guid) {
        // An own case is marked removed, not deleted. A delivery is hidden only for this user
        // through user_records, which fetchRows filters with COALESCE(ur.removed, 0) = 0, so the
        // delivery itself stays for its class.
        if (item.kind == TeachingCaseOperateKind::Own) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE cases SET removed = 1 WHERE guid = ?"));
            update.addBindValue(guidText(guid));
            return execPrepared(update);
        }
        return setUserRecord(db, item.userId, guid, QStringLiteral("removed"), 1);
    });
}

bool renameRecord(QSqlDatabase &db, const TeachingCaseRenameItem &item)
{
    if (item.name.trimmed().isEmpty())
        return false;
    return changeRecords(db, item.userId, item.kind, {item.caseGuid}, [&](const QUuid &guid) {
        // Renaming an own case also sets its edit time, which orders the unpublished list. A
        // delivery's name is overridden for this user only.
        if (item.kind == TeachingCaseOperateKind::Own) {
            QSqlQuery update(db);
            update.prepare(
                QStringLiteral("UPDATE cases SET name = ?, edit_time = ? WHERE guid = ?"));
            update.addBindValue(item.name);
            update.addBindValue(nowMs());
            update.addBindValue(guidText(guid));
            return execPrepared(update);
        }
        return setUserRecord(db, item.userId, guid, QStringLiteral("name"), item.name);
    });
}

bool createFolder(QSqlDatabase &db, const FolderSubmitInfo &info)
{
    if (info.guid.isNull() || info.name.trimmed().isEmpty())
        return false;
    WriteTransaction transaction(db);
    // Any existing user may make folders; a 0 from userRole means there is no such user.
    if (!transaction.active() || userRole(db, info.userId) == 0)
        return false;
    if (exists(db, QStringLiteral("SELECT 1 FROM folders WHERE guid = ?"), {guidText(info.guid)}))
        return false;
    // A parent must be one of the user's own folders.
    if (!info.parentGuid.isNull()
        && !exists(db,
                   QStringLiteral("SELECT 1 FROM folders WHERE guid = ? AND user_id = ? AND "
                                  "removed = 0"),
                   {guidText(info.parentGuid), info.userId}))
        return false;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO folders(guid, user_id, parent_guid, name, type, "
                                  "list_kind, create_time) VALUES(?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(guidText(info.guid));
    insert.addBindValue(info.userId);
    insert.addBindValue(nullableGuid(info.parentGuid));
    insert.addBindValue(info.name);
    // type and listKind are stored as given; renameFolder later refuses folders whose type is
    // FolderType::System.
    insert.addBindValue(info.type);
    insert.addBindValue(info.listKind);
    insert.addBindValue(nowMs());
    if (!execPrepared(insert) || !logChange(db, QStringLiteral("folder"), info.guid, info.userId))
        return false;
    return transaction.commit();
}

bool renameFolder(QSqlDatabase &db, qint32 userId, const QUuid &guid, const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    WriteTransaction transaction(db);
    if (!transaction.active())
        return false;
    QSqlQuery update(db);
    // Matches only the user's own folder that is not removed and not a system folder. Anything
    // else updates zero rows and fails the numRowsAffected check.
    update.prepare(QStringLiteral("UPDATE folders SET name = ? WHERE guid = ? AND user_id = ? AND "
                                  "removed = 0 AND type <> ?"));
    update.addBindValue(name);
    update.addBindValue(guidText(guid));
    update.addBindValue(userId);
    update.addBindValue(FolderType::System);
    if (!execPrepared(update) || update.numRowsAffected() != 1
        || !logChange(db, QStringLiteral("folder"), guid, userId))
        return false;
    return transaction.commit();
}

bool addMessage(QSqlDatabase &db, const UserSendBusinessMessage &message)
{
    if (message.text.trimmed().isEmpty() || message.receivers.isEmpty())
        return false;
    WriteTransaction transaction(db);
    // The sender has to exist; the message's guid is made here.
    if (!transaction.active() || userRole(db, message.senderId) == 0)
        return false;
    const QUuid guid = QUuid::createUuid();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO messages(guid, business_type, message_type, sender_id, sender_name, text, "
        "case_guid, class_id, send_time) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(guidText(guid));
    insert.addBindValue(message.businessType);
    insert.addBindValue(message.messageType);
    insert.addBindValue(message.senderId);
    insert.addBindValue(text(message.senderName));
    insert.addBindValue(message.text);
    insert.addBindValue(nullableGuid(message.caseId));
    insert.addBindValue(message.classId);
    insert.addBindValue(nowMs());
    if (!execPrepared(insert))
        return false;
    QList<qint32> receivers = message.receivers.values();
    // Receivers are sorted into a fixed order. One unknown receiver fails the whole message, and
    // each receiver gets one "message" change under their own id.
    std::sort(receivers.begin(), receivers.end());
    for (qint32 receiver : receivers) {
        if (userRole(db, receiver) == 0)
            return false;
        QSqlQuery add(db);
        add.prepare(
            QStringLiteral("INSERT INTO message_receivers(message_guid, user_id) VALUES(?, ?)"));
        add.addBindValue(guidText(guid));
        add.addBindValue(receiver);
        if (!execPrepared(add)
            || !logChange(db, QStringLiteral("message"), guid, receiver, message.classId))
            return false;
    }
    return transaction.commit();
}

int listRecords(QSqlDatabase &db,
                qint32 userId,
                qint32 listKind,
                TeachCaseLocalItemList &out,
                const QVector<QUuid> *only)
{
    // Returns -1 for an invalid kind or a failed read. Otherwise it returns the number of items
    // added to `out`, which is appended to, not cleared.
    if (!TeachingCaseListKind::isValid(listKind))
        return -1;
    // An empty guid list lists nothing, while a null one lists the whole family.
    if (only && only->isEmpty())
        return 0;
    QVector<Row> rows;
    if (!fetchRowsChunked(db, familyOf(listKind), userId, only, rows))
        return -1;
    QVector<QPair<qint64, int>> keys;
    keys.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        // keeps writes the done flag into the item itself: the Row is const, but the item it
        // points to is not.
        if (!keeps(listKind, row.state, &row.item->doneFlag))
            continue;
        // Sort key: the edit time for unpublished cases, the view time for viewed deliveries, and
        // the send time for every other kind.
        qint64 key = row.sendMs;
        if (listKind == TeachingCaseListKind::TeacherUnpublished)
            key = row.editMs;
        else if (listKind == TeachingCaseListKind::StudentViewed)
            key = row.viewMs;
        keys.append({key, i});
    }
    // Newest first. The sort is stable, so ties keep query order: keys 300, 500, 300 give 500,
    // then the first 300, then the second.
    std::stable_sort(
        keys.begin(), keys.end(), [](const QPair<qint64, int> &a, const QPair<qint64, int> &b) {
            return a.first > b.first;
        });
    TeachCaseLocalItemList items;
    items.reserve(keys.size());
    for (const auto &key : qAsConst(keys))
        items.append(rows.at(key.second).item);
    // Only a whole list (no guid filter) loads resources through the family's scope.
    if (!loadResources(db, familyOf(listKind), userId, only == nullptr, items))
        return -1;
    out += items;
    return items.size();
}

int listFolders(QSqlDatabase &db, qint32 userId, qint32 listKind, FolderInfos &out)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Within one level, folders keep this order of type, create time and name.
    query.prepare(QStringLiteral("SELECT guid, parent_guid, name, type, list_kind FROM folders "
                                 "WHERE user_id = ? AND list_kind = ? AND removed = 0 ORDER BY "
                                 "type, create_time, name"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    if (!execPrepared(query))
        return -1;
    FolderInfos folders;
    while (query.next()) {
        FolderInfo folder;
        folder.guid = QUuid(query.value(0).toString());
        folder.parentGuid = QUuid(query.value(1).toString());
        folder.name = query.value(2).toString();
        folder.type = query.value(3).toInt();
        folder.listKind = query.value(4).toInt();
        folder.userId = userId;
        folders.append(folder);
    }
    // Parents first, so a tree can be built in one pass.
    FolderInfos ordered;
    QSet<QUuid> placed;
    // The null guid counts as placed, so top-level folders come first.
    placed.insert(QUuid());
    // Each pass moves every folder whose parent is placed, in query order. Example: A at the top,
    // B under C and C under A, read in that order: the first pass places A and then C, and the
    // second places B.
    while (!folders.isEmpty()) {
        bool progress = false;
        for (int i = 0; i < folders.size();) {
            if (placed.contains(folders.at(i).parentGuid)) {
                placed.insert(folders.at(i).guid);
                ordered.append(folders.takeAt(i));
                progress = true;
            } else {
                ++i;
            }
        }
        // A pass that places nothing means the remaining folders wait on a missing or removed
        // parent, or on each other. The first of them is taken as placed so that its children can
        // follow, which makes the loop end.
        if (!progress) {
            // A folder whose parent is gone is shown at the top level.
            ordered.append(folders.takeFirst());
            placed.insert(ordered.last().guid);
        }
    }
    out += ordered;
    return ordered.size();
}

bool defaultSystemFolder(QSqlDatabase &db, qint32 userId, qint32 listKind, FolderInfo &out)
{
    // Picks the oldest system folder of this user and kind that is not removed, so every process
    // picks the same one even when two were made.
    auto find = [&]() {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT guid, name FROM folders WHERE user_id = ? AND "
                                     "list_kind = ? AND type = ? AND removed = 0 ORDER BY "
                                     "create_time LIMIT 1"));
        query.addBindValue(userId);
        query.addBindValue(listKind);
        query.addBindValue(FolderType::System);
        if (!execPrepared(query) || !query.next())
            return false;
        out.guid = QUuid(query.value(0).toString());
        out.parentGuid = QUuid();
        out.name = query.value(1).toString();
        out.type = FolderType::System;
        out.listKind = listKind;
        out.userId = userId;
        return true;
    };
    if (find())
        return true;
    FolderSubmitInfo info;
    info.guid = QUuid::createUuid();
    // The fixed name of the system folder made for a user who has none.
    info.name = QStringLiteral("我的导学案");
    info.type = FolderType::System;
    info.listKind = listKind;
    info.userId = userId;
    // createFolder's result is ignored and the second find decides; for a user who does not exist
    // it fails.
    createFolder(db, info);
    // Another process may have made it first; either way there is one now.
    return find();
}

qint64 lastChange(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // 0 when the log is empty, -1 when it cannot be read.
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM changes")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

namespace {

// The change log's end, and the guids matching `where` that changed after `since` up to it.
bool changesSince(QSqlDatabase &db,
                  const QString &where,
                  const QVariantList &values,
                  qint64 since,
                  qint64 *lastSeq,
                  QVector<QUuid> *guids)
{
    *lastSeq = lastChange(db);
    // The end of the log is read first and bounds the guid query. A change logged after it is left
    // for the next call, which passes this lastSeq as `since`.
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
    // With no changes nothing is fetched. The guid filter matches c.guid, which finds an own case
    // by the guid it was logged under.
    if (!guids.isEmpty() && !fetchRowsChunked(db, Family::Own, userId, &guids, rows))
        return false;
    QHash<QUuid, bool> present;
    for (const Row &row : rows)
        present.insert(row.item->guid, row.state);
    for (const QUuid &guid : guids) {
        SyncUserTeachingCaseInfo info;
        info.guid = guid;
        info.caseGuid = guid;
        // A case not fetched back, because it is removed or no longer the user's, is reported as
        // removed. published is its delivery flag, false for a case not found.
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
    // `state` points at the Info field that receives row.state: finished for sent deliveries,
    // viewed for received ones.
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
        // A default Row has no item, so a guid that is no longer fetched is reported as removed
        // and carries no case or class.
        const Row row = present.value(guid);
        info.removed = !row.item;
        if (row.item) {
            info.caseGuid = row.item->caseGuid;
            info.classId = row.item->classId;
            info.*state = row.state;
        }
        out.records.append(info);
    }
    return true;
}

} // namespace

bool sendChanges(QSqlDatabase &db, qint32 userId, qint64 since, SendChanges &out)
{
    // Covers the deliveries logged under the sender: publications, the sender's own moves, renames
    // and removals, and every student submission.
    return deliveryChanges(db,
                           Family::Sent,
                           userId,
                           since,
                           QStringLiteral("entity = 'delivery' AND user_id = ?"),
                           {userId},
                           &SyncSendTeachingCaseInfo::finished,
                           out);
}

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
    // One query per folder. Removed folders are still read and reported as unavailable, as is a
    // folder that is gone or belongs to another user.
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

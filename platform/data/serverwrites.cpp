/*
 * Carries out the store's writes for teaching cases, publications, submissions, attachment clicks,
 * folders and messages, plus two reads for the teacher's statistics. Each write checks its input,
 * opens a WriteTransaction, checks the user's role and ownership with queries on the same
 * connection, writes its rows, and commits last; every false return comes before commit(). Every
 * write but addAttachmentClick appends logChange entries after its rows. Moving, removing and
 * renaming records all go through changeRecords, which checks each guid against the record family
 * chosen by kind and then runs a per-write lambda. Own cases are updated in place, while a user's
 * changes to a received or sent delivery go into that user's user_records row through
 * setUserRecord.
 */
#include "serverwrites.h"

#include "statisticsreads.h"

#include "datastore.h"
#include "storesql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <algorithm>

namespace ServerStore {

using namespace Sql;

namespace {

// Sets one column of the user's own row for a record and creates the row first. The INSERT adds
// (user, record) or does nothing if the row exists, so the UPDATE that follows always has a row to
// hit. Callers pass the column as a fixed literal (folder_guid, removed or name), and the value is
// bound. Both statements run inside the caller's transaction.
bool setUserRecord(QSqlDatabase &db,
                   qint32 userId,
                   const QUuid &record,
                   const QString &column,
                   const QVariant &value)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO user_records(user_id, record_guid) VALUES(?, ?) "
                                  "ON CONFLICT DO NOTHING"));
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
    // Finds the delivery only through a class_members row of this user whose users row has role 2,
    // and only while the delivery is not removed. The class id goes to *classId, which is left
    // untouched when false is returned.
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
    // A delivery counts as sent by the user when its sender_id matches and it is not removed.
    // Unlike receivedDelivery, there is no role or class-membership check. On success *classId
    // holds the delivery's class, which the caller uses for the change log.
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
    // True only for a non-removed case whose user_id is this user. Another user's case and an
    // unknown guid both give false.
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
    // An empty list is refused rather than treated as a successful no-op.
    if (guids.isEmpty())
        return false;
    // All guids share one transaction. The first guid that fails its ownership check, apply or
    // logging returns false before commit() for the whole list.
    WriteTransaction transaction(db);
    if (!transaction.active())
        return false;
    for (const QUuid &guid : guids) {
        qint32 classId = 0;
        // kind selects both the ownership check and the change-log family. Own checks cases and
        // logs "case" without a class. Received and Sent look up the delivery's class and log
        // "receipt" or "delivery" with it. Any other kind is refused.
        switch (kind) {
        case TeachingCaseOperateKind::Own:
            // The short-circuit order matters: apply runs only after ownership is proven, and the
            // log entry is written only after apply succeeds.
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
    // A null folder means unfiled, so grade and subject stay as they came in.
    if (folder.isNull())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT b.grade_code, b.subject_code FROM chapters ch JOIN "
                                 "textbooks b ON b.guid = ch.book_guid WHERE ch.guid = ?"));
    query.addBindValue(guidText(folder));
    // A folder that is not a chapter, such as one of the user's own folders, returns no row and
    // leaves both codes untouched.
    if (!execPrepared(query) || !query.next())
        return;
    // A grade the caller already chose wins over the book's, but the subject always comes from the
    // book. For example, an empty grade under a chapter of a book with grade A and subject B gives
    // A and B, while a case with grade C gives C and B.
    if (gradeCode->isEmpty())
        *gradeCode = query.value(0).toString();
    *subjectCode = query.value(1).toString();
}

} // namespace

bool createCase(QSqlDatabase &db, const TeachingCaseItem &item)
{
    // A null guid, a blank name or a negative duration is rejected before the store is touched.
    // After that the user must be a teacher.
    if (item.guid.isNull() || item.name.trimmed().isEmpty() || item.duration < 0)
        return false;
    WriteTransaction transaction(db);
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Teacher)
        return false;
    // The guid must be unused by any case, even a removed one.
    if (exists(db, QStringLiteral("SELECT 1 FROM cases WHERE guid = ?"), {guidText(item.guid)}))
        return false;
    QString gradeCode = item.gradeCode;
    // subjectCode starts empty, so a case gets a subject only when chapterBook finds the folder to
    // be a chapter.
    QString subjectCode;
    chapterBook(db, item.folderGuid, &gradeCode, &subjectCode);
    // One timestamp feeds both create_time and edit_time, so the two start equal.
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
    // Resources are inserted in the order given, with each one's own order value stored in sort. A
    // failing insert returns false before commit() for the whole case.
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
    if (!logChange(db, QStringLiteral("case"), item.guid, item.userId))
        return false;
    return transaction.commit();
}

bool publishCase(QSqlDatabase &db, const TeachingCasePublishItem &item)
{
    // Needs a case guid and at least one class. The sender must then be a teacher who owns the
    // non-removed case.
    if (item.caseGuid.isNull() || item.classIds.isEmpty())
        return false;
    WriteTransaction transaction(db);
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Teacher
        || !ownCase(db, item.userId, item.caseGuid))
        return false;
    // When the caller supplies publishGuid, publishing again with the same guid is refused by the
    // check below. A null publishGuid gets a fresh guid each time.
    const QUuid publication = item.publishGuid.isNull() ? QUuid::createUuid() : item.publishGuid;
    if (exists(db,
               QStringLiteral("SELECT 1 FROM publications WHERE guid = ?"),
               {guidText(publication)}))
        return false;
    // A blank caseName falls back to the case's stored name. If that lookup fails, the blank name
    // is stored as given.
    QString name = item.caseName;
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
    // classIds is a set, so each class gets one delivery. Sorting makes the inserts and log
    // entries run in ascending class id. An unknown class id returns false before commit(), even
    // after deliveries for lower ids were inserted.
    QList<qint32> classes = item.classIds.values();
    std::sort(classes.begin(), classes.end());
    for (qint32 classId : classes) {
        if (!exists(db, QStringLiteral("SELECT 1 FROM classes WHERE id = ?"), {classId}))
            return false;
        // Each class gets a fresh delivery guid, which is the guid receivedDelivery and
        // sentDelivery look up. publication_guid ties the deliveries of one publication together.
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
        // Each delivery is logged under the sender, with its class.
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
    // item.caseId is a delivery guid, not a case guid. It must name a non-removed delivery in one
    // of the student's classes, and the sender read next gets a change entry too.
    WriteTransaction transaction(db);
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Student)
        return false;
    qint32 classId = 0;
    if (!receivedDelivery(db, item.userId, item.caseId, &classId))
        return false;
    // sender_id is read without the removed filter, because receivedDelivery has just required
    // removed = 0 in the same transaction.
    QSqlQuery sender(db);
    sender.prepare(QStringLiteral("SELECT sender_id FROM deliveries WHERE guid = ?"));
    sender.addBindValue(guidText(item.caseId));
    if (!execPrepared(sender) || !sender.next())
        return false;
    const qint32 senderId = sender.value(0).toInt();

    // Answers are stored as one compact JSON array with the keys question, sub, mask, text and
    // result, which answersFromJson reads back.
    QJsonArray answers;
    for (const QuestionAnswerItem &answer : item.answers) {
        answers.append(QJsonObject{{QStringLiteral("question"), guidText(answer.questionGuid)},
                                   {QStringLiteral("sub"), answer.subIndex},
                                   {QStringLiteral("mask"), answer.answerMask},
                                   {QStringLiteral("text"), answer.answerText},
                                   {QStringLiteral("result"), answer.resultCode}});
    }
    QJsonArray stretches;
    for (const PlayedStretch &stretch : item.stretches) {
        // Stretches whose start is not before their end are dropped. For example, start 5000 with
        // end 5000 is skipped, while start 0 with end 4000 is kept.
        if (stretch.startMs < stretch.endMs)
            stretches.append(QJsonObject{{QStringLiteral("start"), stretch.startMs},
                                         {QStringLiteral("end"), stretch.endMs}});
    }
    QSqlQuery upsert(db);
    // Watching again replaces the times and answers; the case stays viewed.
    upsert.prepare(QStringLiteral(
        "INSERT INTO submissions(delivery_guid, user_id, play_seconds, covered_seconds, answers, "
        "stretches, submit_time) VALUES(?, ?, ?, ?, ?, ?, ?) ON CONFLICT(delivery_guid, user_id) "
        "DO UPDATE SET play_seconds = excluded.play_seconds, covered_seconds = "
        "excluded.covered_seconds, answers = excluded.answers, stretches = excluded.stretches, "
        "submit_time = excluded.submit_time"));
    upsert.addBindValue(guidText(item.caseId));
    upsert.addBindValue(item.userId);
    // Negative play and covered seconds are stored as 0.
    upsert.addBindValue(qMax(0, item.playSeconds));
    upsert.addBindValue(qMax(0, item.coveredSeconds));
    upsert.addBindValue(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact)));
    upsert.addBindValue(QString::fromUtf8(QJsonDocument(stretches).toJson(QJsonDocument::Compact)));
    upsert.addBindValue(nowMs());
    // Two log entries are written: a receipt under the student and a delivery under the sender,
    // both with the delivery's class.
    if (!execPrepared(upsert)
        || !logChange(db, QStringLiteral("receipt"), item.caseId, item.userId, classId)
        || !logChange(db, QStringLiteral("delivery"), item.caseId, senderId, classId))
        return false;
    return transaction.commit();
}

bool addAttachmentClick(QSqlDatabase &db, const AttachmentClickItem &item)
{
    // Counts one student click on a file of a received delivery. The first click inserts clicks =
    // 1, and each later click adds 1 and updates last_time. No change entry is written for clicks.
    if (item.fileGuid.isNull())
        return false;
    WriteTransaction transaction(db);
    if (!transaction.active() || userRole(db, item.userId) != SchoolRole::Student)
        return false;
    qint32 classId = 0;
    if (!receivedDelivery(db, item.userId, item.caseId, &classId))
        return false;
    QSqlQuery upsert(db);
    upsert.prepare(QStringLiteral(
        "INSERT INTO attachment_clicks(delivery_guid, user_id, file_guid, clicks, last_time) "
        "VALUES(?, ?, ?, 1, ?) ON CONFLICT(delivery_guid, user_id, file_guid) DO UPDATE SET "
        "clicks = attachment_clicks.clicks + 1, last_time = excluded.last_time"));
    upsert.addBindValue(guidText(item.caseId));
    upsert.addBindValue(item.userId);
    upsert.addBindValue(guidText(item.fileGuid));
    upsert.addBindValue(nowMs());
    return execPrepared(upsert) && transaction.commit();
}

bool moveRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item)
{
    // A case filed under a folder that is gone (or someone else's) would vanish from every tree.
    if (!item.folderGuid.isNull()
        && !exists(db,
                   QStringLiteral("SELECT 1 FROM folders WHERE guid = ? AND user_id = ? AND "
                                  "removed = 0"),
                   {guidText(item.folderGuid), item.userId})
        && !exists(db, QStringLiteral("SELECT 1 FROM chapters WHERE guid = ?"),
                   {guidText(item.folderGuid)}))
        return false;
    // The folder check above runs before changeRecords opens its transaction. The target may be
    // one of the user's own non-removed folders or any chapter. A null folderGuid passes the check
    // and is written through nullableGuid, which takes the records out of any folder.
    return changeRecords(db, item.userId, item.kind, item.caseGuids, [&](const QUuid &guid) {
        // An own case changes its folder_guid directly. A received or sent delivery keeps its
        // folder only in this user's user_records row, so other users' trees are unchanged.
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
    // Removal is soft. Own cases get removed = 1 on the case row, and deliveries get removed = 1
    // only in this user's user_records row, so the deliveries row itself keeps removed = 0.
    return changeRecords(db, item.userId, item.kind, item.caseGuids, [&](const QUuid &guid) {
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
    // A blank name is refused. The single guid goes through changeRecords as a list of one, with
    // the same ownership check. Only own cases get a new edit_time; deliveries get a per-user name
    // in user_records.
    if (item.name.trimmed().isEmpty())
        return false;
    return changeRecords(db, item.userId, item.kind, {item.caseGuid}, [&](const QUuid &guid) {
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
    // Needs a non-null guid and a non-blank name. The user's role must not read as 0, and the guid
    // must be unused by any folder, removed or not.
    if (info.guid.isNull() || info.name.trimmed().isEmpty())
        return false;
    WriteTransaction transaction(db);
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
    insert.addBindValue(info.type);
    insert.addBindValue(info.listKind);
    insert.addBindValue(nowMs());
    if (!execPrepared(insert) || !logChange(db, QStringLiteral("folder"), info.guid, info.userId))
        return false;
    return transaction.commit();
}

// The UPDATE's filters do the ownership check. A folder of another user, a removed folder or one
// of type FolderType::System matches no row, numRowsAffected is then 0, and the rename is refused
// with no log entry.
bool renameFolder(QSqlDatabase &db, qint32 userId, const QUuid &guid, const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    WriteTransaction transaction(db);
    if (!transaction.active())
        return false;
    QSqlQuery update(db);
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

bool removeFolder(QSqlDatabase &db, qint32 userId, const QUuid &guid)
{
    WriteTransaction transaction(db);
    if (!transaction.active())
        return false;
    // The user's own folder and every folder below it; a system folder stays.
    QVector<QUuid> tree;
    // The root must be the user's own, not removed, and not of type FolderType::System. Otherwise
    // nothing is marked and false is returned.
    if (!exists(db,
                QStringLiteral("SELECT 1 FROM folders WHERE guid = ? AND user_id = ? AND removed = 0 "
                               "AND type <> ?"),
                {guidText(guid), userId, FolderType::System}))
        return false;
    tree.append(guid);
    // Breadth-first walk: tree grows while it is read, so index i reaches each child that earlier
    // rounds appended. For a root A with children B and C, and D under B, tree becomes A, B, C, D.
    for (int i = 0; i < tree.size(); ++i) {
        QSqlQuery children(db);
        children.prepare(QStringLiteral(
            "SELECT guid FROM folders WHERE parent_guid = ? AND user_id = ? AND removed = 0"));
        children.addBindValue(guidText(tree.at(i)));
        children.addBindValue(userId);
        if (!execPrepared(children))
            return false;
        while (children.next())
            tree.append(QUuid(children.value(0).toString()));
    }
    // Each folder of the walk is marked removed and gets its own log entry under the user.
    for (const QUuid &folder : qAsConst(tree)) {
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE folders SET removed = 1 WHERE guid = ? AND user_id = ?"));
        update.addBindValue(guidText(folder));
        update.addBindValue(userId);
        if (!execPrepared(update) || !logChange(db, QStringLiteral("folder"), folder, userId))
            return false;
    }
    return transaction.commit();
}

bool addMessage(QSqlDatabase &db, const UserSendBusinessMessage &message)
{
    // Needs non-blank text, at least one receiver, and a sender whose role does not read as 0.
    // caseId and classId are stored as given, with caseId going through nullableGuid.
    if (message.text.trimmed().isEmpty() || message.receivers.isEmpty())
        return false;
    WriteTransaction transaction(db);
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
    // receivers is a set, and sorting gives the receiver rows a fixed order. A receiver whose role
    // reads as 0 returns false before commit(), even after earlier receivers were added.
    QList<qint32> receivers = message.receivers.values();
    std::sort(receivers.begin(), receivers.end());
    for (qint32 receiver : receivers) {
        if (userRole(db, receiver) == 0)
            return false;
        QSqlQuery add(db);
        add.prepare(
            QStringLiteral("INSERT INTO message_receivers(message_guid, user_id) VALUES(?, ?)"));
        add.addBindValue(guidText(guid));
        add.addBindValue(receiver);
        // The change is logged under each receiver's id, not the sender's, with the message's
        // class.
        if (!execPrepared(add)
            || !logChange(db, QStringLiteral("message"), guid, receiver, message.classId))
            return false;
    }
    return transaction.commit();
}

bool readSubmission(QSqlDatabase &db, const QUuid &delivery, qint32 userId,
                    TeachingCaseSubmitItem *out, bool *found)
{
    *found = false;
    // Returns false only when the query fails. A missing submission gives true with *found false
    // and *out untouched.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT play_seconds, covered_seconds, answers, stretches FROM "
                                 "submissions WHERE delivery_guid = ? AND user_id = ?"));
    query.addBindValue(guidText(delivery));
    query.addBindValue(userId);
    if (!execPrepared(query))
        return false;
    if (!query.next())
        return true;
    *found = true;
    *out = TeachingCaseSubmitItem();
    // out was reset just above, so fields not stored in submissions keep their defaults instead of
    // the caller's old values.
    out->userId = userId;
    out->caseId = delivery;
    out->playSeconds = query.value(0).toInt();
    out->coveredSeconds = query.value(1).toInt();
    out->answers = answersFromJson(query.value(2).toString());
    out->stretches = stretchesFromJson(query.value(3).toString());
    return true;
}

bool readAttachmentClicks(QSqlDatabase &db, const QUuid &delivery,
                          QVector<AttachmentClickRecord> *out)
{
    // out is cleared even when the query then fails. Rows come sorted by user id, then by file
    // guid.
    out->clear();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT user_id, file_guid, clicks, last_time FROM "
                                 "attachment_clicks WHERE delivery_guid = ? ORDER BY user_id, "
                                 "file_guid"));
    query.addBindValue(guidText(delivery));
    if (!execPrepared(query))
        return false;
    while (query.next()) {
        AttachmentClickRecord record;
        record.userId = query.value(0).toInt();
        record.fileGuid = QUuid(query.value(1).toString());
        record.clicks = query.value(2).toInt();
        record.lastTime = timeOf(query.value(3));
        out->append(record);
    }
    return true;
}

} // namespace ServerStore

/*
 * Reads a delivery's statistics and decodes the JSON that submitCase stores for answers and played
 * stretches. The two teacher reads return false only when a query fails. They report through
 * *allowed whether the teacher may see the delivery, so a refused teacher gets true, *allowed
 * false and an empty list. readDeliveryMessages makes no such check and filters only by receiver.
 */
#include "statisticsreads.h"

#include "commonrecords.h"
#include "datastore.h"
#include "storesql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace ServerStore {

using namespace Sql;

// Invalid or non-array JSON gives an empty list. A missing sub key reads as -1, other missing
// numbers as 0, and a missing question as a null guid.
QVector<QuestionAnswerItem> answersFromJson(const QString &json)
{
    QVector<QuestionAnswerItem> answers;
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject object = value.toObject();
        QuestionAnswerItem answer;
        answer.questionGuid = QUuid(object.value(QStringLiteral("question")).toString());
        answer.subIndex = object.value(QStringLiteral("sub")).toInt(-1);
        answer.answerMask = object.value(QStringLiteral("mask")).toInt();
        answer.answerText = object.value(QStringLiteral("text")).toString();
        answer.resultCode = object.value(QStringLiteral("result")).toInt();
        answers.append(answer);
    }
    return answers;
}

QVector<PlayedStretch> stretchesFromJson(const QString &json)
{
    QVector<PlayedStretch> stretches;
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject object = value.toObject();
        stretches.append({qint64(object.value(QStringLiteral("start")).toDouble()),
                          qint64(object.value(QStringLiteral("end")).toDouble())});
    }
    return stretches;
}

bool readDeliveryStudents(QSqlDatabase &db, const QUuid &delivery, qint32 teacherId,
                          QVector<TeachingCaseUserDataInfo> *out, bool *allowed)
{
    out->clear();
    *allowed = false;
    // Only the delivery's sender may read it. An unknown delivery or another sender gives true
    // with *allowed false.
    QSqlQuery owner(db);
    owner.prepare(QStringLiteral("SELECT class_id, sender_id FROM deliveries WHERE guid = ?"));
    owner.addBindValue(guidText(delivery));
    if (!execPrepared(owner))
        return false;
    if (!owner.next() || owner.value(1).toInt() != teacherId)
        return true;
    *allowed = true;
    // The LEFT JOIN keeps every class member with the student role, whether or not they submitted.
    // s.user_id (column 7) is NULL when there is no submission, and that student keeps the default
    // time and answer fields.
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT u.id, u.name, s.play_seconds, s.covered_seconds, s.answers, s.stretches, "
        "s.submit_time, s.user_id FROM class_members m JOIN users u ON u.id = m.user_id "
        "LEFT JOIN submissions s ON s.delivery_guid = ? AND s.user_id = u.id "
        "WHERE m.class_id = ? AND u.role = ? ORDER BY u.id"));
    query.addBindValue(guidText(delivery));
    query.addBindValue(owner.value(0).toInt());
    query.addBindValue(SchoolRole::Student);
    if (!execPrepared(query))
        return false;
    while (query.next()) {
        TeachingCaseUserDataInfo info;
        // number counts from 1 in ascending user id, so the third student listed gets 3.
        info.number = out->size() + 1;
        info.userId = query.value(0).toInt();
        info.name = query.value(1).toString();
        if (!query.value(7).isNull()) {
            info.secondsSpent = query.value(2).toInt();
            info.secondsViewed = query.value(3).toInt();
            info.answers = answersFromJson(query.value(4).toString());
            info.stretches = stretchesFromJson(query.value(5).toString());
            info.finishTime = timeOf(query.value(6));
        }
        out->append(info);
    }
    return true;
}

bool readStudentBoards(QSqlDatabase &db,
                       const QUuid &delivery,
                       qint32 teacherId,
                       qint32 studentId,
                       const QVector<QUuid> &questions,
                       QVector<StudentAnswerBoard> *out,
                       bool *allowed)
{
    out->clear();
    *allowed = false;
    QSqlQuery member(db);
    // Allowed only when the student is a member of the delivery's class and the teacher is the
    // delivery's sender.
    member.prepare(QStringLiteral(
        "SELECT d.sender_id FROM deliveries d JOIN class_members m ON m.class_id = d.class_id "
        "WHERE d.guid = ? AND m.user_id = ?"));
    member.addBindValue(guidText(delivery));
    member.addBindValue(studentId);
    if (!execPrepared(member))
        return false;
    if (!member.next() || member.value(0).toInt() != teacherId)
        return true;
    *allowed = true;
    // Boards come out grouped by question in the caller's order, and by sub_guid within each
    // question. Rows with an empty answer_layer are skipped.
    for (const QUuid &question : questions) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT sub_guid, answer_layer FROM question_answers WHERE "
                                     "user_id = ? AND question_guid = ? ORDER BY sub_guid"));
        query.addBindValue(studentId);
        query.addBindValue(guidText(question));
        if (!execPrepared(query))
            return false;
        while (query.next()) {
            const QByteArray layer = query.value(1).toByteArray();
            if (!layer.isEmpty())
                out->append({question, QUuid(query.value(0).toString()), layer});
        }
    }
    return true;
}

bool readDeliveryMessages(QSqlDatabase &db, const QUuid &delivery, qint32 receiverId,
                          QVector<CaseMessageInfo> *out)
{
    out->clear();
    QSqlQuery query(db);
    // Returns the messages of this delivery that list receiverId, in send order. Ties in send_time
    // are broken by message guid, so the order is stable.
    query.prepare(QStringLiteral(
        "SELECT m.sender_id, m.sender_name, m.text, m.send_time FROM messages m JOIN "
        "message_receivers r ON r.message_guid = m.guid WHERE m.case_guid = ? AND r.user_id = ? "
        "ORDER BY m.send_time, m.guid"));
    query.addBindValue(guidText(delivery));
    query.addBindValue(receiverId);
    if (!execPrepared(query))
        return false;
    while (query.next())
        out->append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                     timeOf(query.value(3))});
    return true;
}

} // namespace ServerStore

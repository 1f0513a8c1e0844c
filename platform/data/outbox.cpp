/*
 * Keeps submissions and messages that could not reach the school as compact JSON rows in the local
 * outbox table, and sends them again from the data worker. keepSubmission and keepMessage
 * serialize through submissionJson or messageJson and then keep. A timer, started by the
 * constructor or by noteKept, fires resendNow, which runs resendKept on the data worker and
 * afterwards emits resent once per handled record. Each JSON writer has a reader that uses the
 * same keys, so a change to one must be made in the other too.
 */
#include "outbox.h"

#include "datastore.h"
#include "dataworker.h"
#include "serverwrites.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

namespace {

// These go into the kind column, and resendKept picks the decoder by exact comparison with them. A
// row of any other kind is never sent; while the school is reachable it is deleted and reported
// with ok false.
const QString kSubmit = QStringLiteral("submit");
const QString kMessage = QStringLiteral("message");

QJsonObject submissionJson(const TeachingCaseSubmitItem &item)
{
    QJsonArray answers;
    for (const QuestionAnswerItem &answer : item.answers)
        answers.append(QJsonObject{{"question", answer.questionGuid.toString()},
                                   {"sub", answer.subIndex},
                                   {"mask", answer.answerMask},
                                   {"text", answer.answerText},
                                   {"result", answer.resultCode}});
    QJsonArray stretches;
    for (const PlayedStretch &stretch : item.stretches)
        stretches.append(QJsonObject{{"start", stretch.startMs}, {"end", stretch.endMs}});
    return {{"user", item.userId},
            {"case", item.caseId.toString()},
            {"play", item.playSeconds},
            {"covered", item.coveredSeconds},
            {"answers", answers},
            {"stretches", stretches}};
}

TeachingCaseSubmitItem submissionOf(const QJsonObject &object)
{
    TeachingCaseSubmitItem item;
    item.userId = object.value("user").toInt();
    item.caseId = QUuid(object.value("case").toString());
    item.playSeconds = object.value("play").toInt();
    item.coveredSeconds = object.value("covered").toInt();
    for (const QJsonValue &value : object.value("answers").toArray()) {
        const QJsonObject a = value.toObject();
        item.answers.append({QUuid(a.value("question").toString()), a.value("sub").toInt(),
                             a.value("mask").toInt(), a.value("text").toString(),
                             a.value("result").toInt()});
    }
    for (const QJsonValue &value : object.value("stretches").toArray()) {
        const QJsonObject s = value.toObject();
        item.stretches.append(
            {qint64(s.value("start").toDouble()), qint64(s.value("end").toDouble())});
    }
    return item;
}

QJsonObject messageJson(const UserSendBusinessMessage &message)
{
    QJsonArray receivers;
    for (qint32 receiver : message.receivers)
        receivers.append(receiver);
    return {{"business", message.businessType},
            {"type", message.messageType},
            {"sender", message.senderId},
            {"senderName", message.senderName},
            {"text", message.text},
            {"case", message.caseId.toString()},
            {"class", message.classId},
            {"receivers", receivers}};
}

UserSendBusinessMessage messageOf(const QJsonObject &object)
{
    UserSendBusinessMessage message;
    message.businessType = object.value("business").toInt();
    message.messageType = object.value("type").toInt();
    message.senderId = object.value("sender").toInt();
    message.senderName = object.value("senderName").toString();
    message.text = object.value("text").toString();
    message.caseId = QUuid(object.value("case").toString());
    message.classId = object.value("class").toInt();
    for (const QJsonValue &value : object.value("receivers").toArray())
        message.receivers.insert(value.toInt());
    return message;
}

// Appends one row stamped with the current epoch milliseconds. It returns false when the local
// store is closed or the insert fails. It does not start the retry timer; noteKept does that.
bool keep(qint32 userId, const QString &kind, const QJsonObject &payload)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO outbox(user_id, kind, payload, kept_time) VALUES(?, ?, ?, ?)"));
    insert.addBindValue(userId);
    insert.addBindValue(kind);
    insert.addBindValue(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    insert.addBindValue(QDateTime::currentMSecsSinceEpoch());
    return execPrepared(insert);
}

// One handled record as it is reported through resent: ok is true when the school took it, and
// false when it was refused and dropped.
struct Resent
{
    QString kind;
    qint32 userId = 0;
    bool ok = false;
};

// On the data worker: every kept record goes to the school once, oldest first; stops (and keeps
// the rest) when the school cannot be reached again.
QVector<Resent> resendKept()
{
    QVector<Resent> results;
    QSqlDatabase local = DataStore::local();
    // Without an open local store or a reachable school, nothing is tried and every row stays.
    if (!local.isOpen() || !DataStore::checkServer(nullptr))
        return results;
    QSqlQuery rows(local);
    if (!execFixed(rows, QStringLiteral("SELECT id, user_id, kind, payload FROM outbox ORDER BY id")))
        return results;
    struct Row
    {
        qint64 id;
        qint32 userId;
        QString kind;
        QJsonObject payload;
    };
    // All rows are read before any is sent, so the select is finished before the deletes below run
    // on the same connection. A payload that does not parse gives an empty object, which decodes
    // to default values.
    QVector<Row> kept;
    while (rows.next())
        kept.append({rows.value(0).toLongLong(), rows.value(1).toInt(), rows.value(2).toString(),
                     QJsonDocument::fromJson(rows.value(3).toString().toUtf8()).object()});
    for (const Row &row : kept) {
        bool ok = false;
        if (row.kind == kSubmit) {
            const TeachingCaseSubmitItem item = submissionOf(row.payload);
            ok = DataStore::withServer(
                [&](QSqlDatabase &db) { return ServerStore::submitCase(db, item); });
        } else if (row.kind == kMessage) {
            const UserSendBusinessMessage message = messageOf(row.payload);
            ok = DataStore::withServer(
                [&](QSqlDatabase &db) { return ServerStore::addMessage(db, message); });
        }
        // A failure is told apart from a refusal by checking the school again. If the school is
        // now unreachable, the loop stops and leaves this row and all later ones for the next
        // tick. If it is still reachable, the failure counts as a refusal.
        if (!ok && !DataStore::checkServer(nullptr))
            break;
        if (!ok)
            qWarning().noquote() << "data: the school refused a kept" << row.kind << "of user"
                                 << row.userId << "; it is dropped";
        // Rows that were taken and rows that were refused both leave the outbox here, and each is
        // reported once in results.
        QSqlQuery remove(local);
        remove.prepare(QStringLiteral("DELETE FROM outbox WHERE id = ?"));
        remove.addBindValue(row.id);
        execPrepared(remove);
        results.append({row.kind, row.userId, ok});
    }
    return results;
}

} // namespace

// Created on first use and never deleted, so it belongs to the thread of the first caller.
Outbox &Outbox::instance()
{
    static Outbox *outbox = new Outbox;
    return *outbox;
}

Outbox::Outbox()
{
    m_timer.setInterval(30000);
    connect(&m_timer, &QTimer::timeout, this, &Outbox::resendNow);
    // What an earlier run of the application kept is sent too.
    if (pendingCount() > 0)
        m_timer.start();
}

bool Outbox::keepSubmission(const TeachingCaseSubmitItem &item)
{
    return keep(item.userId, kSubmit, submissionJson(item));
}

bool Outbox::keepMessage(const UserSendBusinessMessage &message)
{
    return keep(message.senderId, kMessage, messageJson(message));
}

// The same id is bound twice. With 0, the first condition matches every row; otherwise only that
// user's rows match. It returns 0 when the store is closed or the query fails.
int Outbox::pendingCount(qint32 userId)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return 0;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE ? = 0 OR user_id = ?"));
    query.addBindValue(userId);
    query.addBindValue(userId);
    return execPrepared(query) && query.next() ? query.value(0).toInt() : 0;
}

void Outbox::setRetryIntervalMs(int intervalMs)
{
    m_timer.setInterval(intervalMs);
}

// Calling start on an active timer would restart its interval, so the timer is started only when
// it is idle.
void Outbox::noteKept()
{
    if (!m_timer.isActive())
        m_timer.start();
}

// m_busy ignores calls that come while a pass is running on the data worker; the completion
// callback clears it.
void Outbox::resendNow()
{
    if (m_busy)
        return;
    m_busy = true;
    DataWorker::instance().run<QVector<Resent>>(
        this, [] { return resendKept(); },
        [this](QVector<Resent> results) {
            m_busy = false;
            for (const Resent &result : results)
                emit resent(result.kind, result.userId, result.ok);
            // The timer stops only when no user has a row left, so rows left behind by an
            // unreachable school keep it running.
            if (pendingCount() == 0)
                m_timer.stop();
        });
}

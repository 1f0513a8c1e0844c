/*
 * Writes the question view's answer, notes and option columns into local question_answers rows,
 * and reads those rows back by board. Every write goes through updateColumn. It first makes sure a
 * row exists for the user and board with an upsert that sets only position, then applies a fixed
 * assignment list with bound values. Notes uploads are tracked by storing AnswerRows::notesHash of
 * the uploaded layer in notes_uploaded and comparing it with the current layer.
 */
#include "questionanswerslocaldboperator.h"

#include "answerrows.h"
#include "datastore.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The column is one of this file's own names, never a caller's text.
int updateColumn(qint32 userId,
                 const UniqueKey &key,
                 qint32 number,
                 const char *assignments,
                 const QVariantList &values)
{
    // A null question guid cannot name a board, so the call fails before it touches the store.
    if (key.questionGuid.isNull())
        return -1;
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    // The conflict target is user, question guid and sub guid. An existing row changes only its
    // position; composite is set only when the row is first made.
    query.prepare(
        QStringLiteral("INSERT INTO question_answers(user_id, question_guid, sub_guid, position, "
                       "composite) VALUES(?, ?, ?, ?, ?) ON CONFLICT(user_id, question_guid, "
                       "sub_guid) DO UPDATE SET position = excluded.position"));
    query.addBindValue(userId);
    query.addBindValue(AnswerRows::guidText(key.questionGuid));
    query.addBindValue(AnswerRows::guidText(key.subGuid));
    query.addBindValue(number);
    query.addBindValue(key.isComposite ? 1 : 0);
    if (!execPrepared(query))
        return -1;
    QSqlQuery update(db);
    // assignments is put into the SQL text. It must hold as many placeholders as values has, in
    // the same order, before the three WHERE bindings.
    update.prepare(QStringLiteral("UPDATE question_answers SET %1 WHERE user_id = ? AND "
                                  "question_guid = ? AND sub_guid = ?")
                       .arg(QLatin1String(assignments)));
    for (const QVariant &value : values)
        update.addBindValue(value);
    update.addBindValue(userId);
    update.addBindValue(AnswerRows::guidText(key.questionGuid));
    update.addBindValue(AnswerRows::guidText(key.subGuid));
    return execPrepared(update) ? 1 : -1;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

int QuestionAnswersLocalDbOperator::UpdateAnswser(qint32 userId,
                                                  const UniqueKey &key,
                                                  qint32 number,
                                                  const QByteArray &layer)
{
    // State 0 becomes 2 on any answer write, and any other state is kept. synced = 0 clears the
    // row's synced flag.
    return updateColumn(userId,
                        key,
                        number,
                        "answer_layer = ?, answer_time = ?, synced = 0, state = CASE state WHEN 0 "
                        "THEN 2 ELSE state END",
                        {layer, nowMs()});
}

int QuestionAnswersLocalDbOperator::UpdateNotes(qint32 userId,
                                                const UniqueKey &key,
                                                qint32 number,
                                                const QByteArray &layer)
{
    // Notes change neither synced nor state. Their upload is tracked through notes_uploaded
    // instead.
    return updateColumn(userId, key, number, "notes_layer = ?, notes_time = ?", {layer, nowMs()});
}

int QuestionAnswersLocalDbOperator::UpdateOptions(qint32 userId,
                                                  const UniqueKey &key,
                                                  qint32 number,
                                                  const QString &option)
{
    // A null option is stored as an empty string rather than NULL, while answerMaskOfOption still
    // gets the option as passed.
    return updateColumn(
        userId,
        key,
        number,
        "option_text = ?, answer_mask = ?, answer_time = ?, synced = 0, state = "
        "CASE state WHEN 0 THEN 2 ELSE state END",
        {option.isNull() ? QStringLiteral("") : option, answerMaskOfOption(option), nowMs()});
}

// A board is kept when it has notes or an upload hash, and the hash of its current layer differs
// from notes_uploaded. A key with no stored record is dropped. On a store error it returns -1 and
// leaves keys as they were.
int QuestionAnswersLocalDbOperator::CheckNotesChange(qint32 userId, UniqueKeyList &keys)
{
    QuestionsAnswersDetailsList records;
    if (SearchAnswersRecords(userId, keys, records) < 0)
        return -1;
    UniqueKeyList changed;
    QSqlDatabase db = DataStore::local();
    for (const UniqueKeyPtr &key : keys) {
        for (const QuestionsAnswersDetailsPtr &record : records) {
            if (!record->key.sameBoard(*key))
                continue;
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT notes_uploaded FROM question_answers WHERE "
                                         "user_id = ? AND question_guid = ? AND sub_guid = ?"));
            query.addBindValue(userId);
            query.addBindValue(AnswerRows::guidText(key->questionGuid));
            query.addBindValue(AnswerRows::guidText(key->subGuid));
            if (!execPrepared(query))
                return -1;
            // No row, or a NULL column, gives an empty string.
            const QString uploaded = query.next() ? query.value(0).toString() : QString();
            const bool hasNotes = !record->notesLayer.isEmpty() || !uploaded.isEmpty();
            if (hasNotes && AnswerRows::notesHash(record->notesLayer) != uploaded)
                changed.append(key);
            break;
        }
    }
    keys = changed;
    return keys.size();
}

int QuestionAnswersLocalDbOperator::MarkNotesUploaded(qint32 userId,
                                                      const QVector<UploadQuestionNoteInfo> &notes)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    int count = 0;
    for (const UploadQuestionNoteInfo &note : notes) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE question_answers SET notes_uploaded = ? WHERE "
                                     "user_id = ? AND question_guid = ? AND sub_guid = ?"));
        query.addBindValue(AnswerRows::notesHash(note.notes));
        query.addBindValue(userId);
        query.addBindValue(AnswerRows::guidText(note.key.questionGuid));
        query.addBindValue(AnswerRows::guidText(note.key.subGuid));
        if (!execPrepared(query))
            return -1;
        // numRowsAffected counts only boards that already have a row; notes for a board without a
        // row add nothing.
        count += query.numRowsAffected();
    }
    return count;
}

// Reads every local record of the user once and matches the keys in memory. Results are appended
// to out, which is never cleared first. Null keys and keys with no record are skipped, and a key
// asked twice gives its record twice.
int QuestionAnswersLocalDbOperator::SearchAnswersRecords(qint32 userId,
                                                         const UniqueKeyList &keys,
                                                         QuestionsAnswersDetailsList &out)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    QVector<QuestionsAnswersDetailsPtr> all;
    if (!AnswerRows::readLocal(db, userId, all))
        return -1;
    int count = 0;
    if (keys.isEmpty()) {
        out += all;
        return all.size();
    }
    for (const UniqueKeyPtr &key : keys) {
        if (!key)
            continue;
        for (const QuestionsAnswersDetailsPtr &record : all) {
            if (record->key.sameBoard(*key)) {
                out.append(record);
                ++count;
                break;
            }
        }
    }
    return count;
}

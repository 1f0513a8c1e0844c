/*
 * Reads and writes the question view's answer, notes and favourite rows with prepared SQL, in
 * whichever store the caller passes. Guids are stored as text with '' for a null guid, and times
 * as milliseconds since the epoch with 0 for none. Syncing is built from these calls: unsynced
 * local answers are read, pushed to the school store and then marked synced; the other way, the
 * school's answers and notes for a set of keys are read and the newer ones are taken into the
 * local rows. The bool functions stop and return false at the first statement that fails.
 */
#include "answerrows.h"

#include "datastore.h"
#include "storesql.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

namespace AnswerRows {

namespace {

// readLocalRow reads these columns by index in this order; the user id is the only placeholder,
// and the clauses callers append add none.
const char kLocalSelect[] =
    "SELECT question_guid, sub_guid, position, composite, option_text, answer_mask, answer_layer, "
    "notes_layer, state, answer_time, notes_time FROM question_answers WHERE user_id = ?";

// A NULL column reads as a null guid, 0 or an empty array; a stored time of 0 comes back as the
// epoch, which msOf turns back into 0.
QuestionsAnswersDetailsPtr readLocalRow(const QSqlQuery &query, qint32 userId)
{
    auto record = QuestionsAnswersDetailsPtr::create();
    record->userId = userId;
    record->key.questionGuid = QUuid(query.value(0).toString());
    record->key.subGuid = QUuid(query.value(1).toString());
    record->key.position = query.value(2).toInt();
    record->key.isComposite = query.value(3).toInt() != 0;
    record->option = query.value(4).toString();
    record->answerMask = query.value(5).toInt();
    record->answerLayer = query.value(6).toByteArray();
    record->notesLayer = query.value(7).toByteArray();
    record->state = query.value(8).toInt();
    record->answerTime = QDateTime::fromMSecsSinceEpoch(query.value(9).toLongLong());
    record->notesTime = QDateTime::fromMSecsSinceEpoch(query.value(10).toLongLong());
    return record;
}

// Appends to out without clearing it; a failed execution appends nothing.
bool readRows(QSqlQuery &query, qint32 userId, QVector<QuestionsAnswersDetailsPtr> &out)
{
    query.addBindValue(userId);
    if (!execPrepared(query))
        return false;
    while (query.next())
        out.append(readLocalRow(query, userId));
    return true;
}

// An invalid time counts as 0, so it is older than any real time in the answer_time < ? and
// edit_time < comparisons.
qint64 msOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace

// A NULL would never satisfy sub_guid = ?, so the empty text is what lets a plain question's row
// be found and hit its unique key.
QString guidText(const QUuid &guid)
{
    return guid.isNull() ? QStringLiteral("") : guid.toString();
}

// Hex SHA-1 of the notes, 40 characters; empty notes give an empty string, not the hash of no
// bytes.
QString notesHash(const QByteArray &notes)
{
    if (notes.isEmpty())
        return QStringLiteral("");
    return QString::fromLatin1(QCryptographicHash::hash(notes, QCryptographicHash::Sha1).toHex());
}

bool readLocal(QSqlDatabase &db, qint32 userId, QVector<QuestionsAnswersDetailsPtr> &out)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Rows sharing a position are ordered by sub_guid text, in which '' sorts before any
    // brace-form guid.
    query.prepare(QLatin1String(kLocalSelect) + QStringLiteral(" ORDER BY position, sub_guid"));
    return readRows(query, userId, out);
}

bool readUnsynced(QSqlDatabase &db, qint32 userId, QVector<QuestionsAnswersDetailsPtr> &out)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QLatin1String(kLocalSelect) + QStringLiteral(" AND synced = 0"));
    return readRows(query, userId, out);
}

// Each row is matched on its answer_time as read: if the student answered again meanwhile, the
// stored time differs, nothing is updated and the row stays unsynced for the next push. A failure
// stops the loop; rows updated before it stay marked.
bool markSynced(QSqlDatabase &db, qint32 userId, const QVector<QuestionsAnswersDetailsPtr> &rows)
{
    for (const QuestionsAnswersDetailsPtr &row : rows) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE question_answers SET synced = 1 WHERE user_id = ? "
                                     "AND question_guid = ? AND sub_guid = ? AND answer_time = ?"));
        query.addBindValue(userId);
        query.addBindValue(guidText(row->key.questionGuid));
        query.addBindValue(guidText(row->key.subGuid));
        query.addBindValue(msOf(row->answerTime));
        if (!execPrepared(query))
            return false;
    }
    return true;
}

bool takeNewer(QSqlDatabase &db,
               qint32 userId,
               const QVector<QuestionsAnswersDetailsPtr> &school,
               QVector<QuestionsAnswersDetailsPtr> &taken)
{
    for (const QuestionsAnswersDetailsPtr &row : school) {
        // Creates the local row when it is missing, so the updates below have a row to hit; an
        // existing row is left as it is.
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO question_answers(user_id, question_guid, sub_guid, position, composite) "
            "VALUES(?, ?, ?, ?, ?) ON CONFLICT(user_id, question_guid, sub_guid) DO NOTHING"));
        insert.addBindValue(userId);
        insert.addBindValue(guidText(row->key.questionGuid));
        insert.addBindValue(guidText(row->key.subGuid));
        insert.addBindValue(row->key.position);
        insert.addBindValue(row->key.isComposite ? 1 : 0);
        if (!execPrepared(insert))
            return false;
        // A local answer the student changed after the school's copy wins.
        QSqlQuery answer(db);
        // synced = 1 because the local answer now equals the school's. The strict < leaves a row
        // with the same time untouched, so an answer just pushed that comes back unchanged is not
        // counted as taken.
        answer.prepare(QStringLiteral(
            "UPDATE question_answers SET option_text = ?, answer_mask = ?, answer_layer = ?, "
            "state = ?, answer_time = ?, synced = 1 WHERE user_id = ? AND question_guid = ? AND "
            "sub_guid = ? AND answer_time < ?"));
        answer.addBindValue(row->option);
        answer.addBindValue(row->answerMask);
        answer.addBindValue(row->answerLayer);
        answer.addBindValue(row->state);
        answer.addBindValue(msOf(row->answerTime));
        answer.addBindValue(userId);
        answer.addBindValue(guidText(row->key.questionGuid));
        answer.addBindValue(guidText(row->key.subGuid));
        answer.addBindValue(msOf(row->answerTime));
        if (!execPrepared(answer))
            return false;
        // Each update hits at most the one row of the unique key, so changed ends as 0, 1 or 2.
        int changed = answer.numRowsAffected();
        // A school record without uploaded notes (readSchool leaves notesTime invalid) skips this
        // step, as does a notes time of 0.
        if (row->notesTime.isValid() && msOf(row->notesTime) > 0) {
            QSqlQuery notes(db);
            // notes_uploaded gets the hash of the school's notes, as the fingerprint of what the
            // school store now holds.
            notes.prepare(QStringLiteral(
                "UPDATE question_answers SET notes_layer = ?, notes_time = ?, notes_uploaded = ? "
                "WHERE user_id = ? AND question_guid = ? AND sub_guid = ? AND notes_time < ?"));
            notes.addBindValue(row->notesLayer);
            notes.addBindValue(msOf(row->notesTime));
            notes.addBindValue(notesHash(row->notesLayer));
            notes.addBindValue(userId);
            notes.addBindValue(guidText(row->key.questionGuid));
            notes.addBindValue(guidText(row->key.subGuid));
            notes.addBindValue(msOf(row->notesTime));
            if (!execPrepared(notes))
                return false;
            changed += notes.numRowsAffected();
        }
        // An older local answer with newer local notes gives changed = 1, so the record is taken
        // though only its answer was overwritten.
        if (changed > 0)
            taken.append(row);
    }
    return true;
}

// An upsert per row: a new key is always inserted, while an existing row is overwritten only when
// its edit_time is older than the pushed answer time. A school answer at 2000 ms stays when 1500
// ms is pushed, as does one at an equal time, and such a skip still returns true.
bool pushAnswers(QSqlDatabase &db, qint32 userId, const QVector<QuestionsAnswersDetailsPtr> &rows)
{
    for (const QuestionsAnswersDetailsPtr &row : rows) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO question_answers(user_id, question_guid, sub_guid, position, option_text, "
            "answer_mask, answer_layer, state, edit_time) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
            "CONFLICT(user_id, question_guid, sub_guid) DO UPDATE SET position = "
            "excluded.position, option_text = excluded.option_text, answer_mask = "
            "excluded.answer_mask, answer_layer = excluded.answer_layer, state = excluded.state, "
            "edit_time = excluded.edit_time WHERE question_answers.edit_time < "
            "excluded.edit_time"));
        query.addBindValue(userId);
        query.addBindValue(guidText(row->key.questionGuid));
        query.addBindValue(guidText(row->key.subGuid));
        query.addBindValue(row->key.position);
        query.addBindValue(row->option);
        query.addBindValue(row->answerMask);
        query.addBindValue(row->answerLayer);
        query.addBindValue(row->state);
        query.addBindValue(msOf(row->answerTime));
        if (!execPrepared(query))
            return false;
    }
    return true;
}

// Null keys and keys with a null question guid are skipped; a key with neither an answer row nor a
// notes row yields no record. The record takes the caller's key whole, position and composite flag
// included.
bool readSchool(QSqlDatabase &db,
                qint32 userId,
                const UniqueKeyList &keys,
                QVector<QuestionsAnswersDetailsPtr> &out)
{
    for (const UniqueKeyPtr &key : keys) {
        if (!key || key->questionGuid.isNull())
            continue;
        QSqlQuery answer(db);
        answer.prepare(QStringLiteral(
            "SELECT option_text, answer_mask, answer_layer, state, edit_time FROM "
            "question_answers WHERE user_id = ? AND question_guid = ? AND sub_guid = ?"));
        answer.addBindValue(userId);
        answer.addBindValue(guidText(key->questionGuid));
        answer.addBindValue(guidText(key->subGuid));
        QSqlQuery notes(db);
        notes.prepare(QStringLiteral("SELECT notes, upload_time FROM question_notes WHERE user_id "
                                     "= ? AND question_guid = ? AND sub_guid = ?"));
        notes.addBindValue(userId);
        notes.addBindValue(guidText(key->questionGuid));
        notes.addBindValue(guidText(key->subGuid));
        // Both statements run before either is read, and a failure of either ends the whole read
        // with false.
        if (!execPrepared(answer) || !execPrepared(notes))
            return false;
        const bool hasAnswer = answer.next();
        const bool hasNotes = notes.next();
        if (!hasAnswer && !hasNotes)
            continue;
        auto record = QuestionsAnswersDetailsPtr::create();
        record->userId = userId;
        record->key = *key;
        // Without an answer row, option, mask and state keep their defaults and answerTime stays
        // invalid; likewise notesTime without a notes row.
        if (hasAnswer) {
            record->option = answer.value(0).toString();
            record->answerMask = answer.value(1).toInt();
            record->answerLayer = answer.value(2).toByteArray();
            record->state = answer.value(3).toInt();
            record->answerTime = QDateTime::fromMSecsSinceEpoch(answer.value(4).toLongLong());
        }
        if (hasNotes) {
            record->notesLayer = notes.value(0).toByteArray();
            record->notesTime = QDateTime::fromMSecsSinceEpoch(notes.value(1).toLongLong());
        }
        out.append(record);
    }
    return true;
}

// All notes are written in one write transaction and share one upload time; a null question guid
// or a failing statement returns false before the commit.
bool uploadNotes(QSqlDatabase &db, const UploadQuestionNotesPara &para)
{
    ServerStore::Sql::WriteTransaction transaction(db);
    if (!transaction.active())
        return false;
    const qint64 now = ServerStore::Sql::nowMs();
    for (const UploadQuestionNoteInfo &note : para.notes) {
        if (note.key.questionGuid.isNull())
            return false;
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO question_notes(user_id, question_guid, sub_guid, notes, upload_time) "
            "VALUES(?, ?, ?, ?, ?) ON CONFLICT(user_id, question_guid, sub_guid) DO UPDATE SET "
            "notes = excluded.notes, upload_time = excluded.upload_time"));
        query.addBindValue(para.userId);
        query.addBindValue(guidText(note.key.questionGuid));
        query.addBindValue(guidText(note.key.subGuid));
        query.addBindValue(note.notes);
        query.addBindValue(now);
        if (!execPrepared(query))
            return false;
    }
    return transaction.commit();
}

// Upsert per key: an existing favourite keeps its create_time and takes the new category. A null
// key or question guid returns false, with the keys before it already written.
bool collect(QSqlDatabase &db, qint32 userId, qint32 category, const UniqueKeyList &keys)
{
    for (const UniqueKeyPtr &key : keys) {
        if (!key || key->questionGuid.isNull())
            return false;
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO favorites(user_id, question_guid, sub_guid, category, create_time) "
            "VALUES(?, ?, ?, ?, ?) ON CONFLICT(user_id, question_guid, sub_guid) DO UPDATE SET "
            "category = excluded.category"));
        query.addBindValue(userId);
        query.addBindValue(guidText(key->questionGuid));
        query.addBindValue(guidText(key->subGuid));
        query.addBindValue(category);
        query.addBindValue(ServerStore::Sql::nowMs());
        if (!execPrepared(query))
            return false;
    }
    return true;
}

// Removing a key that is not a favourite is no error; a null key ends the loop with false after
// the earlier keys are deleted.
bool remove(QSqlDatabase &db, qint32 userId, const UniqueKeyList &keys)
{
    for (const UniqueKeyPtr &key : keys) {
        if (!key || key->questionGuid.isNull())
            return false;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM favorites WHERE user_id = ? AND question_guid = "
                                     "? AND sub_guid = ?"));
        query.addBindValue(userId);
        query.addBindValue(guidText(key->questionGuid));
        query.addBindValue(guidText(key->subGuid));
        if (!execPrepared(query))
            return false;
    }
    return true;
}

// True only when the query runs and finds a row; a failing query reads as not a favourite.
bool isFavorite(QSqlDatabase &db, qint32 userId, const QUuid &question, const QUuid &sub)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT 1 FROM favorites WHERE user_id = ? AND question_guid = ? AND sub_guid = ?"));
    query.addBindValue(userId);
    query.addBindValue(guidText(question));
    query.addBindValue(guidText(sub));
    return execPrepared(query) && query.next();
}

} // namespace AnswerRows

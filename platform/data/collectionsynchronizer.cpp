/*
 * Runs favourite and note writes on the data worker and emits their outcome on the synchronizer's
 * thread with the caller's flag. Each write goes to the school store first, and to the local store
 * only after that succeeds. A school failure therefore leaves the local store untouched, while a
 * local failure after a school success still reports 0.
 */
#include "collectionsynchronizer.h"

#include "answerrows.h"
#include "datastore.h"
#include "dataworker.h"
#include "questionanswerslocaldboperator.h"

#include <QCoreApplication>

CollectionSynchronizer::CollectionSynchronizer(QObject *parent)
    : QObject(parent)
{
    registerAnswerMetaTypes();
}

CollectionSynchronizer *CollectionSynchronizer::instance()
{
    // Parented to the application, so it goes before the data worker's statics do.
    static CollectionSynchronizer *synchronizer =
        new CollectionSynchronizer(QCoreApplication::instance());
    return synchronizer;
}

namespace {

bool validKeys(const UniqueKeyList &keys)
{
    // An empty list, or any null key or key without a question guid, rejects the whole list; no
    // store is then touched and the signal reports 0.
    if (keys.isEmpty())
        return false;
    for (const UniqueKeyPtr &key : keys) {
        if (!key || key->questionGuid.isNull())
            return false;
    }
    return true;
}

} // namespace

void CollectionSynchronizer::Collect(qint64 flag,
                                     qint32 userId,
                                     qint32 category,
                                     const UniqueKeyList &keys)
{
    const bool valid = validKeys(keys);
    DataWorker::instance().run<bool>(
        this,
        [=] {
            if (!valid || !DataStore::withServer([&](QSqlDatabase &db) {
                    return AnswerRows::collect(db, userId, category, keys);
                }))
                return false;
            QSqlDatabase local = DataStore::local();
            return local.isOpen() && AnswerRows::collect(local, userId, category, keys);
        },
        [=](bool ok) { emit OnCollect(flag, userId, ok ? 1 : 0, category, keys); });
}

void CollectionSynchronizer::Remove(qint64 flag,
                                    qint32 userId,
                                    qint32 category,
                                    const UniqueKeyList &keys)
{
    const bool valid = validKeys(keys);
    DataWorker::instance().run<bool>(
        this,
        [=] {
            if (!valid || !DataStore::withServer([&](QSqlDatabase &db) {
                    return AnswerRows::remove(db, userId, keys);
                }))
                return false;
            QSqlDatabase local = DataStore::local();
            return local.isOpen() && AnswerRows::remove(local, userId, keys);
        },
        [=](bool ok) { emit OnRemove(flag, userId, ok ? 1 : 0, category, keys); });
}

void CollectionSynchronizer::UploadQuestionNotes(qint64 flag, UploadQuestionNotesParaPtr para)
{
    const bool valid = para && !para->notes.isEmpty();
    // The worker gets its own copy of the parameters, while the signal hands back the caller's
    // pointer.
    const UploadQuestionNotesPara copy = valid ? *para : UploadQuestionNotesPara();
    DataWorker::instance().run<bool>(
        this,
        [valid, copy] {
            if (!valid || !DataStore::withServer([&](QSqlDatabase &db) {
                    return AnswerRows::uploadNotes(db, copy);
                }))
                return false;
            // Any non-negative count from the local marking counts as success, 0 included.
            return QuestionAnswersLocalDbOperator::MarkNotesUploaded(copy.userId, copy.notes) >= 0;
        },
        [this, flag, para](bool ok) { emit OnUploadQuestionNotes(flag, ok ? 1 : 0, para); });
}

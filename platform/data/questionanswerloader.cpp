/*
 * Serves a user's answer records from the local store first, then brings them in line with the
 * school store on the data worker. Load and Sync both go through exchange. It pushes the unsynced
 * local answers, reads the school's rows for the keys, marks the pushed ones synced and takes the
 * newer school rows into the local store. The callback re-reads the taken boards locally for
 * OnSync and always emits synced.
 */
#include "questionanswerloader.h"

#include "answerrows.h"
#include "datastore.h"
#include "dataworker.h"
#include "questionanswerslocaldboperator.h"

#include <QCoreApplication>

QuestionAnswerLoader::QuestionAnswerLoader(QObject *parent)
    : QObject(parent)
{
    registerAnswerMetaTypes();
}

QuestionAnswerLoader *QuestionAnswerLoader::instance()
{
    static QuestionAnswerLoader *loader = new QuestionAnswerLoader(QCoreApplication::instance());
    return loader;
}

void QuestionAnswerLoader::Load(qint32 userId, const UniqueKeyList &keys)
{
    QuestionsAnswersDetailsList details;
    QuestionAnswersLocalDbOperator::SearchAnswersRecords(userId, keys, details);
    // Reported later, as a data layer's answer always is: the asker connects after asking.
    QMetaObject::invokeMethod(
        this,
        [this, userId, keys, details] { emit OnLoad(userId, keys, details); },
        Qt::QueuedConnection);
    exchange(userId, keys);
}

void QuestionAnswerLoader::Sync(qint32 userId)
{
    exchange(userId, {});
}

namespace {

struct Exchange
{
    bool ok = false;
    QuestionsAnswersDetailsList taken;
};

} // namespace

void QuestionAnswerLoader::exchange(qint32 userId, const UniqueKeyList &keys)
{
    DataWorker::instance().run<Exchange>(
        this,
        [userId, keys] {
            Exchange result;
            QSqlDatabase local = DataStore::local();
            if (!local.isOpen())
                return result;
            QuestionsAnswersDetailsList unsent;
            if (!AnswerRows::readUnsynced(local, userId, unsent))
                return result;
            QuestionsAnswersDetailsList school;
            // The school list is cleared at the start of each run of the lambda, so a retried run
            // does not keep rows twice.
            const bool reached = DataStore::withServer([&](QSqlDatabase &db) {
                school.clear();
                return AnswerRows::pushAnswers(db, userId, unsent)
                       && AnswerRows::readSchool(db, userId, keys, school);
            });
            if (!reached)
                return result;
            // ok is true only when both local steps succeed. When the school is not reached, the
            // code returns before anything is marked, so the unsent answers go with the next
            // exchange.
            result.ok = AnswerRows::markSynced(local, userId, unsent)
                        && AnswerRows::takeNewer(local, userId, school, result.taken);
            return result;
        },
        [this, userId, keys](Exchange result) {
            if (!result.taken.isEmpty()) {
                // Hand out the local records as they now stand (notes and answer together).
                UniqueKeyList changed;
                for (const QuestionsAnswersDetailsPtr &record : result.taken)
                    changed.append(UniqueKeyPtr::create(record->key));
                QuestionsAnswersDetailsList details;
                QuestionAnswersLocalDbOperator::SearchAnswersRecords(userId, changed, details);
                emit OnSync(userId, keys, details);
            }
            emit synced(userId, result.ok);
        });
}

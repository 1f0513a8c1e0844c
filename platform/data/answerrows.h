#pragma once

// Rows of the question view's tables in both stores. Internal to the data layer.

#include "answerrecords.h"

#include <QSqlDatabase>

namespace AnswerRows {

// Brace-form guid text; '' for a null guid (the sub_guid of a plain question).
QString guidText(const QUuid &guid);
QString notesHash(const QByteArray &notes);

// Every local record of the user.
bool readLocal(QSqlDatabase &db, qint32 userId, QVector<QuestionsAnswersDetailsPtr> &out);
// The local answers not yet in the school store.
bool readUnsynced(QSqlDatabase &db, qint32 userId, QVector<QuestionsAnswersDetailsPtr> &out);
// Marks them as in the school store, unless the student changed them again meanwhile.
bool markSynced(QSqlDatabase &db, qint32 userId, const QVector<QuestionsAnswersDetailsPtr> &rows);
// Takes the school's copy of what is newer there; the records taken go to taken.
bool takeNewer(QSqlDatabase &db,
               qint32 userId,
               const QVector<QuestionsAnswersDetailsPtr> &school,
               QVector<QuestionsAnswersDetailsPtr> &taken);

// School store: writes answers (a newer one there is kept), reads the answers and uploaded notes
// of the keys.
bool pushAnswers(QSqlDatabase &db, qint32 userId, const QVector<QuestionsAnswersDetailsPtr> &rows);
bool readSchool(QSqlDatabase &db,
                qint32 userId,
                const UniqueKeyList &keys,
                QVector<QuestionsAnswersDetailsPtr> &out);
bool uploadNotes(QSqlDatabase &db, const UploadQuestionNotesPara &para);

// Favourites, in either store (the statements suit both backends).
bool collect(QSqlDatabase &db, qint32 userId, qint32 category, const UniqueKeyList &keys);
bool remove(QSqlDatabase &db, qint32 userId, const UniqueKeyList &keys);
bool isFavorite(QSqlDatabase &db, qint32 userId, const QUuid &question, const QUuid &sub);

} // namespace AnswerRows

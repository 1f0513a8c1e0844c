#pragma once

// Read-only look-ups of the school's people and teaching material in the school store, on the
// calling thread's connection. False when the store cannot be read.

#include "commonrecords.h"

#include <QByteArray>
#include <QDateTime>

class SchoolDirectory
{
public:
    static bool users(QVector<SchoolUser> &out, QString *errorMessage = nullptr);
    static bool user(qint32 userId, SchoolUser &out);
    // Encoded image bytes (empty when the user has none) and when they last changed.
    static QByteArray headPicture(qint32 userId, QDateTime *infoTime);
    // The classes a user teaches or learns in, by id.
    static bool classesOf(qint32 userId, QVector<SchoolClass> &out);
    static bool grades(QVector<CodeNamePair> &out);
    static bool subjects(QVector<CodeNamePair> &out);
    // An empty code matches every grade or subject.
    static bool books(const QString &gradeCode, const QString &subjectCode, BookResourceInfos &out);
    // The chapter tree of one book (of every matching book when the guid is null), parents
    // before children.
    static bool chapters(const QString &gradeCode,
                         const QString &subjectCode,
                         const QUuid &bookGuid,
                         ChapterInfos &out);
    // Questions in the order asked; unknown ids are left out. Composite questions come with
    // their sub-questions.
    static bool questions(const QVector<QUuid> &ids, QuestionItemList &out);
};

#pragma once

// The school's shared data as the data layer hands it out: grades, subjects, folders,
// textbooks with their chapters, questions, and the fixed filter lists.

#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

// (code, name)
using CodeNamePair = QPair<QString, QString>;
using GradeInfos = QSharedPointer<QVector<CodeNamePair>>;
using SubjectInfos = QSharedPointer<QVector<CodeNamePair>>;
// The filter lists, keyed by their code and walked in key order.
using StateInfos = QSharedPointer<QMap<qint32, QString>>;
using QueryDateTimeInfos = QSharedPointer<QMap<qint32, QString>>;

namespace FolderType {
constexpr int System = 1; // the user's root folder, made by the school
constexpr int User = 2;   // made by the user
} // namespace FolderType

struct FolderInfo
{
    QUuid guid;
    QUuid parentGuid; // null for a root folder
    QString name;
    qint32 type = FolderType::User;
    qint32 listKind = 0;
    qint32 userId = 0;
    bool isSystem() const { return type == FolderType::System; }
};
using FolderInfoPtr = QSharedPointer<FolderInfo>;
using FolderInfos = QVector<FolderInfo>;
using FolderInfosPtr = QSharedPointer<FolderInfos>;

// A folder to create.
struct FolderSubmitInfo
{
    QUuid guid;
    QString name;
    QUuid parentGuid;
    qint32 type = FolderType::User;
    qint32 listKind = 0;
    qint32 userId = 0;
};
using FolderSubmitInfoPtr = QSharedPointer<FolderSubmitInfo>;

struct BookResourceInfo
{
    QUuid guid;
    QString name;
    QString gradeCode;
    QString subjectCode;
    qint32 pageCount = 0;
    QString pagesDir; // absolute folder of the page images
    // The image of a 1-based page: <pagesDir>/page-NNN.png
    QString pageImagePath(int page) const;
};
using BookResourceInfos = QVector<BookResourceInfo>;
using BookResourceInfosPtr = QSharedPointer<BookResourceInfos>;

struct ChapterInfo
{
    QUuid guid;
    QUuid parentGuid; // null for a chapter directly under the book
    QUuid bookGuid;
    QString name;
    qint32 level = 1; // depth below the book, from 1
    qint32 order = 0;
    qint32 firstPage = 0;
    qint32 lastPage = 0;
};
using ChapterInfos = QVector<ChapterInfo>;
using ChapterInfosPtr = QSharedPointer<ChapterInfos>;

namespace QuestionType {
constexpr int SingleChoice = 1;
constexpr int MultipleChoice = 2;
constexpr int Judgement = 3;
constexpr int Subjective = 4;
constexpr int IndefiniteChoice = 5;
constexpr int Composite = 6;
constexpr int FillBlank = 7;
} // namespace QuestionType

// Separators of a reference answer of a fill-in-the-blank question:
// "<0 for case-insensitive>@!$!@<blank 1>@!|!@<blank 2>..."
constexpr char kAnswerPartSeparator[] = "@!$!@";
constexpr char kAnswerBlankSeparator[] = "@!|!@";

struct QuestionItem;
using QuestionItemPtr = QSharedPointer<QuestionItem>;
struct QuestionItem
{
    QUuid guid;
    QUuid fileGuid;
    qint32 type = QuestionType::SingleChoice;
    QString name;
    QString gradeCode;
    QString gradeName;
    QString subjectCode;
    QString subjectName;
    QString content;       // HTML fragment of the stem
    QStringList options;   // choice texts; judgement: the texts of "true" and "false"
    QString answer;        // reference answer: letters, "1"/"0", text, or the blank format
    qint32 answerMask = 0; // choices: bit i set for option i; judgement: 1 for "true"
    QString analysis;
    QVector<QuestionItemPtr> subQuestions; // composite questions only
};
using QuestionItemList = QVector<QuestionItemPtr>;
using QuestionItemListPtr = QSharedPointer<QuestionItemList>;

// The school's people, for the host's user module.
namespace SchoolRole {
constexpr int Teacher = 1;
constexpr int Student = 2;
} // namespace SchoolRole

struct SchoolUser
{
    qint32 id = 0;
    QString name;
    qint32 role = 0;
};

struct SchoolClass
{
    qint32 id = 0;
    QString name;
    QString schoolName;
    QString gradeCode;
};

Q_DECLARE_METATYPE(GradeInfos)
Q_DECLARE_METATYPE(StateInfos)
Q_DECLARE_METATYPE(FolderInfosPtr)
Q_DECLARE_METATYPE(FolderSubmitInfoPtr)
Q_DECLARE_METATYPE(BookResourceInfosPtr)
Q_DECLARE_METATYPE(ChapterInfosPtr)
Q_DECLARE_METATYPE(QuestionItemListPtr)

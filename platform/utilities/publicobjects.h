#pragma once

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

struct ExerciseContentDetails;
using ExerciseContentDetailsPtr = QSharedPointer<ExerciseContentDetails>;
using ExerciseContentDetailsList = QVector<ExerciseContentDetailsPtr>;

// A question as the question page shows it: the bank's record, with the texts taken from the
// question's content file in the school's file store when that file is there.
struct ExerciseContentDetails
{
    QUuid guid;
    qint32 type = 0; // QuestionType
    QString name;
    QString content;     // the stem; may hold HTML and formulas between \( \) or $$ $$
    QStringList options; // choices; judgement: the texts of "true" and "false"
    QString answer;      // reference answer (fill-in-the-blank: "<flag>@!$!@<b1>@!|!@<b2>")
    qint32 answerMask = 0;
    QString analysis;
    QString url; // file URL of the content file, "" when the store does not hold it
    ExerciseContentDetailsList subQuestions; // composite questions only
};

// Shared helpers of the utilities library.
class PublicObjects
{
public:
    // The local folder of a cloud case, with a trailing separator, ready to play:
    //
    //     <data location>/download/teachingcase/{case guid}/
    //
    // A cloud case is downloaded through the download list (FileDownLoadListManager) as a task
    // whose id is the case guid; the list remembers which files that task asked for. The case
    // package is the one of those files whose name ends with ".guidance". On first use it is
    // unpacked into a fresh folder that is then renamed into place, so the case folder is either
    // complete or absent; later calls return it as it is (usage files the player writes there
    // stay). "" when the package is not downloaded or cannot be unpacked.
    static QString GetTeachingCaseFilePath(const QUuid &caseGuid);

    // The questions of a comma-separated list of guids, in the list's order, composite ones with
    // their parts. Guids the bank does not hold (or text that is no guid) are left out and named
    // in missing. The count found, negative when the school store cannot be read.
    static int GetExerciseContentDetailsByGuidlist(const QString &guidList,
                                                   ExerciseContentDetailsList &out,
                                                   QStringList *missing = nullptr);

    // The question page's name of a question type ("single", "multiple", "judge", "subjective",
    // "indefinite", "composite", "blank"); "" for a type the page does not know.
    static QString GetHtmlQuesionType(qint32 type);

    // The question page's "addhtmls" command that shows one question alone: its board, or a
    // composite question's parent (subid 0) followed by its parts (subid 1..n), numbered htmlid,
    // with the given layers and "maxindex" = the number of questions of the set.
    static QJsonObject GetAddExerciseHtmlInfo(const ExerciseContentDetails &question,
                                              int htmlid,
                                              const QStringList &layers,
                                              int maxIndex);
    // The "sethtml" command that shows (or, with show false, hides) the analysis of one board
    // (subid -1 for a plain question) with its reference answer.
    static QJsonObject GetShowAnalysisHtmlInfo(const ExerciseContentDetails &question,
                                               int htmlid,
                                               int subid,
                                               bool show = true);
};

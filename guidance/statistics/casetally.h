#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QUuid>
#include <QVector>

#include <array>

#include "publicobjects.h"

// The figures of a sent case's statistics, computed from what the students submitted. Kept free
// of windows and of the data layer, so that every figure can be checked against a table worked
// out by hand and tallied for a whole class in a few milliseconds.
namespace CaseTally {

// One answer as a submission stores it. subIndex is -1 for a question without parts.
struct StudentAnswer
{
    QUuid questionGuid;
    int subIndex = -1;
    int mask = 0;       // chosen options, bit 0 = A
    QString text;       // the written answer
    int result = 0;     // 1 marked correct, 4 compare with the reference, other values wrong
};

// A played stretch of the case, in milliseconds from its start.
struct Stretch
{
    qint64 startMs = 0;
    qint64 endMs = 0;
};

struct StudentRecord
{
    QString number;
    QString name;
    qint32 userId = 0;
    qint64 secondsViewed = 0;
    qint64 secondsSpent = 0;
    QDateTime finishTime; // valid once the student finished viewing
    QVector<StudentAnswer> answers; // in the order they were given
    QVector<Stretch> stretches;
};

// "%1:%2:%3": hours as they come, minutes and seconds on two digits. Negative is 0.
QString formatDuration(qint64 seconds);

// Seconds viewed in per cent of the case's duration, rounded down; a student who viewed at least a
// second never shows 0. 0 when the case has no duration.
int viewRate(qint64 secondsViewed, qint64 durationSeconds);

struct Summary
{
    int students = 0;
    int finished = 0;
    int unfinished = 0;
    int fullyViewed = 0;
    int partlyViewed = 0;
    int notViewed = 0;
};
Summary summarize(const QVector<StudentRecord> &students, qint64 durationSeconds);

// The student rows of the viewing and summary tabs.
QJsonArray studentRows(const QVector<StudentRecord> &students, qint64 durationSeconds);

// Written answers match when their pieces (split on the answer format's separators) are equal
// without regard to letter case.
bool answerTextMatches(const QString &answer, const QString &reference);

constexpr int kOptionCount = 9;

// One row per question, and one per part of a composite question.
struct QuestionRow
{
    int index = 0;
    QString label;
    QString name;
    int type = 0;
    int correctMask = 0;
    QString correctText;
    QUuid guid;
    int subIndex = -1;
    int answered = 0;
    int correct = 0;
    int wrong = 0;
    std::array<quint16, kOptionCount> options{};
};

// The rows of the questions in the order given; parts are labelled "<n>-<m>".
QVector<QuestionRow> questionRows(const ExerciseContentDetailsList &questions);
// The question (0-based, a composite question with its parts counted once) that a row belongs
// to; -1 for a row that is not there.
int questionOfRow(const QVector<QuestionRow> &rows, int row);

// How one answer is judged: answered at all, and if so right or wrong (neither for questions that
// are not marked, such as subjective ones).
enum class Verdict { NotAnswered, Unmarked, Correct, Wrong };
Verdict judge(const QuestionRow &row, const StudentAnswer &answer);

// Adds every answer of every student to its row; answers to questions not in the rows are skipped.
void tally(QVector<QuestionRow> &rows, const QVector<StudentRecord> &students);

// The question rows as the questions tab takes them.
QJsonArray questionRowsJson(const QVector<QuestionRow> &rows, int studentCount);

// The type of a question as the results name it ("单选题", ...); "" for a type the bank lacks.
QString typeName(int type);
// Chosen options as text: letters for choices, "对"/"错" for a judgement.
QString optionsText(int type, int mask);

// A student's own results, one row per question row: "num", "name", "questiontype",
// "correctanswer", "useranswer" ("未作答" when there is none) and "answerstate".
QJsonArray ownResultRows(const QVector<QuestionRow> &rows, const QVector<StudentAnswer> &answers);

// Item analysis of one marked question, on each student's first answer, over the students who
// submitted: facility = mean mark / full mark, discrimination = 100 · Cov(x, Y) / √(Var x · Var Y)
// with Y the mark on the rest of the case and variances over n − 1.
struct ItemAnalysis
{
    int n = 0;
    double facilityPercent = 0;
    double discriminationPercent = 0;
    bool hasDiscrimination = false; // false when either variance is 0
    bool tooFewAnswers = true;      // fewer than five: shown greyed
    bool flagged = false;           // worth a look: poor discrimination or facility off the range
};
constexpr int kItemAnalysisMinimum = 5;

// One analysis per row, in the rows' order; rows that are not marked (types 0 and 4) get n = 0.
QVector<ItemAnalysis> itemAnalysis(const QVector<QuestionRow> &rows,
                                   const QVector<StudentRecord> &students);

// How many students watched each second of the case (each student counted once per second,
// however often he replayed it). Stretches past the end are cut at durationSeconds.
QVector<int> watchStrip(const QVector<StudentRecord> &students, qint64 durationSeconds);

} // namespace CaseTally

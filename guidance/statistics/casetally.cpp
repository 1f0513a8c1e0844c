/*
 * Turns the bank's questions and the students' submissions into statistics. questionRows flattens
 * the questions into rows, one per question and one per composite part. tally and itemAnalysis
 * find each answer's row by guid and sub-index through RowIndex and let judge rule on it. The JSON
 * builders then shape rows and students for the tabs. Rows must come from questionRows, because
 * parts are looked up under their composite question's guid. watchStrip, summarize and the
 * duration helpers use the students alone.
 */
#include "statistics/casetally.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace CaseTally {

namespace {

// Question types as the bank numbers them.
constexpr int kTypeUnknown = 0;
constexpr int kTypeSingle = 1;
constexpr int kTypeMultiple = 2;
constexpr int kTypeJudge = 3;
constexpr int kTypeSubjective = 4;
constexpr int kTypeIndefinite = 5;
constexpr int kTypeComposite = 6;
constexpr int kTypeBlank = 7;

// Stored result codes: 1 means marked right and 4 means compare with the reference here. judge
// treats any other code as wrong.
constexpr int kResultCorrect = 1;
constexpr int kResultCompare = 4;

// These are the rows itemAnalysis scores. Unknown, subjective and composite rows are left out,
// while blank rows and each composite part are in.
bool isMarked(int type)
{
    return type != kTypeUnknown && type != kTypeSubjective && type != kTypeComposite;
}

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Splits on any of the answer format's three separators, so the flag, the blanks and the marks all
// become separate pieces.
QStringList answerPieces(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("@!\\$!@|@!\\|!@|@!:!@"));
    return text.split(separators);
}

// Parts are filed under their composite question's guid, so one key holds the composite row
// (sub-index -1) and all its parts. find scans those rows for the sub-index, and -1 means the
// answer has no row.
struct RowIndex
{
    QHash<QUuid, QVector<int>> byGuid; // guid -> row numbers, in sub-question order

    explicit RowIndex(const QVector<QuestionRow> &rows)
    {
        for (int i = 0; i < rows.size(); ++i)
            byGuid[rows[i].guid].append(i);
    }
    int find(const QVector<QuestionRow> &rows, const QUuid &guid, int subIndex) const
    {
        const auto it = byGuid.constFind(guid);
        if (it == byGuid.constEnd())
            return -1;
        for (int row : *it) {
            if (rows[row].subIndex == subIndex)
                return row;
        }
        return -1;
    }
};

QString countOrDash(bool shown, int value)
{
    return shown ? QString::number(value) : QStringLiteral("-");
}

// Rounds down, e.g. 2 of 3 gives "66%". Callers must pass whole above 0 whenever shown is true.
QString rateOrDash(bool shown, int part, int whole)
{
    return shown ? QString::number(part * 100 / whole) + QLatin1Char('%') : QStringLiteral("-");
}

} // namespace

// Hours are not wrapped: 3725 gives "1:02:05" and 90000 gives "25:00:00".
QString formatDuration(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
}

int viewRate(qint64 secondsViewed, qint64 durationSeconds)
{
    if (durationSeconds <= 0 || secondsViewed <= 0)
        return 0;
    // A submission may report more than the case holds (a replayed stretch counted twice).
    const qint64 rate = std::min<qint64>(secondsViewed, durationSeconds) * 100 / durationSeconds;
    // The clamp caps the rate at 100, and a rate that rounds down to 0 becomes 1. So 30 of 7200
    // seconds gives 1, and 8000 of 7200 gives 100.
    return rate == 0 ? 1 : int(rate);
}

// Finished means finishTime is valid. Of those, only a secondsViewed exactly equal to the duration
// counts as fully viewed, so both less and more count as partly viewed.
Summary summarize(const QVector<StudentRecord> &students, qint64 durationSeconds)
{
    Summary summary;
    summary.students = students.size();
    for (const StudentRecord &student : students) {
        if (!student.finishTime.isValid()) {
            ++summary.notViewed;
            continue;
        }
        ++summary.finished;
        if (student.secondsViewed == durationSeconds)
            ++summary.fullyViewed;
        else
            ++summary.partlyViewed;
    }
    summary.unfinished = summary.students - summary.finished;
    return summary;
}

// overtime stays empty until the student has finished.
QJsonArray studentRows(const QVector<StudentRecord> &students, qint64 durationSeconds)
{
    QJsonArray rows;
    for (const StudentRecord &student : students) {
        QJsonObject row;
        row.insert(QStringLiteral("userindex"), student.number);
        row.insert(QStringLiteral("username"), student.name);
        row.insert(QStringLiteral("userid"), student.userId);
        row.insert(QStringLiteral("viewtimestr"), formatDuration(student.secondsViewed));
        row.insert(QStringLiteral("alltimestr"), formatDuration(durationSeconds));
        row.insert(QStringLiteral("costtimestr"), formatDuration(student.secondsSpent));
        row.insert(QStringLiteral("overtime"),
                   student.finishTime.isValid()
                       ? student.finishTime.toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                       : QString());
        row.insert(QStringLiteral("viewrate"), viewRate(student.secondsViewed, durationSeconds));
        rows.append(row);
    }
    return rows;
}

// The piece counts must agree, so "abc@!|!@Def" matches "ABC@!|!@dEF" but not "abc".
bool answerTextMatches(const QString &answer, const QString &reference)
{
    const QStringList given = answerPieces(answer);
    const QStringList expected = answerPieces(reference);
    if (given.size() != expected.size())
        return false;
    for (int i = 0; i < given.size(); ++i) {
        if (given[i].compare(expected[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// A null question uses up no number, but a null part keeps its place. For a plain question
// followed by a composite with two parts, the labels are "1", "2", "2-1", "2-2" with sub-indices
// -1, -1, 0, 1. index always equals the row's position.
QVector<QuestionRow> questionRows(const ExerciseContentDetailsList &questions)
{
    QVector<QuestionRow> rows;
    int number = 0;
    auto rowOf = [&rows](const ExerciseContentDetails &question, const QString &label, int sub) {
        QuestionRow row;
        row.index = rows.size();
        row.label = label;
        row.name = question.name;
        row.type = question.type;
        row.correctMask = question.answerMask;
        row.correctText = question.answer;
        row.guid = question.guid;
        row.subIndex = sub;
        rows.append(row);
    };
    for (const ExerciseContentDetailsPtr &question : questions) {
        if (!question)
            continue;
        ++number;
        rowOf(*question, QString::number(number), -1);
        if (question->type != kTypeComposite)
            continue;
        for (int part = 0; part < question->subQuestions.size(); ++part) {
            const ExerciseContentDetailsPtr &sub = question->subQuestions[part];
            if (!sub)
                continue;
            rowOf(*sub, QStringLiteral("%1-%2").arg(number).arg(part + 1), part);
            // Answers to a part are filed under the composite question's guid.
            rows.last().guid = question->guid;
        }
    }
    return rows;
}

// Counts the top-level rows (sub-index -1) up to and including row. In the questionRows example,
// row 3 ("2-2") gives 1.
int questionOfRow(const QVector<QuestionRow> &rows, int row)
{
    if (row < 0 || row >= rows.size())
        return -1;
    int question = -1;
    for (int i = 0; i <= row; ++i) {
        if (rows[i].subIndex < 0)
            ++question;
    }
    return question;
}

// Subjective rows are never right or wrong, and blank rows go by their text. Every other type,
// composite and unknown included, goes by the mask, so mask 0 counts as not answered even when
// text was given.
Verdict judge(const QuestionRow &row, const StudentAnswer &answer)
{
    if (row.type == kTypeSubjective)
        return answer.text.isEmpty() ? Verdict::NotAnswered : Verdict::Unmarked;
    if (row.type == kTypeBlank) {
        if (answer.text.isEmpty())
            return Verdict::NotAnswered;
        if (answer.result == kResultCorrect)
            return Verdict::Correct;
        if (answer.result == kResultCompare)
            return answerTextMatches(answer.text, row.correctText) ? Verdict::Correct
                                                                   : Verdict::Wrong;
        return Verdict::Wrong;
    }
    if (answer.mask == 0)
        return Verdict::NotAnswered;
    if (answer.result == kResultCorrect)
        return Verdict::Correct;
    // The whole mask must match, so a multiple choice missing one option is wrong. Composite and
    // unknown rows cannot be compared and count as wrong.
    if (answer.result == kResultCompare) {
        const bool comparable = row.type == kTypeSingle || row.type == kTypeMultiple
                                || row.type == kTypeJudge || row.type == kTypeIndefinite;
        return comparable && answer.mask == row.correctMask ? Verdict::Correct : Verdict::Wrong;
    }
    return Verdict::Wrong;
}

// Every answer counts, so a row answered twice by one student adds 2 to answered. Unmarked answers
// raise answered but neither correct nor wrong.
void tally(QVector<QuestionRow> &rows, const QVector<StudentRecord> &students)
{
    const RowIndex index(rows);
    for (const StudentRecord &student : students) {
        for (const StudentAnswer &answer : student.answers) {
            const int at = index.find(rows, answer.questionGuid, answer.subIndex);
            if (at < 0)
                continue;
            QuestionRow &row = rows[at];
            const Verdict verdict = judge(row, answer);
            if (verdict == Verdict::NotAnswered)
                continue;
            ++row.answered;
            if (verdict == Verdict::Correct)
                ++row.correct;
            else if (verdict == Verdict::Wrong)
                ++row.wrong;
            if (row.type == kTypeSubjective || row.type == kTypeBlank)
                continue;
            // Only the nine options a question can have are counted; higher bits are noise.
            for (int bit = 0; bit < kOptionCount; ++bit) {
                if (answer.mask & (1 << bit))
                    ++row.options[size_t(bit)];
            }
        }
    }
}

// Counts and rates become "-" for unknown and subjective rows and for rows no one answered, which
// also keeps rateOrDash from dividing by zero. Option columns are empty for subjective and blank
// rows and for options nobody chose.
QJsonArray questionRowsJson(const QVector<QuestionRow> &rows, int studentCount)
{
    QJsonArray out;
    for (const QuestionRow &row : rows) {
        const bool figures = row.type != kTypeUnknown && row.type != kTypeSubjective
                             && row.answered > 0;
        QJsonObject item;
        item.insert(QStringLiteral("numindex"), row.index);
        item.insert(QStringLiteral("num"), row.label);
        item.insert(QStringLiteral("name"), row.name);
        item.insert(QStringLiteral("answercount"), row.answered);
        item.insert(QStringLiteral("correctanswer"), row.correctMask);
        item.insert(QStringLiteral("studentcount"), studentCount);
        item.insert(QStringLiteral("correctcount"), countOrDash(figures, row.correct));
        item.insert(QStringLiteral("correctrate"), rateOrDash(figures, row.correct, row.answered));
        item.insert(QStringLiteral("wrongcount"), countOrDash(figures, row.wrong));
        item.insert(QStringLiteral("wrongrate"), rateOrDash(figures, row.wrong, row.answered));
        const bool counted = row.type != kTypeSubjective && row.type != kTypeBlank;
        for (int option = 0; option < kOptionCount; ++option) {
            const quint16 count = row.options[size_t(option)];
            item.insert(QStringLiteral("answer%1").arg(option),
                        counted && count > 0 ? QString::number(count) : QString());
        }
        out.append(item);
    }
    return out;
}

QString typeName(int type)
{
    switch (type) {
    case kTypeSingle:
        return QStringLiteral("单选题");
    case kTypeMultiple:
        return QStringLiteral("多选题");
    case kTypeJudge:
        return QStringLiteral("判断题");
    case kTypeSubjective:
        return QStringLiteral("主观题");
    case kTypeIndefinite:
        return QStringLiteral("不定项选择题");
    case kTypeComposite:
        return QStringLiteral("复合题");
    case kTypeBlank:
        return QStringLiteral("填空题");
    default:
        return QString();
    }
}

// Judgement masks other than 1 and 2, and every other type, fall through to letters in bit order:
// mask 5 gives "AC" and mask 0 gives "".
QString optionsText(int type, int mask)
{
    if (type == kTypeJudge) {
        // A judgement stores "true" as bit 0 and "false" as bit 1.
        if (mask == 1)
            return QStringLiteral("对");
        if (mask == 2)
            return QStringLiteral("错");
    }
    QString letters;
    for (int bit = 0; bit < kOptionCount; ++bit) {
        if (mask & (1 << bit))
            letters += QChar(u'A' + bit);
    }
    return letters;
}

// Each row takes the first answer with its guid and sub-index. Blank rows compare text without
// regard to case, whatever the stored result code. Other rows are right only when the whole mask
// equals correctMask, and a mask of 0 with text shows that text.
QJsonArray ownResultRows(const QVector<QuestionRow> &rows, const QVector<StudentAnswer> &answers)
{
    QJsonArray out;
    for (const QuestionRow &row : rows) {
        QJsonObject item;
        item.insert(QStringLiteral("num"), row.label);
        item.insert(QStringLiteral("name"), row.name);
        item.insert(QStringLiteral("questiontype"), typeName(row.type));
        const bool written = row.type == kTypeBlank;
        item.insert(QStringLiteral("correctanswer"),
                    written ? row.correctText : optionsText(row.type, row.correctMask));
        const StudentAnswer *mine = nullptr;
        for (const StudentAnswer &answer : answers) {
            if (answer.questionGuid == row.guid && answer.subIndex == row.subIndex) {
                mine = &answer;
                break;
            }
        }
        if (!mine || (written ? mine->text.isEmpty() : (mine->mask == 0 && mine->text.isEmpty()))) {
            item.insert(QStringLiteral("useranswer"), QStringLiteral("未作答"));
            item.insert(QStringLiteral("answerstate"), false);
        } else if (written) {
            item.insert(QStringLiteral("useranswer"), mine->text);
            item.insert(QStringLiteral("answerstate"), answerTextMatches(mine->text, row.correctText));
        } else {
            item.insert(QStringLiteral("useranswer"),
                        mine->mask ? optionsText(row.type, mine->mask) : mine->text);
            item.insert(QStringLiteral("answerstate"), mine->mask == row.correctMask);
        }
        out.append(item);
    }
    return out;
}

// For each finished student, each row gets the mark of the first answer that judge does not call
// not answered, or 0 when there is none; totals add marked rows only. For a marked row, x is its
// mark and Y the total minus x. Facility is the mean of x in per cent, and discrimination is the
// correlation of x and Y.
QVector<ItemAnalysis> itemAnalysis(const QVector<QuestionRow> &rows,
                                   const QVector<StudentRecord> &students)
{
    QVector<ItemAnalysis> result(rows.size());
    const RowIndex index(rows);

    // Marks per submitting student and marked row: 1 for a right first answer, 0 otherwise.
    QVector<int> markedRows;
    for (int i = 0; i < rows.size(); ++i) {
        if (isMarked(rows[i].type))
            markedRows.append(i);
    }
    QVector<QVector<int>> marks; // [student][row]
    for (const StudentRecord &student : students) {
        if (!student.finishTime.isValid())
            continue;
        QVector<int> mine(rows.size(), 0);
        QVector<bool> seen(rows.size(), false);
        for (const StudentAnswer &answer : student.answers) {
            const int at = index.find(rows, answer.questionGuid, answer.subIndex);
            // seen is set only after a real answer, so an entry judged not answered still lets a
            // later answer to the same row count.
            if (at < 0 || seen[at])
                continue;
            const Verdict verdict = judge(rows[at], answer);
            if (verdict == Verdict::NotAnswered)
                continue;
            seen[at] = true;
            mine[at] = verdict == Verdict::Correct ? 1 : 0;
        }
        marks.append(mine);
    }

    const int n = marks.size();
    QVector<int> totals(n, 0);
    for (int s = 0; s < n; ++s) {
        for (int row : markedRows)
            totals[s] += marks[s][row];
    }
    for (int row : markedRows) {
        ItemAnalysis &item = result[row];
        item.n = n;
        item.tooFewAnswers = n < kItemAnalysisMinimum;
        if (n == 0)
            continue;
        double meanX = 0, meanY = 0;
        for (int s = 0; s < n; ++s) {
            meanX += marks[s][row];
            meanY += totals[s] - marks[s][row];
        }
        meanX /= n;
        meanY /= n;
        item.facilityPercent = 100.0 * meanX;
        // Marks 1, 1, 1, 0, 0 give facility 60%. If all marks, or all rest totals, are equal, a
        // variance is 0 and no discrimination is given.
        if (n > 1) {
            double cov = 0, varX = 0, varY = 0;
            for (int s = 0; s < n; ++s) {
                const double dx = marks[s][row] - meanX;
                const double dy = (totals[s] - marks[s][row]) - meanY;
                cov += dx * dy;
                varX += dx * dx;
                varY += dy * dy;
            }
            if (varX > 0 && varY > 0) {
                item.hasDiscrimination = true;
                // The n − 1 of covariance and variances cancel out.
                item.discriminationPercent = 100.0 * cov / std::sqrt(varX * varY);
            }
        }
        // A row without discrimination is judged on facility alone, and no row is flagged with
        // fewer than kItemAnalysisMinimum students.
        const bool facilityOff = item.facilityPercent < 35.0 || item.facilityPercent > 64.0;
        const bool weak = item.hasDiscrimination && item.discriminationPercent < 15.0;
        item.flagged = !item.tooFewAnswers && (facilityOff || weak);
    }
    return result;
}

// Uses a difference array: each student's merged spans add 1 at their start second and take 1 off
// at their end, and the running sum gives each second's count. delta has one extra slot so that an
// end at durationSeconds has a place.
QVector<int> watchStrip(const QVector<StudentRecord> &students, qint64 durationSeconds)
{
    if (durationSeconds <= 0)
        return {};
    // Far beyond any lesson: a corrupt duration must not allocate the machine away.
    durationSeconds = std::min<qint64>(durationSeconds, 24 * 3600);
    QVector<int> delta(int(durationSeconds) + 1, 0);
    for (const StudentRecord &student : students) {
        QVector<QPair<qint64, qint64>> seconds;
        for (const Stretch &stretch : student.stretches) {
            // Start rounds down and end rounds up, clipped to 0 and the duration: 1500–3200 ms
            // becomes [1, 4), which covers seconds 1 to 3.
            const qint64 first = std::max<qint64>(0, stretch.startMs / 1000);
            const qint64 last =
                std::min<qint64>(durationSeconds, (std::max<qint64>(0, stretch.endMs) + 999) / 1000);
            if (last > first)
                seconds.append({first, last});
        }
        std::sort(seconds.begin(), seconds.end());
        qint64 open = -1, close = -1;
        auto flush = [&] {
            if (open >= 0) {
                ++delta[int(open)];
                --delta[int(close)];
            }
        };
        for (const auto &span : seconds) {
            // Overlapping or touching spans merge, so [0, 3) and [2, 4) become [0, 4), and a
            // replay counts the student only once per second.
            if (open >= 0 && span.first <= close) {
                close = std::max(close, span.second);
                continue;
            }
            flush();
            open = span.first;
            close = span.second;
        }
        flush();
    }
    QVector<int> strip(int(durationSeconds), 0);
    int running = 0;
    for (int second = 0; second < strip.size(); ++second) {
        running += delta[second];
        strip[second] = running;
    }
    return strip;
}

} // namespace CaseTally

/*
 * Holds the pure rules behind the question view: how questions are weighed and cut into pages, how
 * the page's event text is split and read, and how stored answers are turned into marked or
 * display text. No function keeps state, so each can be called in any order.
 */
#include "questionrules.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcQuestionRules, "guidance.renderer")

namespace QuestionRules {

namespace {
constexpr int kComposite = 6;
constexpr int kSubjective = 4;
constexpr int kJudgement = 3;
const QString kMarked = QStringLiteral("@!:!@");
const QString kPart = QStringLiteral("@!$!@");
const QString kBlank = QStringLiteral("@!|!@");
} // namespace

// A composite question weighs one plus its parts, so three parts give 4. A negative part count
// gives 1, as does any other type.
int weightOf(int type, int partCount)
{
    return type == kComposite ? 1 + qMax(0, partCount) : 1;
}

// Weights below 1 count as 1. A page closes once the next weight would pass kPageWeight. With a
// limit of 10, weights 4,5,3 give pages {0,2} and {2,1}. A single weight above the limit still
// gets a page of its own.
QVector<PageRange> pagesOf(const QVector<int> &weights)
{
    QVector<PageRange> pages;
    int running = 0;
    for (int i = 0; i < weights.size(); ++i) {
        const int weight = qMax(1, weights.at(i));
        if (pages.isEmpty() || running + weight > kPageWeight) {
            pages.append({i, 1});
            running = weight;
        } else {
            ++pages.last().count;
            running += weight;
        }
    }
    return pages;
}

// Pages are numbered from 1, so index 2 in {0,2},{2,1} gives 2. An index outside every page gives
// 0.
int pageOfQuestion(const QVector<PageRange> &pages, int index)
{
    for (int p = 0; p < pages.size(); ++p) {
        if (index >= pages.at(p).first && index < pages.at(p).first + pages.at(p).count)
            return p + 1;
    }
    return 0;
}

QVector<QJsonObject> splitEvents(const QString &text)
{
    QVector<QJsonObject> events;
    if (text.isEmpty())
        return events;
    // Pieces that are not JSON objects or lack a string "msg" are dropped with a warning. Empty
    // text gives no events.
    for (const QString &piece : text.split(QLatin1String(kEventSeparator))) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(piece.toUtf8(), &error);
        const QJsonObject event = document.object();
        if (error.error != QJsonParseError::NoError || !document.isObject()
            || !event.value(QStringLiteral("msg")).isString()) {
            qCWarning(lcQuestionRules) << "a page event was skipped:" << piece.left(200);
            continue;
        }
        events.append(event);
    }
    return events;
}

// Takes numbers or numeric strings: "3" and 3.0 give 3. Fractions, NaN, infinity and values
// outside int fail and leave *value unchanged.
bool intField(const QJsonObject &event, const char *key, int *value)
{
    const QJsonValue field = event.value(QLatin1String(key));
    double number = 0;
    if (field.isDouble()) {
        number = field.toDouble();
    } else if (field.isString()) {
        bool ok = false;
        number = field.toString().toDouble(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    if (!std::isfinite(number) || number != std::floor(number)
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *value = int(number);
    return true;
}

// ["A","C"] is stored as "A,C". The two judgement words alone map to "1" and "0".
QString storedOption(const QStringList &values)
{
    const QString joined = values.join(QLatin1Char(','));
    if (joined == QStringLiteral("对"))
        return QStringLiteral("1");
    if (joined == QStringLiteral("错"))
        return QStringLiteral("0");
    return joined;
}

// An answer that already holds kMarked is returned as is. A reference with a prefix of 0 before
// kPart compares case-insensitively. A blank-count mismatch gives an empty string. Otherwise each
// blank gets kMarked plus 1 or 0, and allCorrect forces 1.
QString answerResultText(const QString &answer, const QString &reference, bool allCorrect)
{
    if (answer.contains(kMarked))
        return answer;
    const QStringList parts = reference.split(kPart);
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    QStringList expected;
    if (parts.size() > 1) {
        bool ok = false;
        if (parts.first().trimmed().toInt(&ok) == 0 && ok)
            sensitivity = Qt::CaseInsensitive;
        expected = parts.at(1).split(kBlank);
    } else {
        expected = reference.split(kBlank);
    }
    const QStringList given = answer.split(kBlank);
    if (given.size() != expected.size())
        return QString();
    QStringList marked;
    for (int i = 0; i < given.size(); ++i) {
        const bool right = given.at(i).compare(expected.at(i), sensitivity) == 0;
        marked.append(given.at(i) + kMarked
                      + (right || allCorrect ? QStringLiteral("1") : QStringLiteral("0")));
    }
    return marked.join(kBlank);
}

// Bits map to letters from A, so mask 5 gives "AC". Only the lowest 26 bits count.
QString answerMaskText(int type, int mask, const QStringList &options)
{
    if (type == kSubjective)
        return QString();
    if (mask == 0)
        return QStringLiteral("未作答");
    if (type == kJudgement) {
        const QString first = options.value(0, QStringLiteral("对"));
        const QString second = options.value(1, QStringLiteral("错"));
        return mask == 1 ? first : second;
    }
    QString letters;
    for (int i = 0; i < 26; ++i) {
        if (mask & (1 << i))
            letters.append(QChar('A' + i));
    }
    return letters;
}

// State 1 gives 1, state 3 gives 2, and every other state gives 3.
int answerResultFlag(int state)
{
    switch (state) {
    case 1:
        return 1;
    case 3:
        return 2;
    default:
        return 3;
    }
}

} // namespace QuestionRules

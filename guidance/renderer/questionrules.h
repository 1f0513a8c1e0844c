#pragma once

// The question view's rules that need no window: paging by weight, the page's event texts, the
// option answer as stored, and the texts that show a stored answer.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace QuestionRules {

// Events of one page text are joined by this; so are the boards of an "ischanged" reply.
constexpr char kEventSeparator[] = "!@##@!";

struct PageRange
{
    int first = 0; // index of the page's first question
    int count = 0;
    bool operator==(const PageRange &other) const
    {
        return first == other.first && count == other.count;
    }
};

// A plain question weighs 1, a composite one 1 + its parts. A page holds at most 3 weight units,
// except one question heavier than that, which gets a page to itself.
constexpr int kPageWeight = 3;
int weightOf(int type, int partCount);
QVector<PageRange> pagesOf(const QVector<int> &weights);
// The 1-based page that holds the question at index, 0 when none does.
int pageOfQuestion(const QVector<PageRange> &pages, int index);

// The page's text split into its events, in order. A piece that is not a JSON object or has no
// "msg" text is left out (and logged), so one bad event never stops the others.
QVector<QJsonObject> splitEvents(const QString &text);
// An integer field of an event: false when it is missing or not an integer an int can hold
// (a huge or fractional number is not a question number).
bool intField(const QJsonObject &event, const char *key, int *value);

// The option answer as stored: the values joined with ","; "对" is "1" and "错" is "0".
QString storedOption(const QStringList &values);

// The student's blanks marked right or wrong against the reference
// ("<0: ignore case>@!$!@<blank>@!|!@<blank>..."): "<blank>@!:!@<1 or 0>" joined with "@!|!@".
// An answer that is already marked is returned as it is; "" when the blank counts differ.
// allCorrect marks every blank right.
QString answerResultText(const QString &answer, const QString &reference, bool allCorrect = false);

// A stored answer mask as the page shows it: the option letters for choices, the judgement's
// text, "" for a subjective question, "未作答" for nothing answered.
QString answerMaskText(int type, int mask, const QStringList &options);

// The page's result flag of a stored answer state: right 1, wrong 2, anything else 3.
int answerResultFlag(int state);

} // namespace QuestionRules

/*
 * Reads the school's question bank and book list and renders questions as HTML for the chooser and
 * preview windows. Finding questions takes two steps: questions() fetches from the server the ids
 * of top-level questions that match the filters, then questionsById loads the full items through
 * SchoolDirectory.
 */
#include "schoolbank.h"

#include "datastore.h"
#include "schooldirectory.h"

#include <QSqlQuery>
#include <QVariant>

namespace SchoolBank {

namespace {
// SQLite compares a null text as NULL, never equal to ''.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

QuestionItemList questions(const QString &grade, const QString &subject)
{
    const QString gradeCode = notNull(grade);
    const QString subjectCode = notNull(subject);
    QVector<QUuid> ids;
    // Through the one way to the school: a stalled server times out and a dropped connection is
    // opened again, instead of the teacher's window waiting on it.
    DataStore::withServer([&](QSqlDatabase &db) {
        // Cleared at each run of the lambda, so a repeated attempt does not append the rows a
        // second time.
        ids.clear();
        QSqlQuery query(db);
        // Each code is bound twice, and an empty code makes "? = ''" true for every row: grade ""
        // with subject code S gives S's questions for all grades. Sub-questions are excluded here
        // and appear only inside their parent. Ordering by guid after sort keeps the order stable
        // when sort values tie.
        query.prepare(QStringLiteral(
            "SELECT guid FROM questions WHERE parent_guid IS NULL AND (? = '' OR grade_code = ?) "
            "AND (? = '' OR subject_code = ?) ORDER BY sort, guid"));
        query.addBindValue(gradeCode);
        query.addBindValue(gradeCode);
        query.addBindValue(subjectCode);
        query.addBindValue(subjectCode);
        if (!execPrepared(query))
            return false;
        while (query.next())
            ids.append(QUuid(query.value(0).toString()));
        return true;
    });
    // A failed query leaves ids empty, which gives an empty list.
    return questionsById(ids);
}

QuestionItemList questionsById(const QVector<QUuid> &ids)
{
    QuestionItemList list;
    if (!ids.isEmpty())
        SchoolDirectory::questions(ids, list);
    return list;
}

BookResourceInfos books()
{
    BookResourceInfos list;
    SchoolDirectory::books(notNull(QString()), notNull(QString()), list);
    return list;
}

bool book(const QUuid &guid, BookResourceInfo *out)
{
    // A linear search over the full book list, which is read again on each call; out is written
    // only on a match.
    for (const BookResourceInfo &info : books()) {
        if (info.guid == guid) {
            *out = info;
            return true;
        }
    }
    return false;
}

QString typeName(int type)
{
    switch (type) {
    case QuestionType::SingleChoice:
        return QStringLiteral("单选题");
    case QuestionType::MultipleChoice:
        return QStringLiteral("多选题");
    case QuestionType::Judgement:
        return QStringLiteral("判断题");
    case QuestionType::Subjective:
        return QStringLiteral("主观题");
    case QuestionType::IndefiniteChoice:
        return QStringLiteral("不定项选择题");
    case QuestionType::Composite:
        return QStringLiteral("综合题");
    case QuestionType::FillBlank:
        return QStringLiteral("填空题");
    default:
        // Unknown types get a generic label rather than an empty one.
        return QStringLiteral("题目");
    }
}

namespace {

QString answerText(const QuestionItem &question)
{
    if (question.type == QuestionType::FillBlank) {
        // "<case flag>@!$!@<blank 1>@!|!@<blank 2>…"
        QString blanks = question.answer;
        // The text before the part separator is dropped and the blanks are joined with a
        // full-width semicolon, so "x@!$!@a@!|!@b" gives "a；b". Without a separator, the whole
        // answer is split.
        const int start = blanks.indexOf(QLatin1String(kAnswerPartSeparator));
        if (start >= 0)
            blanks = blanks.mid(start + int(qstrlen(kAnswerPartSeparator)));
        return blanks.split(QLatin1String(kAnswerBlankSeparator)).join(QStringLiteral("；"));
    }
    if (question.type == QuestionType::Judgement)
        return question.answerMask & 1 ? QStringLiteral("正确") : QStringLiteral("错误");
    return question.answer.toHtmlEscaped();
}

} // namespace

QString questionHtml(const QuestionItem &question, int number)
{
    QString html = QStringLiteral("<div style='margin-bottom:18px'><p><b>%1. [%2] %3</b></p>")
                       .arg(number)
                       .arg(typeName(question.type), question.name.toHtmlEscaped());
    html += QStringLiteral("<div>%1</div>").arg(question.content);
    // Judgement questions list no options. Letters start at A, so the third option is labelled C.
    if (question.type != QuestionType::Judgement) {
        for (int i = 0; i < question.options.size(); ++i)
            html += QStringLiteral("<p style='margin-left:16px'>%1. %2</p>")
                        .arg(QChar('A' + i))
                        .arg(question.options.at(i).toHtmlEscaped());
    }
    // Sub-questions recurse with their own numbering from 1, indented one level deeper. A null
    // sub-question is skipped but still uses up its number.
    for (int i = 0; i < question.subQuestions.size(); ++i) {
        if (question.subQuestions.at(i))
            html += QStringLiteral("<div style='margin-left:20px'>%1</div>")
                        .arg(questionHtml(*question.subQuestions.at(i), i + 1));
    }
    // A judgement question always gets an answer line, because its answer lives in the mask; other
    // types get one only when answer text exists.
    if (!question.answer.isEmpty() || question.type == QuestionType::Judgement)
        html +=
            QStringLiteral("<p style='color:#2f80ed'>参考答案：%1</p>").arg(answerText(question));
    if (!question.analysis.isEmpty())
        html += QStringLiteral("<p style='color:#56657a'>解析：%1</p>").arg(question.analysis);
    return html + QStringLiteral("</div>");
}

} // namespace SchoolBank

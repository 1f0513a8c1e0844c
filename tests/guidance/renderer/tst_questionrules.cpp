/*
 * Table-driven checks of the QuestionRules functions: packing question weights into page ranges
 * and finding a question's page, splitting event text into JSON objects, reading integer fields,
 * and turning stored values, blank answers and answer masks into text. Each _data slot adds rows
 * of inputs with the expected output, and its paired slot fetches one row at a time, calls the
 * function and compares. Composite questions enter the paging rows only through weightOf, so the
 * expected packing depends on the weights that function returns. The slots share no state and can
 * run in any order.
 */
#include "renderer/questionrules.h"

#include <QJsonArray>
#include <QtTest>

using namespace QuestionRules;

// Registers QVector<PageRange> with the meta-type system so QTest::addColumn and QFETCH can carry
// it as a data column.
Q_DECLARE_METATYPE(QVector<PageRange>)

// Paging by weight, the page's event texts, the stored option and the answer texts.
class TestQuestionRules : public QObject
{
    Q_OBJECT

private slots:
    void paging_data();
    void paging();
    void questionPage();
    void events_data();
    void events();
    void integerFields_data();
    void integerFields();
    void storedOption_data();
    void storedOption();
    void answerResult_data();
    void answerResult();
    void maskText_data();
    void maskText();
};

void TestQuestionRules::paging_data()
{
    QTest::addColumn<QVector<int>>("weights");
    QTest::addColumn<QVector<PageRange>>("pages");
    // A composite with three parts, which the row names treat as weight 4. The rows expect a page
    // to take at most a weight of 3. For example, {1, composite3, 1, 1} gives one page for the
    // first plain question, one for the composite alone, and one for the last two.
    const int composite3 = weightOf(6, 3);
    QTest::newRow("three plain questions share a page")
        << QVector<int>{1, 1, 1} << QVector<PageRange>{{0, 3}};
    QTest::newRow("a fourth starts page two")
        << QVector<int>{1, 1, 1, 1} << QVector<PageRange>{{0, 3}, {3, 1}};
    QTest::newRow("a weight-4 composite first is alone")
        << QVector<int>{composite3, 1} << QVector<PageRange>{{0, 1}, {1, 1}};
    QTest::newRow("a composite that does not fit moves on")
        << QVector<int>{1, composite3, 1, 1} << QVector<PageRange>{{0, 1}, {1, 1}, {2, 2}};
    QTest::newRow("a composite with two parts fills a page")
        << QVector<int>{weightOf(6, 2), 1} << QVector<PageRange>{{0, 1}, {1, 1}};
    // The one-part composite and one plain question fill a page of three, so the third question
    // opens page two.
    QTest::newRow("a composite with one part and a plain one")
        << QVector<int>{weightOf(6, 1), 1, 1} << QVector<PageRange>{{0, 2}, {2, 1}};
    QTest::newRow("no questions") << QVector<int>{} << QVector<PageRange>{};
}

void TestQuestionRules::paging()
{
    QFETCH(QVector<int>, weights);
    QFETCH(QVector<PageRange>, pages);
    const QVector<PageRange> made = pagesOf(weights);
    // Sizes are compared first so the indexed loop below stays within made.
    QCOMPARE(made.size(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(made.at(i).first, pages.at(i).first);
        QCOMPARE(made.at(i).count, pages.at(i).count);
    }
}

void TestQuestionRules::questionPage()
{
    // These weights give the pages {0,3}, {3,1} and {4,1}. Page numbers are 1-based, and 0 answers
    // any index that no page holds, such as 5 or -1.
    const QVector<PageRange> pages = pagesOf({1, 1, 1, 1, weightOf(6, 3)});
    QCOMPARE(pageOfQuestion(pages, 0), 1);
    QCOMPARE(pageOfQuestion(pages, 2), 1);
    QCOMPARE(pageOfQuestion(pages, 3), 2);
    QCOMPARE(pageOfQuestion(pages, 4), 3);
    QCOMPARE(pageOfQuestion(pages, 5), 0);
    QCOMPARE(pageOfQuestion(pages, -1), 0);
}

void TestQuestionRules::events_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("one event") << "{\"msg\":\"ready\"}" << QStringList{"ready"};
    QTest::newRow("two events in order")
        << "{\"msg\":\"mouseclicked\"}!@##@!{\"msg\":\"buttonclicked\",\"buttonid\":8}"
        << QStringList{"mouseclicked", "buttonclicked"};
    // A piece that is not JSON is dropped, and the pieces after it are still read in order.
    QTest::newRow("not JSON between good ones")
        << "{\"msg\":\"ready\"}!@##@!<html>!@##@!{\"msg\":\"message\"}"
        << QStringList{"ready", "message"};
    // The slot appends the msg of every object returned. An empty expected list therefore means
    // splitEvents returns nothing for an object without a text msg, rather than an object with an
    // empty msg.
    QTest::newRow("no msg") << "{\"buttonid\":8}" << QStringList{};
    QTest::newRow("msg that is not text") << "{\"msg\":7}" << QStringList{};
    QTest::newRow("an array") << "[{\"msg\":\"ready\"}]" << QStringList{};
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("separators only") << "!@##@!!@##@!" << QStringList{};
}

void TestQuestionRules::events()
{
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    QStringList found;
    for (const QJsonObject &event : splitEvents(text))
        found.append(event.value(QStringLiteral("msg")).toString());
    QCOMPARE(found, messages);
}

void TestQuestionRules::integerFields_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "{\"htmlid\":3}" << true << 3;
    QTest::newRow("negative") << "{\"htmlid\":-1}" << true << -1;
    // A string holding digits is accepted and converted.
    QTest::newRow("number as text") << "{\"htmlid\":\"12\"}" << true << 12;
    QTest::newRow("huge") << "{\"htmlid\":1e308}" << false << 0;
    // 2147483648 is one past the largest 32-bit int, so it is rejected.
    QTest::newRow("just past int") << "{\"htmlid\":2147483648}" << false << 0;
    QTest::newRow("fraction") << "{\"htmlid\":2.5}" << false << 0;
    QTest::newRow("text") << "{\"htmlid\":\"two\"}" << false << 0;
    QTest::newRow("missing") << "{}" << false << 0;
    QTest::newRow("object") << "{\"htmlid\":{}}" << false << 0;
}

void TestQuestionRules::integerFields()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const QJsonObject event = QJsonDocument::fromJson(json.toUtf8()).object();
    int read = 0;
    QCOMPARE(intField(event, "htmlid", &read), valid);
    // read is checked only on success; what intField leaves in it on failure is not tested.
    if (valid)
        QCOMPARE(read, value);
}

void TestQuestionRules::storedOption_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("stored");
    QTest::newRow("true") << QStringList{"对"} << "1";
    QTest::newRow("false") << QStringList{"错"} << "0";
    QTest::newRow("one choice") << QStringList{"B"} << "B";
    QTest::newRow("several choices") << QStringList{"A", "C", "D"} << "A,C,D";
    // The true and false texts become 1 and 0 only when they are the sole value; mixed with
    // letters they are joined as they are.
    QTest::newRow("true among others is no judgement") << QStringList{"对", "A"} << "对,A";
    QTest::newRow("nothing") << QStringList{} << "";
}

void TestQuestionRules::storedOption()
{
    QFETCH(QStringList, values);
    QFETCH(QString, stored);
    QCOMPARE(QuestionRules::storedOption(values), stored);
}

void TestQuestionRules::answerResult_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("allCorrect");
    QTest::addColumn<QString>("result");
    // The reference holds a flag, the @!$!@ separator, then blanks split by @!|!@. Each answer
    // piece gets @!:!@ and 1 or 0. In the next row, -3 matches the first blank and gets 1, while
    // -5 differs from 5 and gets 0.
    QTest::newRow("both right") << "-3@!|!@5"
                                << "1@!$!@-3@!|!@5" << false << "-3@!:!@1@!|!@5@!:!@1";
    QTest::newRow("one wrong") << "-3@!|!@-5"
                               << "1@!$!@-3@!|!@5" << false << "-3@!:!@1@!|!@-5@!:!@0";
    // Flag 0 lets AM match am, while flag 1 in the next row keeps case and marks it 0.
    QTest::newRow("case ignored when allowed") << "AM"
                                               << "0@!$!@am" << false << "AM@!:!@1";
    QTest::newRow("case kept otherwise") << "AM"
                                         << "1@!$!@am" << false << "AM@!:!@0";
    // With allCorrect set, every piece is marked 1 whatever it holds.
    QTest::newRow("every blank counted right") << "x@!|!@y"
                                               << "1@!$!@a@!|!@b" << true << "x@!:!@1@!|!@y@!:!@1";
    // One answer piece against two reference blanks gives an empty result rather than a partial
    // marking.
    QTest::newRow("blank counts differ") << "8"
                                         << "1@!$!@8@!|!@9" << false << "";
    // An answer that already carries a mark separator comes back unchanged, even though 8 does not
    // match 9.
    QTest::newRow("already marked") << "8@!:!@1"
                                    << "1@!$!@9" << false << "8@!:!@1";
    // Without a flag separator, the whole reference is the single blank.
    QTest::newRow("reference without a flag") << "8"
                                              << "8" << false << "8@!:!@1";
}

void TestQuestionRules::answerResult()
{
    QFETCH(QString, answer);
    QFETCH(QString, reference);
    QFETCH(bool, allCorrect);
    QFETCH(QString, result);
    QCOMPARE(answerResultText(answer, reference, allCorrect), result);
}

void TestQuestionRules::maskText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    // Mask bit n stands for letter A+n. So 4 is bit 2 (C), and 0b1011 is bits 0, 1 and 3, written
    // in ascending order as ABD.
    QTest::newRow("single choice") << 1 << 4 << "C";
    QTest::newRow("multiple choice in order") << 2 << 0b1011 << "ABD";
    QTest::newRow("indefinite choice") << 5 << 0b11 << "AB";
    // For judgement, mask 1 picks the first text passed to answerMaskText and mask 2 the second.
    QTest::newRow("judgement true") << 3 << 1 << "对";
    QTest::newRow("judgement false") << 3 << 2 << "错";
    QTest::newRow("subjective") << 4 << 0 << "";
    // A zero mask on a choice or judgement gives the not-answered text, while a subjective
    // question gives empty text.
    QTest::newRow("choice not answered") << 1 << 0 << "未作答";
    QTest::newRow("judgement not answered") << 3 << 0 << "未作答";
}

void TestQuestionRules::maskText()
{
    QFETCH(int, type);
    QFETCH(int, mask);
    QFETCH(QString, text);
    QCOMPARE(answerMaskText(type, mask, {QStringLiteral("对"), QStringLiteral("错")}), text);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestQuestionRules)
#include "tst_questionrules.moc"

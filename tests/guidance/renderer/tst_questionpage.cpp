/*
 * Drives the host's question page in a real web engine view. initTestCase populates a school
 * fixture once and loads the demo bank's top-level questions in sort order, so m_questions index i
 * always pairs with htmlid i+1. Before each test function and data row, init builds a fresh
 * VantorWebBrowser2, navigates it to the packaged HTML page and waits for the page's own "ready"
 * event. Commands reach the page as compact JSON through its "call" function. Results come back as
 * the call's answer text or from scripts run in the page, and the page's events arrive through the
 * JavaScriptCall signal, which lastEvent searches newest first.
 */
#include "commonrecords.h"
#include "publicobjects.h"
#include "schoolfixture.h"
#include "testpictures.h"
#include "testwait.h"
#include "vantorwebbrowser2.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The host's question page in the real web engine: every question type of the demo bank drawn
// from its stored content, formulas by KaTeX, the page's events, its boards and what it refuses.
class TestQuestionPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rendersEveryDemoType();
    void questionTextIsNeverRun_data();
    void questionTextIsNeverRun();
    void pageEvents_data();
    void pageEvents();
    void boardLayersRoundTrip();
    void movingToAnotherBoardIsReported();
    void refusesBadCommands_data();
    void refusesBadCommands();

private:
    QString call(const QJsonObject &command);
    QString callText(const QString &text);
    QVariant evaluate(const QString &script);
    // Sends the demo bank's questions as one page; answers the number of boards.
    int showDemoBank(const QStringList &layers = {QStringLiteral("Answer")});
    QJsonObject lastEvent(QSignalSpy &spy, const QString &msg);
    void drawOn(int htmlid, int subid, int x);

    std::unique_ptr<SchoolFixture> m_school;
    std::unique_ptr<VantorWebBrowser2> m_view;
    ExerciseContentDetailsList m_questions;
};

// Runs once for the whole test object, so every test shares one populated store and one question
// list.
void TestQuestionPage::initTestCase()
{
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    QSqlDatabase db = DataStore::server();
    QSqlQuery query(db);
    // Only rows without a parent are top-level questions; sub-questions come back inside their
    // parent's record, and ORDER BY sort fixes the numbering the tests rely on.
    QVERIFY(query.exec("SELECT guid FROM questions WHERE parent_guid IS NULL ORDER BY sort"));
    QStringList guids;
    while (query.next())
        guids.append(query.value(0).toString());
    // The guids go over as one comma-joined list. At least seven questions must come back, because
    // later checks address fixed positions such as htmlid 6, the composite with at least two
    // parts.
    QVERIFY(PublicObjects::GetExerciseContentDetailsByGuidlist(guids.join(','), m_questions) >= 7);
}

void TestQuestionPage::cleanupTestCase()
{
    // The view goes before the fixture it was shown over.
    m_view.reset();
    m_school.reset();
}

// A view per test and per data row means no board, drawing or event of one case is seen by the
// next.
void TestQuestionPage::init()
{
    m_view = std::make_unique<VantorWebBrowser2>();
    m_view->resize(1024, 900);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Both spies exist before Navigate, so neither the load signal nor the page's first "ready"
    // event can fire unobserved.
    QSignalSpy events(m_view.get(), &VantorWebBrowser2::JavaScriptCall);
    QSignalSpy loaded(m_view.get(), &VantorWebBrowser2::DocumentComplete);
    const QString page = QCoreApplication::applicationDirPath()
                         + QStringLiteral("/html_views/classroom_win32_student_whole_qt.html");
    // The page is looked up beside the test binary; a missing file fails here with its path
    // printed, not later with a timeout.
    QVERIFY2(QFileInfo::exists(page), qPrintable(page));
    m_view->Navigate(page);
    // DocumentComplete only says the HTML has loaded; the QTRY_VERIFY below waits for the page's
    // script to announce itself with a "ready" event before any command is sent.
    QVERIFY(loaded.wait(20000));
    QTRY_VERIFY(!lastEvent(events, QStringLiteral("ready")).isEmpty());
}

// Hands the text unchanged to the page function "call" and returns whatever text it answers. Text
// that is not JSON can therefore be sent as it is, which refusesBadCommands relies on.
QString TestQuestionPage::callText(const QString &text)
{
    QString result;
    m_view->CallJavaScript(QStringLiteral("call"), text, result);
    return result;
}

QString TestQuestionPage::call(const QJsonObject &command)
{
    // Compact JSON, one line, as the page receives commands from the host.
    return callText(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
}

// runJavaScript is asynchronous, so the callback stores the value and sets done, and waitUntil
// spins the event loop for up to 10 s. On a timeout only a warning is logged and an invalid
// QVariant comes back, which then fails whichever comparison uses it.
QVariant TestQuestionPage::evaluate(const QString &script)
{
    bool done = false;
    QVariant value;
    m_view->view()->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v;
        done = true;
    });
    if (!waitUntil([&] { return done; }, 10000))
        qWarning("the page did not answer a script");
    return value;
}

// Walks the spy from the newest record back and parses each first argument as JSON. Text that is
// no JSON object parses to an empty object and never matches. An empty result means no such event
// yet, which the QTRY loops poll on.
QJsonObject TestQuestionPage::lastEvent(QSignalSpy &spy, const QString &msg)
{
    for (int i = spy.size() - 1; i >= 0; --i) {
        const QJsonObject event =
            QJsonDocument::fromJson(spy.at(i).at(0).toString().toUtf8()).object();
        if (event.value(QStringLiteral("msg")).toString() == msg)
            return event;
    }
    return {};
}

namespace {

// Builds the content object the page expects: the stored text and the options as a JSON array.
QJsonObject contentOf(const ExerciseContentDetails &question)
{
    return {{QStringLiteral("content"), question.content},
            {QStringLiteral("options"), QJsonArray::fromStringList(question.options)}};
}

} // namespace

// Top-level questions are numbered from 1 as htmlid. Each sub-question shares its parent's htmlid
// and gets subid s+1, so a composite at htmlid 6 with three parts gives boards (6,0), (6,1),
// (6,2), (6,3). Returns the board count only when the page answers exactly "ok", otherwise -1.
int TestQuestionPage::showDemoBank(const QStringList &layers)
{
    QJsonArray items;
    int htmlid = 0;
    for (const ExerciseContentDetailsPtr &question : qAsConst(m_questions)) {
        ++htmlid;
        QJsonObject item{
            {QStringLiteral("htmlid"), htmlid},
            {QStringLiteral("itemguid"), question->guid.toString()},
            {QStringLiteral("subitemguid"), QString()},
            {QStringLiteral("questionname"), question->name},
            {QStringLiteral("url"), question->url},
            {QStringLiteral("type"), PublicObjects::GetHtmlQuesionType(question->type)},
            {QStringLiteral("questionselectorlist"), QJsonArray()},
            {QStringLiteral("content"), contentOf(*question)}};
        // Only a composite's own board carries subid 0; plain questions send no subid at all.
        if (question->type == QuestionType::Composite)
            item.insert(QStringLiteral("subid"), 0);
        items.append(item);
        for (int s = 0; s < question->subQuestions.size(); ++s) {
            const ExerciseContentDetails &part = *question->subQuestions.at(s);
            items.append(
                QJsonObject{{QStringLiteral("htmlid"), htmlid},
                            {QStringLiteral("subid"), s + 1},
                            {QStringLiteral("itemguid"), question->guid.toString()},
                            {QStringLiteral("subitemguid"), part.guid.toString()},
                            {QStringLiteral("url"), part.url},
                            {QStringLiteral("type"), PublicObjects::GetHtmlQuesionType(part.type)},
                            {QStringLiteral("content"), contentOf(part)}});
        }
    }
    // "clear" replaces whatever the page showed, "layers" names the drawing layers each board
    // gets, and "maxindex" is the last htmlid used.
    const QString answer = call({{QStringLiteral("msg"), QStringLiteral("addhtmls")},
                                 {QStringLiteral("htmls"), items},
                                 {QStringLiteral("clear"), true},
                                 {QStringLiteral("layers"), QJsonArray::fromStringList(layers)},
                                 {QStringLiteral("maxindex"), htmlid}});
    // For example, seven questions, one of them a composite with three parts, give ten items and
    // return 10.
    return answer == QLatin1String("ok") ? items.size() : -1;
}

void TestQuestionPage::rendersEveryDemoType()
{
    const int boards = showDemoBank();
    // Strictly more boards than questions proves at least one sub-question board was built.
    QVERIFY(boards > int(m_questions.size()));
    // Every board, parts included, is rendered as one .item element.
    QCOMPARE(evaluate("document.querySelectorAll('.item').length").toInt(), boards);
    for (int i = 0; i < m_questions.size(); ++i) {
        const ExerciseContentDetails &question = *m_questions.at(i);
        const QString item =
            QStringLiteral("document.querySelector('.item[data-htmlid=\"%1\"]')").arg(i + 1);
        const int buttons =
            evaluate(item + QStringLiteral(".querySelectorAll('.options button').length")).toInt();
        const int blanks =
            evaluate(item + QStringLiteral(".querySelectorAll('.blanks input').length")).toInt();
        // The checks by type use the stored record, so the page must draw what the bank holds.
        switch (question.type) {
        case QuestionType::SingleChoice:
        case QuestionType::MultipleChoice:
        case QuestionType::IndefiniteChoice:
            QCOMPARE(buttons, question.options.size());
            break;
        // A judgement's options are fixed by the page and not taken from the stored options, so
        // their text is compared with the exact label string.
        case QuestionType::Judgement:
            QCOMPARE(evaluate(item + QStringLiteral(".querySelector('.options').textContent"))
                         .toString(),
                     QStringLiteral("对错"));
            break;
        case QuestionType::FillBlank:
            // The page draws one input per "____" marker in the stored content.
            QCOMPARE(blanks, question.content.count(QStringLiteral("____")));
            break;
        case QuestionType::Composite:
            // Parts are .item.part elements that carry their parent's data-htmlid, one per
            // sub-question.
            QCOMPARE(evaluate(QStringLiteral(
                                  "document.querySelectorAll('.item.part[data-htmlid=\"%1\"]')"
                                  ".length")
                                  .arg(i + 1))
                         .toInt(),
                     question.subQuestions.size());
            break;
        default:
            // Every other type shows neither option buttons nor blank inputs.
            QCOMPARE(buttons + blanks, 0);
        }
        // Formulas are typeset, and no LaTeX source is left showing.
        if (question.content.contains(QLatin1String("\\(")) || question.content.contains("$$")) {
            QVERIFY2(evaluate(item + QStringLiteral(".querySelectorAll('.katex').length")).toInt()
                         > 0,
                     qPrintable(question.name));
            // (KaTeX keeps the source in its hidden MathML annotation; that is not shown.)
            QVERIFY(!evaluate(item
                              + QStringLiteral(
                                    ".querySelector('.stem'); (function (s) { var w = "
                                    "document.createTreeWalker(s, NodeFilter.SHOW_TEXT), t = '';"
                                    " while (w.nextNode()) if (!w.currentNode.parentElement"
                                    ".closest('.katex')) t += w.currentNode.nodeValue; return t; })"
                                    "(document.querySelector('.item[data-htmlid=\"%1\"] .stem'))")
                                    .arg(i + 1))
                         .toString()
                         .contains(QLatin1String("\\frac")));
        }
    }
    // One picture per question, scrolled to it, for a person to look at.
    for (int i = 0; i < m_questions.size(); ++i) {
        // Each item is scrolled into view and given 100 ms to paint before the widget is grabbed.
        // The number is zero-padded to two digits, so the third question's file starts
        // "questionpage-03-".
        evaluate(QStringLiteral("document.querySelector('.item[data-htmlid=\"%1\"]')"
                                ".scrollIntoView()")
                     .arg(i + 1));
        QTest::qWait(100);
        m_view->grab().save(
            screenshotPath(QStringLiteral("questionpage-%1-%2.png")
                               .arg(i + 1, 2, 10, QLatin1Char('0'))
                               .arg(PublicObjects::GetHtmlQuesionType(m_questions.at(i)->type))));
    }
}

// Each row gives content that would act if inserted as live markup, and a text the stem must still
// contain. For the script row the script body must show up as plain text. The KaTeX row expects an
// empty text, which any stem contains, so it only checks that nothing ran.
void TestQuestionPage::questionTextIsNeverRun_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shownText");
    QTest::newRow("script element") << "<p>1+1=?</p><script>window.ran = 1</script>"
                                    << "window.ran = 1";
    QTest::newRow("handler on a picture") << "<img src=\"x\" onerror=\"window.ran = 1\">2+2=?"
                                          << "2+2=?";
    QTest::newRow("handler on a paragraph")
        << "<p onmouseover=\"window.ran = 1\" style=\"color:red\">3+3=?</p>"
        << "3+3=?";
    QTest::newRow("formula markup in KaTeX") << "\\(\\href{javascript:window.ran=1}{x}\\)"
                                             << "";
}

// One subjective item with a random guid; its name holds markup as well, checked at the end.
void TestQuestionPage::questionTextIsNeverRun()
{
    QFETCH(QString, content);
    QFETCH(QString, shownText);
    const QJsonObject item{
        {QStringLiteral("htmlid"), 1},
        {QStringLiteral("itemguid"), QUuid::createUuid().toString()},
        {QStringLiteral("questionname"), QStringLiteral("<b>name</b>")},
        {QStringLiteral("type"), QStringLiteral("subjective")},
        {QStringLiteral("content"), QJsonObject{{QStringLiteral("content"), content}}}};
    QCOMPARE(call({{QStringLiteral("msg"), QStringLiteral("addhtmls")},
                   {QStringLiteral("htmls"), QJsonArray{item}},
                   {QStringLiteral("clear"), true},
                   {QStringLiteral("maxindex"), 1}}),
             QStringLiteral("ok"));
    // Fires mouseover on the stem and on every descendant, and clicks each one that has click, to
    // set off any handler that was kept.
    evaluate("var s = document.querySelector('.stem'); s.dispatchEvent(new MouseEvent("
             "'mouseover', {bubbles: true})); s.querySelectorAll('*').forEach(function (e) {"
             " e.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})); e.click && "
             "e.click(); })");
    // The pause gives deferred handlers, such as a failed picture load, time to run. typeof is
    // used because reading an unset global that way does not throw.
    QTest::qWait(200);
    QCOMPARE(evaluate("typeof window.ran").toString(), QStringLiteral("undefined"));
    // Nothing that loads, links or runs; styles only where KaTeX lays out a formula.
    QCOMPARE(evaluate("document.querySelectorAll('.stem script, .stem img, .stem a, .stem [href], "
                      ".stem [onmouseover]').length + Array.from(document.querySelectorAll("
                      "'.stem [style]')).filter(function (e) { return !e.closest('.katex'); })"
                      ".length")
                 .toInt(),
             0);
    // The readable part of the content must still be shown.
    QVERIFY(evaluate("document.querySelector('.stem').textContent").toString().contains(shownText));
    // The name is text too.
    QCOMPARE(evaluate("document.querySelector('.name').textContent").toString(),
             QStringLiteral("<b>name</b>"));
}

// Row columns: the question type to find, a script run with q bound to that question's element,
// the expected buttonid of the last buttonclicked event, and its expected value, left Null for the
// star and picture rows.
void TestQuestionPage::pageEvents_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("clicks"); // a script clicking in the question's element `q`
    QTest::addColumn<int>("buttonid");
    QTest::addColumn<QJsonValue>("value");
    // Clicking A and then C leaves only C selected, so the value reports just the later choice.
    QTest::newRow("single choice") << int(QuestionType::SingleChoice)
                                   << "q.querySelectorAll('.options button')[0].click();"
                                      "q.querySelectorAll('.options button')[2].click();"
                                   << 8 << QJsonValue(QJsonArray{"C"});
    // Traced: A on, D on, B on, then D again turns it off, leaving ["A","B"].
    QTest::newRow("multiple choice")
        << int(QuestionType::MultipleChoice)
        << "var b = q.querySelectorAll('.options button'); b[0].click(); b[3].click();"
           " b[1].click(); b[3].click();"
        << 8 << QJsonValue(QJsonArray{"A", "B"});
    QTest::newRow("judgement") << int(QuestionType::Judgement)
                               << "q.querySelectorAll('.options button')[0].click();" << 8
                               << QJsonValue(QJsonArray{"对"});
    // Both inputs are filled and one change event is sent on the last. The value joins the blanks
    // with "@!|!@": "-3@!|!@5".
    QTest::newRow("blanks") << int(QuestionType::FillBlank)
                            << "var i = q.querySelectorAll('.blanks input'); i[0].value = '-3';"
                               " i[1].value = '5'; i[1].dispatchEvent(new Event('change'));"
                            << 19 << QJsonValue(QStringLiteral("-3@!|!@5"));
    QTest::newRow("favourite star") << int(QuestionType::Subjective)
                                    << "q.querySelector('.star').click();" << 7 << QJsonValue();
    QTest::newRow("local picture")
        << int(QuestionType::Subjective) << "q.querySelector('[data-buttonid=\"21\"]').click();"
        << 21 << QJsonValue();
}

// Picks the first demo question of the row's type. htmlid is its position plus 1 and stays 0 when
// the bank has no such type, which fails the QVERIFY.
void TestQuestionPage::pageEvents()
{
    QFETCH(int, type);
    QFETCH(QString, clicks);
    QFETCH(int, buttonid);
    QFETCH(QJsonValue, value);
    QVERIFY(showDemoBank() > 0);
    int htmlid = 0;
    for (int i = 0; i < m_questions.size() && !htmlid; ++i) {
        if (m_questions.at(i)->type == type)
            htmlid = i + 1;
    }
    QVERIFY(htmlid);
    // The spy starts after the page is built, so only events caused by the clicks are examined.
    QSignalSpy events(m_view.get(), &VantorWebBrowser2::JavaScriptCall);
    evaluate(QStringLiteral("(function () { var q = document.querySelector("
                            "'.item[data-htmlid=\"%1\"]'); %2 })()")
                 .arg(htmlid)
                 .arg(clicks));
    QTRY_VERIFY(!lastEvent(events, QStringLiteral("buttonclicked")).isEmpty());
    const QJsonObject event = lastEvent(events, QStringLiteral("buttonclicked"));
    QCOMPARE(event.value(QStringLiteral("buttonid")).toInt(), buttonid);
    QCOMPARE(event.value(QStringLiteral("htmlid")).toInt(), htmlid);
    // A plain top-level board reports subid -1.
    QCOMPARE(event.value(QStringLiteral("subid")).toInt(), -1);
    QCOMPARE(event.value(QStringLiteral("itemguid")).toString(),
             m_questions.at(htmlid - 1)->guid.toString());
    // QJsonValue() is Null, so rows without a value skip this comparison.
    if (!value.isUndefined() && !value.isNull())
        QCOMPARE(event.value(QStringLiteral("value")), value);
    // Only the star event, button 7, is also checked for item 1.
    if (buttonid == 7)
        QCOMPARE(event.value(QStringLiteral("item")).toInt(), 1);
}

// Sends a mousedown, mousemove, mouseup stroke to the board's Answer canvas. It starts x px from
// the canvas's left edge and 40 px down, and ends 60 px further right and 80 px lower. A different
// x keeps two strokes on one board apart.
void TestQuestionPage::drawOn(int htmlid, int subid, int x)
{
    evaluate(QStringLiteral(
                 "(function () { var c = QuestionPage.findItem(%1, %2).canvases['Answer'];"
                 " function ev(t, x, y) { c.dispatchEvent(new MouseEvent(t, {clientX: x, clientY:"
                 " y, bubbles: true})); }"
                 " var r = c.getBoundingClientRect();"
                 " ev('mousedown', r.left + %3, r.top + 40); ev('mousemove', r.left + %3 + 60,"
                 " r.top + 120); ev('mouseup', r.left + %3 + 60, r.top + 120); })()")
                 .arg(htmlid)
                 .arg(subid)
                 .arg(x));
}

// An ischanged query without htmlid asks about every Answer board. With nothing drawn it must
// answer one reply whose value is false.
void TestQuestionPage::boardLayersRoundTrip()
{
    QVERIFY(showDemoBank() > 0);
    const QString nothingChanged = call({{QStringLiteral("msg"), QStringLiteral("ischanged")},
                                         {QStringLiteral("classname"), QStringLiteral("Answer")}});
    QCOMPARE(QJsonDocument::fromJson(nothingChanged.toUtf8()).object().value("value").toBool(),
             false);

    // Board (1,-1) is the first question; (6,2) relies on the sixth question being the composite
    // with at least two parts.
    drawOn(1, -1, 100);
    drawOn(6, 2, 300); // a part of the composite question
    // One JSON reply per changed board, joined by "!@##@!". The second reply names the composite
    // part with its htmlid, subid and sub-question guid.
    const QStringList replies = call({{QStringLiteral("msg"), QStringLiteral("ischanged")},
                                      {QStringLiteral("classname"), QStringLiteral("Answer")}})
                                    .split(QStringLiteral("!@##@!"));
    QCOMPARE(replies.size(), 2);
    const QJsonObject second = QJsonDocument::fromJson(replies.at(1).toUtf8()).object();
    QCOMPARE(second.value("value").toBool(), true);
    QCOMPARE(second.value("htmlid").toInt(), 6);
    QCOMPARE(second.value("subid").toInt(), 2);
    QCOMPARE(second.value("subitemguid").toString(),
             m_questions.at(5)->subQuestions.at(1)->guid.toString());

    // Board 1's Answer layer. The exported data must be longer than 100 characters because a
    // stroke is on it. drawn is the page's own reading, kept to compare against after the restore.
    const QJsonObject board{{QStringLiteral("layer"), QStringLiteral("Answer")},
                            {QStringLiteral("htmlid"), 1}};
    QJsonObject get = board;
    get.insert(QStringLiteral("msg"), QStringLiteral("getlayerdata"));
    const QString data = call(get);
    QVERIFY(data.size() > 100);
    const QString drawn = evaluate("QuestionPage.layerData(1, -1, 'Answer')").toString();
    // Read, so no longer changed.
    QCOMPARE(call({{QStringLiteral("msg"), QStringLiteral("ischanged")},
                   {QStringLiteral("classname"), QStringLiteral("Answer")},
                   {QStringLiteral("htmlid"), 1}}),
             QStringLiteral("{\"value\":false}"));

    // Clearing must change the layer's data. setlayerdata with the earlier export must then
    // restore it exactly; QTRY allows the restore to finish after the call has answered.
    QJsonObject clear = board;
    clear.insert(QStringLiteral("msg"), QStringLiteral("clearlayer"));
    QCOMPARE(call(clear), QStringLiteral("ok"));
    QVERIFY(evaluate("QuestionPage.layerData(1, -1, 'Answer')").toString() != drawn);
    QJsonObject set = board;
    set.insert(QStringLiteral("msg"), QStringLiteral("setlayerdata"));
    set.insert(QStringLiteral("data"), data);
    QCOMPARE(call(set), QStringLiteral("ok"));
    QTRY_COMPARE(evaluate("QuestionPage.layerData(1, -1, 'Answer')").toString(), drawn);
    m_view->grab().save(screenshotPath(QStringLiteral("questionpage-board.png")));
}

// Two strokes on the same board must raise no boradchanged event. The first stroke on part 1 of
// question 6 must raise one that names board (2,-1) as previous and (6,1) with its guid as
// current.
void TestQuestionPage::movingToAnotherBoardIsReported()
{
    QVERIFY(showDemoBank() > 0);
    QSignalSpy events(m_view.get(), &VantorWebBrowser2::JavaScriptCall);
    drawOn(2, -1, 100);
    drawOn(2, -1, 200);
    QTest::qWait(100);
    QVERIFY(lastEvent(events, QStringLiteral("boradchanged")).isEmpty());
    drawOn(6, 1, 100);
    QTRY_VERIFY(!lastEvent(events, QStringLiteral("boradchanged")).isEmpty());
    const QJsonObject event = lastEvent(events, QStringLiteral("boradchanged"));
    QCOMPARE(event.value("previoushtmlid").toInt(), 2);
    QCOMPARE(event.value("previoussubid").toInt(), -1);
    QCOMPARE(event.value("currenthtmlid").toInt(), 6);
    QCOMPARE(event.value("currentsubid").toInt(), 1);
    QCOMPARE(event.value("currentsubitemguid").toString(),
             m_questions.at(5)->subQuestions.at(0)->guid.toString());
}

// Each row is raw text sent through callText and the exact error text expected. "constructor" is a
// name every JavaScript object inherits, so it must still count as an unknown command. 1e308 is an
// htmlid no question has.
void TestQuestionPage::refusesBadCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::newRow("not JSON") << "{msg: sethtml"
                              << "error: not JSON";
    QTest::newRow("no msg") << "{\"htmlid\":1}"
                            << "error: unknown command";
    QTest::newRow("unknown msg") << "{\"msg\":\"eval\",\"code\":\"1\"}"
                                 << "error: unknown command";
    QTest::newRow("inherited name") << "{\"msg\":\"constructor\"}"
                                    << "error: unknown command";
    QTest::newRow("huge question number") << "{\"msg\":\"sethtml\",\"htmlid\":1e308}"
                                          << "error: no such question";
    QTest::newRow("picture that is not base64")
        << "{\"msg\":\"addpicture\",\"layer\":\"Answer\",\"htmlid\":1,"
           "\"data\":\"\\\"><script>\"}"
        << "error: not a picture";
    QTest::newRow("unknown layer") << "{\"msg\":\"clearlayer\",\"layer\":\"Secret\",\"htmlid\":1}"
                                   << "error: no such layer";
}

// A stroke goes on board 1 first, so each refused command can be shown to leave drawings
// untouched. A valid sethtml must still be answered "ok" afterwards.
void TestQuestionPage::refusesBadCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QVERIFY(showDemoBank() > 0);
    drawOn(1, -1, 100);
    const QString before = evaluate("QuestionPage.layerData(1, -1, 'Answer')").toString();
    QCOMPARE(callText(command), answer);
    // Nothing drawn is lost, and the page goes on answering.
    QCOMPARE(evaluate("QuestionPage.layerData(1, -1, 'Answer')").toString(), before);
    QCOMPARE(call({{QStringLiteral("msg"), QStringLiteral("sethtml")},
                   {QStringLiteral("htmlid"), 1},
                   {QStringLiteral("favoritesvalue"), true}}),
             QStringLiteral("ok"));
}

QTEST_MAIN(TestQuestionPage)
#include "tst_questionpage.moc"

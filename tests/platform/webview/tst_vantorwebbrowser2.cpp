/*
 * Tests VantorWebBrowser2 against a local echo page. Before every case, init makes a fresh, shown
 * browser and waits for one DocumentComplete and for the page's first JavaScriptCall, "ready".
 * CallJavaScript names a page function, passes string arguments, fills a result string and returns
 * whether an answer came. The cases check that arguments arrive unchanged and how failures and
 * time-outs leave the result. They also check that page events raised during a call are delivered
 * only after it returns, in order, that calls made from handlers and from the load signal still
 * reach the page, and that whenPageAnswers callbacks run once per load.
 */
#include "testdatalocation.h"
#include "vantorwebbrowser2.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QtTest>

class TestVantorWebBrowser2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void argumentsArriveUnchanged_data();
    void argumentsArriveUnchanged();
    void answers_data();
    void answers();
    void timeOutGivesEmptyResult();
    void eventsDuringCallWaitUntilItReturns();
    void eventsKeepTheirOrder();
    void callsFromThePagesOwnEventDoNotWait();
    void callsFromTheLoadEventReachThePage();
    void whenPageAnswersOncePerLoad();
    void profileIsOffTheRecordInTests();

private:
    TestDataLocation m_data;
    // Replaced in every init, so the previous case's browser is destroyed along with the
    // connections made to it.
    std::unique_ptr<VantorWebBrowser2> m_browser;
};

void TestVantorWebBrowser2::initTestCase()
{
    QVERIFY(m_data.isValid());
}

void TestVantorWebBrowser2::init()
{
    m_browser = std::make_unique<VantorWebBrowser2>();
    m_browser->resize(400, 300);
    m_browser->show();
    QSignalSpy loaded(m_browser.get(), &VantorWebBrowser2::DocumentComplete);
    QSignalSpy calls(m_browser.get(), &VantorWebBrowser2::JavaScriptCall);
    const QString page = QFINDTESTDATA("data/echo.html");
    QVERIFY(!page.isEmpty());
    m_browser->Navigate(page);
    // The first load may take up to 20 s and must raise DocumentComplete exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QVERIFY(m_browser->isDocumentComplete());
    // The page's first report proves the channel to the host is up.
    QTRY_COMPARE_WITH_TIMEOUT(calls.count(), 1, 10000);
    QCOMPARE(calls.at(0).at(0).toString(), QStringLiteral("ready"));
}

void TestVantorWebBrowser2::argumentsArriveUnchanged_data()
{
    QTest::addColumn<QVector<QString>>("arguments");
    QTest::newRow("none") << QVector<QString>();
    QTest::newRow("plain") << QVector<QString>{"1", "repeat"};
    QTest::newRow("quotes and back slashes")
        << QVector<QString>{"\"C:\\pics\\a.png\"", "it's \\\"quoted\\\""};
    // These rows hold text that would end or escape a script if it were pasted into one unquoted.
    QTest::newRow("closing script tag") << QVector<QString>{"</script><script>alert(1)</script>"};
    QTest::newRow("script breakout") << QVector<QString>{"'); window.pwned = 1; ('", "\"]); x(["};
    // U+2028 and U+2029 count as line terminators inside older JavaScript string literals, so they
    // test the escaping of the arguments.
    QTest::newRow("line breaks and separators")
        << QVector<QString>{QString("a\nb\r\nc\td") + QChar(0x2028) + QChar(0x2029)};
    QTest::newRow("chinese and emoji") << QVector<QString>{QStringLiteral("导学案 ✓ 😀")};
    // An empty first argument must keep its place, so two values come back.
    QTest::newRow("empty argument kept") << QVector<QString>{"", "second"};
    QTest::newRow("json text") << QVector<QString>{"{\"x\":[1,2],\"m\":\"1\"}{\"bg\":\"3.png\"}"};
}

void TestVantorWebBrowser2::argumentsArriveUnchanged()
{
    QFETCH(QVector<QString>, arguments);
    QString result;
    QVERIFY(m_browser->CallJavaScript("echo", arguments, result));
    // The echo result is parsed as a JSON array holding one string per argument, in order.
    const QJsonArray received = QJsonDocument::fromJson(result.toUtf8()).array();
    QCOMPARE(received.size(), arguments.size());
    for (int i = 0; i < arguments.size(); ++i)
        QCOMPARE(received.at(i).toString(), arguments.at(i));

    // After every row, the page's injected function must still answer false, which shows that no
    // argument ran as script.
    QVERIFY(m_browser->CallJavaScript("injected", QVector<QString>{}, result));
    QCOMPARE(result, QStringLiteral("false"));
}

void TestVantorWebBrowser2::answers_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("expected");
    // A function that returns nothing still succeeds, with an empty result.
    QTest::newRow("function returning nothing") << "nothing" << true << "";
    QTest::newRow("missing function") << "noSuchFunction" << false << "";
    QTest::newRow("name that is not a function") << "document" << false << "";
    // A name that carries script must be refused like a missing function, with the same warning.
    QTest::newRow("name holding script") << "echo');alert('" << false << "";
}

void TestVantorWebBrowser2::answers()
{
    QFETCH(QString, function);
    QFETCH(bool, success);
    QFETCH(QString, expected);
    // Only failing rows expect the warning; QTest fails the case if an expected message never
    // appears.
    if (!success)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("webview: the page has no function"));
    // Pre-filled, so the comparison shows the result is overwritten even on failure.
    QString result = "stale";
    QCOMPARE(m_browser->CallJavaScript(function, QVector<QString>{}, result), success);
    QCOMPARE(result, expected);
}

void TestVantorWebBrowser2::timeOutGivesEmptyResult()
{
    m_browser->setCallTimeoutMs(200);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("webview: busy got no answer within 200 ms"));
    QElapsedTimer clock;
    clock.start();
    QString result = "stale";
    // busy is given 1500 as its argument, far past the 200 ms limit, so the call must give up
    // first.
    QVERIFY(!m_browser->CallJavaScript("busy", "1500", result));
    // Returning in under 1400 ms shows the call stopped waiting at the time-out and did not wait
    // for busy to finish.
    QVERIFY(clock.elapsed() < 1400);
    QCOMPARE(result, QString(""));

    // The late answer must not disturb the next call.
    m_browser->setCallTimeoutMs(5000);
    QVERIFY(m_browser->CallJavaScript("echo", "after", result));
    QCOMPARE(result, QStringLiteral("[\"after\"]"));
}

void TestVantorWebBrowser2::eventsDuringCallWaitUntilItReturns()
{
    // insideCall is set during any CallJavaScript in progress, outer or nested, so a signal that
    // arrives while it is set would mean an event broke into a call.
    bool insideCall = false;
    bool reentered = false;
    QStringList received;
    connect(m_browser.get(), &VantorWebBrowser2::JavaScriptCall, this, [&](const QString &message) {
        if (insideCall)
            reentered = true;
        received.append(message);
        // A handler that calls the page again: what arrives meanwhile waits for it too.
        if (message == QLatin1String("first")) {
            insideCall = true;
            QString nested;
            // The nested call makes the page report "second" while this handler is still inside
            // the nested call.
            m_browser->CallJavaScript(
                "reportDuringCall", QVector<QString>{"second", "300"}, nested);
            insideCall = false;
        }
    });

    QString result;
    insideCall = true;
    QVERIFY(
        m_browser->CallJavaScript("reportDuringCall", QVector<QString>{"first", "300"}, result));
    insideCall = false;
    QCOMPARE(result, QStringLiteral("ok"));
    // Nothing reaches the handler before the outer call returns, even though the page reported
    // "first" during it.
    QVERIFY(received.isEmpty());

    // Both events arrive later, in order, including the one raised during the nested call.
    QTRY_COMPARE(received, (QStringList{"first", "second"}));
    QVERIFY(!reentered);
}

void TestVantorWebBrowser2::eventsKeepTheirOrder()
{
    QSignalSpy calls(m_browser.get(), &VantorWebBrowser2::JavaScriptCall);
    QString result;
    // With a delay of 0, each report is made at once, and all five must still be delivered in the
    // order of the calls.
    for (int i = 0; i < 5; ++i)
        QVERIFY(m_browser->CallJavaScript(
            "reportDuringCall", QVector<QString>{QString::number(i), "0"}, result));
    QTRY_COMPARE(calls.count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(calls.at(i).at(0).toString(), QString::number(i));
}

// The engine answers nothing while its own event runs: a handler's calls must neither stall the
// window for the whole time-out nor be lost.
void TestVantorWebBrowser2::callsFromThePagesOwnEventDoNotWait()
{
    // The time-out is long, so a handler call that waited it out would push slowest past the 10 s
    // bound.
    m_browser->setCallTimeoutMs(20000);
    qint64 slowest = -1;
    QStringList answers;
    bool sent = true;
    connect(m_browser.get(), &VantorWebBrowser2::JavaScriptCall, this, [&](const QString &message) {
        if (message != QLatin1String("later"))
            return;
        QElapsedTimer clock;
        clock.start();
        for (const QString &text : {QStringLiteral("a"), QStringLiteral("b")}) {
            QString result = "stale";
            // The call comes before the &&, so the second call runs even if the first one failed,
            // and sent stays true only if both succeed.
            sent = m_browser->CallJavaScript("remember", text, result) && sent;
            answers.append(result);
        }
        slowest = clock.elapsed();
    });

    QString result;
    // The call returns ok before the page reports "later", so the handler runs later, from inside
    // the page's own event.
    QVERIFY(m_browser->CallJavaScript("postLater", QVector<QString>{"later", "50"}, result));
    QCOMPARE(result, QStringLiteral("ok"));
    QTRY_VERIFY(slowest >= 0);
    QVERIFY(sent);
    QVERIFY2(slowest < 10000, qPrintable(QString::number(slowest)));
    // Both calls answer with an empty result, since the engine cannot answer during its own event,
    // yet both still count as sent.
    QCOMPARE(answers, (QStringList{"", ""}));
    // Both calls reached the page, in order.
    QVERIFY(m_browser->CallJavaScript("recall", QVector<QString>{}, result));
    QCOMPARE(result, QStringLiteral("a,b"));
}

void TestVantorWebBrowser2::callsFromTheLoadEventReachThePage()
{
    QString sentResult = "stale";
    bool sent = false;
    // Connected once, so it runs on each of the five loads and calls the page from inside
    // DocumentComplete.
    connect(m_browser.get(), &VantorWebBrowser2::DocumentComplete, this, [&] {
        sent = m_browser->CallJavaScript("remember", "loaded", sentResult);
    });
    for (int load = 0; load < 5; ++load) {
        QSignalSpy loaded(m_browser.get(), &VantorWebBrowser2::DocumentComplete);
        sent = false;
        m_browser->Navigate(QFINDTESTDATA("data/echo.html"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QVERIFY(sent);
        QString result;
        // The comma operator first makes the call and then tests its result, and the pair is
        // retried until the page recalls "loaded".
        QTRY_VERIFY(
            (m_browser->CallJavaScript("recall", QVector<QString>{}, result), result == "loaded"));
    }
}

void TestVantorWebBrowser2::whenPageAnswersOncePerLoad()
{
    int called = 0;
    // The callback waits until the page answers and must run exactly once.
    m_browser->whenPageAnswers(this, [&] { ++called; });
    QTRY_COMPARE(called, 1);

    // A load started meanwhile drops what was waiting for the page before it.
    int stale = 0;
    int fresh = 0;
    m_browser->whenPageAnswers(this, [&] { ++stale; });
    m_browser->Navigate(QFINDTESTDATA("data/echo.html"));
    m_browser->whenPageAnswers(this, [&] { ++fresh; });
    QTRY_COMPARE(fresh, 1);
    // Gives a stale callback half a second to fire by mistake before the counts are checked.
    QTest::qWait(500);
    QCOMPARE(stale, 0);
    QCOMPARE(fresh, 1);
    // The first callback does not run again on the new load.
    QCOMPARE(called, 1);
}

void TestVantorWebBrowser2::profileIsOffTheRecordInTests()
{
    // Test runs use an off-the-record profile, and Chromium's sandbox is turned off through the
    // engine's flags environment variable.
    QVERIFY(VantorWebBrowser2::sharedProfile()->isOffTheRecord());
    QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"));
}

// QTEST_MAIN builds a full widget application, which the web view needs.
QTEST_MAIN(TestVantorWebBrowser2)
#include "tst_vantorwebbrowser2.moc"

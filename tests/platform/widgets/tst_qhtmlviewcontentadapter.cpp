/*
 * Drives QHtmlViewContentAdapter against the real question page in a VantorWebBrowser2 and checks
 * the page by running scripts in it. Before each test, init() loads the page and adds three items
 * with four layers: htmlid 1 is a single choice, 2 a judgement and 3 blanks. cleanup() destroys
 * the adapter and the view, so no test sees another test's drawing. Results come back through the
 * adapter's own getters or through evaluate(), which waits for the asynchronous script answer.
 * layerImage() turns a layer's data URL into a QImage so that layers can be compared pixel by
 * pixel.
 */
#include "qhtmlviewcontentadapter.h"
#include "testdatalocation.h"
#include "testpictures.h"
#include "vantorwebbrowser2.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The adapter's commands on the real question page: pictures into a layer (and what is not a
// picture refused), layer bytes out and back in pixel for pixel, answers selected, layers shown.
class TestQHtmlViewContentAdapter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pictures_data();
    void pictures();
    void layerBytesRoundTrip();
    void selectAnswer_data();
    void selectAnswer();
    void showAndHideLayers();

private:
    // Runs a script in the page and blocks until its value arrives; layerImage() and the checks
    // that read the page depend on it.
    QVariant evaluate(const QString &script);
    QImage layerImage(int htmlid, int subid, const QString &layer);

    TestDataLocation m_data;
    QTemporaryDir m_files;
    // Created anew by init() for every test; the adapter below is built on this view's pointer.
    std::unique_ptr<VantorWebBrowser2> m_view;
    std::unique_ptr<QHtmlViewContentAdapter> m_adapter;
};

void TestQHtmlViewContentAdapter::init()
{
    // The view is shown and exposed before navigating, so the page is laid out in a real window of
    // 1024 by 768.
    m_view = std::make_unique<VantorWebBrowser2>();
    m_view->resize(1024, 768);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The spy is made before Navigate(), so a DocumentComplete that is emitted early is still
    // counted; the test waits up to 20 s for it.
    QSignalSpy loaded(m_view.get(), &VantorWebBrowser2::DocumentComplete);
    m_view->Navigate(QCoreApplication::applicationDirPath()
                     + QStringLiteral("/html_views/classroom_win32_student_whole_qt.html"));
    QVERIFY(loaded.wait(20000));
    // The adapter is built only after the page has finished loading, because its first command,
    // SetHtml, needs the page's scripts.
    m_adapter = std::make_unique<QHtmlViewContentAdapter>(m_view.get());
    // Each item gets a fresh GUID; the tests look items up only by htmlid.
    auto item = [](int htmlid, const char *type, const QJsonObject &content) {
        return QJsonObject{{QStringLiteral("htmlid"), htmlid},
                           {QStringLiteral("itemguid"), QUuid::createUuid().toString()},
                           {QStringLiteral("questionname"), QStringLiteral("题")},
                           {QStringLiteral("type"), QString::fromLatin1(type)},
                           {QStringLiteral("content"), content}};
    };
    const QJsonArray options{"1", "2", "3", "4"};
    // One "addhtmls" command that clears the page, names the four layers the tests use (Answer,
    // Remarks, Explain, Note) and adds the items with htmlid 1 to 3.
    const QJsonObject command{
        {QStringLiteral("msg"), QStringLiteral("addhtmls")},
        {QStringLiteral("clear"), true},
        {QStringLiteral("layers"), QJsonArray{"Answer", "Remarks", "Explain", "Note"}},
        {QStringLiteral("maxindex"), 3},
        {QStringLiteral("htmls"),
         QJsonArray{item(1, "single", {{"content", "选一个"}, {"options", options}}),
                    item(2, "judge", {{"content", "对吗"}}),
                    item(3, "blank", {{"content", "____ 和 ____"}})}}};
    QVERIFY(m_adapter->SetHtml(command));
}

void TestQHtmlViewContentAdapter::cleanup()
{
    // The adapter goes first, so it never outlives the view it was given.
    m_adapter.reset();
    m_view.reset();
}

QVariant TestQHtmlViewContentAdapter::evaluate(const QString &script)
{
    bool done = false;
    QVariant value;
    // runJavaScript answers asynchronously; the callback stores the value and raises the flag that
    // the wait below polls for up to 10 s. An invalid QVariant comes back when no answer arrived.
    m_view->view()->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 10000);
    return value;
}

QImage TestQHtmlViewContentAdapter::layerImage(int htmlid, int subid, const QString &layer)
{
    // The layer name goes into the script inside single quotes, so it must not contain one itself.
    const QString url = evaluate(QStringLiteral("QuestionPage.layerData(%1, %2, '%3')")
                                     .arg(htmlid)
                                     .arg(subid)
                                     .arg(layer))
                            .toString();
    // The page answers with a data URL; the base64 PNG follows the first comma.
    const int comma = url.indexOf(QLatin1Char(','));
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()), "PNG");
}

void TestQHtmlViewContentAdapter::pictures_data()
{
    // An empty expected error means the picture must be accepted; otherwise the adapter must
    // refuse it with exactly that message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("a picture") << "png"
                               << "";
    QTest::newRow("a jpeg picture") << "jpg"
                                    << "";
    QTest::newRow("text named like a picture") << "text"
                                               << "所选文件不是图片。";
    QTest::newRow("a file that is not there") << "missing"
                                              << "图片无法打开。";
    QTest::newRow("no file chosen") << "none"
                                    << "图片无法打开。";
}

// Every row takes a snapshot of layer Answer on item 1, calls AddPicture, and then checks the
// returned reason, the result and the layer itself against the row.
void TestQHtmlViewContentAdapter::pictures()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QString file;
    if (kind == QLatin1String("png") || kind == QLatin1String("jpg")) {
        file = writePicture(m_files.filePath(QStringLiteral("picture.") + kind), {80, 60}, Qt::red);
    } else if (kind == QLatin1String("text")) {
        // Text written under a .png name, so the adapter has to look at the content and not at the
        // suffix.
        file = m_files.filePath(QStringLiteral("notes.png"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("<script>alert(1)</script> not a picture");
    } else if (kind == QLatin1String("missing")) {
        file = m_files.filePath(QStringLiteral("gone.png"));
    }
    // A snapshot taken before the call, for comparison on both paths below.
    const QImage before = layerImage(1, -1, QStringLiteral("Answer"));
    QString reason;
    const bool added = m_adapter->AddPicture(QStringLiteral("Answer"), file, 1, -1, &reason);
    QCOMPARE(reason, error);
    QCOMPARE(added, error.isEmpty());
    QString changed;
    if (added) {
        // Drawing happens asynchronously in the page, so the check retries until the layer differs
        // from the snapshot.
        QTRY_VERIFY(layerImage(1, -1, QStringLiteral("Answer")) != before);
        // The "ischanged" query reports its answer as JSON through the out string; a picture added
        // here counts as a change.
        QVERIFY(m_adapter->SetHtml({{"msg", "ischanged"}, {"classname", "Answer"}, {"htmlid", 1}},
                                   &changed));
        QCOMPARE(changed, QStringLiteral("{\"value\":true}"));
    } else {
        // A short pause gives any late drawing time to happen before the layer is checked as
        // untouched.
        QTest::qWait(100);
        QCOMPARE(layerImage(1, -1, QStringLiteral("Answer")), before);
    }
}

void TestQHtmlViewContentAdapter::layerBytesRoundTrip()
{
    // Item 2 gets a blue 120 by 90 picture on layer Note.
    QVERIFY(m_adapter->AddPicture(
        QStringLiteral("Note"),
        writePicture(m_files.filePath(QStringLiteral("p.png")), {120, 90}, Qt::blue),
        2,
        -1));
    QByteArray bytes;
    // Retries until the bytes decode to a non-null PNG (the comparison is with the null image from
    // empty bytes) and the pixel at the picture's centre, (60, 45), is no longer transparent, that
    // is, until the picture is actually drawn.
    QTRY_VERIFY(m_adapter->GetLayerData(QStringLiteral("Note"), bytes, 2, -1)
                && QImage::fromData(bytes, "PNG") != QImage::fromData(QByteArray(), "PNG")
                && QImage::fromData(bytes, "PNG").pixelColor(60, 45) != QColor(0, 0, 0, 0));
    const QImage drawn = QImage::fromData(bytes, "PNG");
    // The bytes hold the whole layer at 920 by 240, not just the 120 by 90 picture.
    QCOMPARE(drawn.size(), QSize(920, 240));

    // Stored bytes drawn on another board come back the same, pixel for pixel.
    QVERIFY(m_adapter->SetLayerData(QStringLiteral("Note"), bytes, 3, -1));
    // Both sides are converted to ARGB32 so that a difference in pixel format alone does not fail
    // the comparison.
    QTRY_COMPARE(layerImage(3, -1, QStringLiteral("Note")).convertToFormat(QImage::Format_ARGB32),
                 drawn.convertToFormat(QImage::Format_ARGB32));
    // Restoring is not the student's change.
    QString changed;
    QVERIFY(
        m_adapter->SetHtml({{"msg", "ischanged"}, {"classname", "Note"}, {"htmlid", 3}}, &changed));
    QCOMPARE(changed, QStringLiteral("{\"value\":false}"));

    // After clearing, the pixel that held the picture is fully transparent again.
    QVERIFY(m_adapter->ClearLayer(QStringLiteral("Note"), 3, -1));
    QCOMPARE(layerImage(3, -1, QStringLiteral("Note")).pixelColor(60, 45).alpha(), 0);
    // A layer name that the page was not given is refused.
    QVERIFY(!m_adapter->SetLayerData(QStringLiteral("Nope"), bytes, 3, -1));
}

void TestQHtmlViewContentAdapter::selectAnswer_data()
{
    // The text given to SelectAnswerButton, and what the page must show for it afterwards.
    QTest::addColumn<int>("htmlid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one choice") << 1 << "B"
                                << "B";
    QTest::newRow("judgement true") << 2 << "1"
                                    << "对";
    QTest::newRow("judgement false") << 2 << "0"
                                     << "错";
    // The blank values go in as -3 and 5 joined by "@!|!@" and must land in the two blanks, which
    // the check reads back joined by '|'.
    QTest::newRow("blanks") << 3 << "-3@!|!@5"
                            << "-3|5";
}

void TestQHtmlViewContentAdapter::selectAnswer()
{
    QFETCH(int, htmlid);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QVERIFY(m_adapter->SelectAnswerButton(text, htmlid, -1));
    const QString item =
        QStringLiteral("document.querySelector('.item[data-htmlid=\"%1\"]')").arg(htmlid);
    // For the item, this collects the values of selected option buttons and of blank inputs
    // (data-value when set, else value), joined by '|'. An empty string means nothing was found.
    const QString selected =
        evaluate(item
                 + QStringLiteral(".querySelectorAll('.options button.selected, .blanks input')"
                                  ".length ? Array.from(document.querySelectorAll("
                                  "'.item[data-htmlid=\"%1\"] .options button.selected, "
                                  ".item[data-htmlid=\"%1\"] .blanks input')).map(function (e) {"
                                  " return e.dataset.value || e.value; }).join('|') : ''")
                       .arg(htmlid))
            .toString();
    QCOMPARE(selected, shown);
}

void TestQHtmlViewContentAdapter::showAndHideLayers()
{
    // The Explain canvas of item 1 is hidden when it carries the class "hidden".
    const QString hidden = QStringLiteral(
        "QuestionPage.findItem(1, -1).canvases['Explain'].classList.contains('hidden')");
    QVERIFY(m_adapter->HideLayer(QStringLiteral("Explain"), 1, -1));
    QCOMPARE(evaluate(hidden).toBool(), true);
    QVERIFY(m_adapter->ShowLayer(QStringLiteral("Explain"), 1, -1));
    QCOMPARE(evaluate(hidden).toBool(), false);
    // A board that is not on the page.
    QVERIFY(!m_adapter->ShowLayer(QStringLiteral("Explain"), 9, -1));
}

QTEST_MAIN(TestQHtmlViewContentAdapter)
#include "tst_qhtmlviewcontentadapter.moc"

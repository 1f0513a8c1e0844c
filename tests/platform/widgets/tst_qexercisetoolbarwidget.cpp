/*
 * Builds a window with the toolbar placed above a VantorWebBrowser2, the two joined by a
 * QHtmlViewContentAdapter. Before each case it loads the student question page from beside the
 * executable. Each toolbar click is checked twice: in the three arguments of
 * paintPenSettingChanged, and in the page's own tool state, which pageTool reads back. cleanup
 * destroys the window, and with it the view, adapter and toolbar that it parents.
 */
#include "qexercisetoolbarwidget.h"
#include "qhtmlviewcontentadapter.h"
#include "testdatalocation.h"
#include "vantorwebbrowser2.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The pen toolbar: what a click changes, on the real question page and in its signal.
class TestQExerciseToolbarWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clicksReachThePage_data();
    void clicksReachThePage();
    void sameOrInvalidValueChangesNothing();
    void panelOpensAndCloses();

private:
    QString pageTool();

    TestDataLocation m_data;
    // Owns the window; the three raw pointers below point at its children and are only valid
    // between init and cleanup.
    std::unique_ptr<QWidget> m_window;
    VantorWebBrowser2 *m_view = nullptr;
    QHtmlViewContentAdapter *m_adapter = nullptr;
    QExerciseToolbarWidget *m_toolbar = nullptr;
};

void TestQExerciseToolbarWidget::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_view = new VantorWebBrowser2(m_window.get());
    m_adapter = new QHtmlViewContentAdapter(m_view, m_window.get());
    m_toolbar = new QExerciseToolbarWidget(m_adapter, m_window.get());
    layout->addWidget(m_toolbar);
    layout->addWidget(m_view);
    m_window->resize(1024, 600);
    m_window->show();
    // The window is exposed before the page loads, so the clicks and the rendering happen in a
    // shown window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy loaded(m_view, &VantorWebBrowser2::DocumentComplete);
    m_view->Navigate(QCoreApplication::applicationDirPath()
                     + QStringLiteral("/html_views/classroom_win32_student_whole_qt.html"));
    // wait spins the event loop for up to 20 s, until DocumentComplete fires.
    QVERIFY(loaded.wait(20000));
}

void TestQExerciseToolbarWidget::cleanup()
{
    m_window.reset();
}

QString TestQExerciseToolbarWidget::pageTool()
{
    bool done = false;
    QString value;
    // runJavaScript answers asynchronously: the callback sets done, and qWaitFor spins the loop
    // until then or for 10 s. On a time-out the value stays empty and the caller's comparison
    // fails.
    m_view->view()->page()->runJavaScript(
        "var t = QuestionPage.state.tool; [t.size, t.colour, t.tool].join(',')",
        [&](const QVariant &v) {
            value = v.toString();
            done = true;
        });
    QTest::qWaitFor([&] { return done; }, 10000);
    return value;
}

void TestQExerciseToolbarWidget::clicksReachThePage_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("setting"); // size, colour, tool
    // The page starts at 1,0,0, and each row changes one field: a tool row changes the third, a
    // size row the first and a colour row the second; for example, the highlighter gives 1,0,1.
    QTest::newRow("highlighter") << "tool" << 1 << "1,0,1";
    QTest::newRow("eraser") << "tool" << 2 << "1,0,2";
    QTest::newRow("thickest") << "size" << 3 << "3,0,0";
    QTest::newRow("blue") << "colour" << 2 << "1,2,0";
}

void TestQExerciseToolbarWidget::clicksReachThePage()
{
    QFETCH(QString, group);
    QFETCH(int, index);
    QFETCH(QString, setting);
    QSignalSpy changed(m_toolbar, &QExerciseToolbarWidget::paintPenSettingChanged);
    // Size and colour buttons sit in the panel, so it is opened first; tool buttons are on the bar
    // itself.
    if (group != QLatin1String("tool")) {
        QTest::mouseClick(m_toolbar->panelButton(), Qt::LeftButton);
        QVERIFY(m_toolbar->isPanelOpen());
    }
    QAbstractButton *button = group == QLatin1String("tool")   ? m_toolbar->toolButton(index)
                              : group == QLatin1String("size") ? m_toolbar->sizeButton(index)
                                                               : m_toolbar->colorButton(index);
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one emission per click, with its three arguments in the same size, colour and tool
    // order.
    QCOMPARE(changed.count(), 1);
    const QStringList values = setting.split(',');
    QCOMPARE(changed.first().at(0).toInt(), values.at(0).toInt());
    QCOMPARE(changed.first().at(1).toInt(), values.at(1).toInt());
    QCOMPARE(changed.first().at(2).toInt(), values.at(2).toInt());
    QCOMPARE(pageTool(), setting);
}

void TestQExerciseToolbarWidget::sameOrInvalidValueChangesNothing()
{
    QSignalSpy changed(m_toolbar, &QExerciseToolbarWidget::paintPenSettingChanged);
    // Clicking the current tool, then setting a tool of 7, a size of -1 and a colour of
    // kColorCount, one past the last index, must emit nothing and leave the pen checked.
    QTest::mouseClick(m_toolbar->toolButton(QExerciseToolbarWidget::Pen), Qt::LeftButton);
    m_toolbar->setTool(7);
    m_toolbar->setSizeIndex(-1);
    m_toolbar->setColorIndex(QExerciseToolbarWidget::kColorCount);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_toolbar->tool(), int(QExerciseToolbarWidget::Pen));
    QVERIFY(m_toolbar->toolButton(QExerciseToolbarWidget::Pen)->isChecked());
}

void TestQExerciseToolbarWidget::panelOpensAndCloses()
{
    QVERIFY(!m_toolbar->isPanelOpen());
    QTest::mouseClick(m_toolbar->panelButton(), Qt::LeftButton);
    QVERIFY(m_toolbar->isPanelOpen());
    // An open panel shows its size buttons.
    QVERIFY(m_toolbar->sizeButton(0)->isVisible());
    m_toolbar->closePanel();
    QVERIFY(!m_toolbar->isPanelOpen());
    QTest::mouseClick(m_toolbar->panelButton(), Qt::LeftButton);
    // Two clicks toggle the panel open and then shut again.
    QTest::mouseClick(m_toolbar->panelButton(), Qt::LeftButton);
    QVERIFY(!m_toolbar->isPanelOpen());
}

QTEST_MAIN(TestQExerciseToolbarWidget)
#include "tst_qexercisetoolbarwidget.moc"

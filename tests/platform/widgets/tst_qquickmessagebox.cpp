/*
 * Checks QQuickMessageBox, the application's non-modal messages, on a real screen, along with the
 * Chinese Qt translations. The messages come from static factories that also list the visible ones
 * through visibleMessages(), and cleanup() closes whatever is left so that each test starts with
 * none showing. The tests cover that a message appears with its kind, text and optional title and
 * then deletes itself, that it stays above a focused full-screen window, and that two messages
 * showing at once do not overlap.
 */
#include "qquickmessagebox.h"
#include "qttranslations.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QtTest>

class TestQQuickMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void showsAndGoesAway_data();
    void showsAndGoesAway();
    void staysAboveAFullScreenWindow();
    void messagesDoNotCoverEachOther();
    void qtTextsAreChinese();
};

void TestQQuickMessageBox::cleanup()
{
    // Closes leftovers from a failed test and waits until the list is empty, since later tests
    // compare the whole list.
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    QTRY_VERIFY(QQuickMessageBox::visibleMessages().isEmpty());
}

void TestQQuickMessageBox::showsAndGoesAway_data()
{
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("warning with a title") << true << "提示" << "无法写入录制文件夹";
    QTest::newRow("information without a title") << false << "" << "已恢复未完成的录制";
}

void TestQQuickMessageBox::showsAndGoesAway()
{
    QFETCH(bool, warning);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // A QPointer turns null when the box is deleted, which is how the end of the test sees the box
    // leave.
    QPointer<QQuickMessageBox> box = warning
                                         ? QQuickMessageBox::warningMessage(title, text, 800)
                                         : QQuickMessageBox::informationMessage(title, text, 800);
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->kind(), warning ? QQuickMessageBox::Warning : QQuickMessageBox::Information);
    // The list holds this box alone, which also depends on cleanup() having emptied it.
    QCOMPARE(QQuickMessageBox::visibleMessages(), QList<QQuickMessageBox *>{box});
    QCOMPARE(box->findChild<QLabel *>("messageText")->text(), text);
    // The title label exists only when a title was given; an empty title means no title label at
    // all.
    QCOMPARE(box->findChild<QLabel *>("messageTitle") != nullptr, !title.isEmpty());
    // It neither takes the focus nor waits for an answer, and leaves by itself.
    QVERIFY(!box->isActiveWindow());
    // With 800 passed as the last argument, the box must be gone by itself within 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 3000);
    QVERIFY(QQuickMessageBox::visibleMessages().isEmpty());
}

void TestQQuickMessageBox::staysAboveAFullScreenWindow()
{
    // The board of the recording window: full screen, focused, as a teacher has it.
    QWidget board;
    // The board is made red through both a style sheet and its palette, so that any part of it
    // seen on the screen is red.
    board.setStyleSheet("background: #ff0000");
    board.setAutoFillBackground(true);
    QPalette palette = board.palette();
    palette.setColor(QPalette::Window, Qt::red);
    board.setPalette(palette);
    board.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    board.activateWindow();
    // Gives the window manager time to finish the switch to full screen and the activation.
    QTest::qWait(300);

    QQuickMessageBox *box = QQuickMessageBox::warningMessage("提示", "没有找到麦克风", 5000);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The board taking the focus again (a click on it) does not bury the message.
    board.raise();
    board.activateWindow();
    QTest::qWait(500);
    const QPoint centre = box->geometry().center();
    // Grabs the whole screen (window 0) rather than the box, so the check is on what is actually
    // on top there.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY(screen.rect().contains(centre));
    // A red centre means the board is covering the message. The failure message names the
    // WINDOW_MANAGER environment variable, or says there is none.
    QVERIFY2(screen.pixelColor(centre) != QColor(Qt::red),
             qPrintable(qEnvironmentVariable("WINDOW_MANAGER", "no window manager")));
}

void TestQQuickMessageBox::messagesDoNotCoverEachOther()
{
    QQuickMessageBox *first = QQuickMessageBox::warningMessage("", "图片无法打开", 3000);
    QQuickMessageBox *second = QQuickMessageBox::warningMessage("", "PPT导入失败", 3000);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    // The list is in the order the messages were made.
    QCOMPARE(QQuickMessageBox::visibleMessages(), (QList<QQuickMessageBox *>{first, second}));
    QVERIFY(!first->geometry().intersects(second->geometry()));
}

void TestQQuickMessageBox::qtTextsAreChinese()
{
    QVERIFY(installQtTranslations());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QFileDialog dialog;
    // A non-native dialog uses Qt's own widgets, whose labels the translations cover and which can
    // be found by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QVERIFY(dialog.findChild<QLabel *>("lookInLabel"));
    QVERIFY2(dialog.findChild<QLabel *>("lookInLabel")->text().contains(QStringLiteral("查找")),
             qPrintable(dialog.findChild<QLabel *>("lookInLabel")->text()));
}

QTEST_MAIN(TestQQuickMessageBox)
#include "tst_qquickmessagebox.moc"

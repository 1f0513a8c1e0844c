// The host's automation socket as a driver sees it: controls found by name or text with their
// place on the screen and whether a user could see and use them, refused requests, screenshots,
// and the same over a real local socket.
#include "automation.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPushButton>
#include <QQuickView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class TestHostAutomation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void find_data();
    void find();
    void refused_data();
    void refused();
    void screenshot();
    void overTheSocket();
    void neverOverAFile();

private:
    // Holds three buttons made in initTestCase as its children: one named and enabled, one
    // disabled, and one hidden after the form is shown.
    QWidget m_form;
    // Shows bar.qml, written into m_dir by initTestCase.
    QQuickView m_scene;
    QTemporaryDir m_dir;
};

void TestHostAutomation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_form.setWindowTitle(QStringLiteral("发布导学案"));
    auto *layout = new QVBoxLayout(&m_form);
    auto *publish = new QPushButton(QStringLiteral("发布"), &m_form);
    publish->setObjectName("publish");
    auto *disabled = new QPushButton(QStringLiteral("保存到本地"), &m_form);
    disabled->setEnabled(false);
    auto *hidden = new QPushButton(QStringLiteral("取消"), &m_form);
    layout->addWidget(publish);
    layout->addWidget(disabled);
    layout->addWidget(hidden);
    m_form.setGeometry(100, 100, 300, 200);
    m_form.show();
    // Hidden after show, so finds skip it unless asked for all items.
    hidden->hide();
    QVERIFY(QTest::qWaitForWindowExposed(&m_form));

    // A bar slid off its window stays a visible item but is not on the screen.
    const QByteArray qml =
        "import QtQuick 2.15\n"
        "Rectangle { width: 400; height: 100\n"
        "  Text { objectName: 'inside'; text: '完成观看'; y: 20 }\n"
        "  Rectangle { objectName: 'slidAway'; y: 90; width: 400; height: 100 }\n"
        "  Text { text: '留言'; opacity: 0 }\n"
        "}\n";
    const QString file = m_dir.filePath("bar.qml");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(qml);
    out.close();
    // The scene is loaded from a file because QQuickView takes its source as a URL.
    m_scene.setSource(QUrl::fromLocalFile(file));
    m_scene.setGeometry(500, 500, 400, 100);
    m_scene.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_scene));
}

void TestHostAutomation::find_data()
{
    // count is how many items must match; visible and enabled are checked on the first one only.
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("a button by its text") << R"({"cmd":"find","text":"发布"})" << 1 << true << true;
    QTest::newRow("a button by its name")
        << R"({"cmd":"find","name":"publish"})" << 1 << true << true;
    QTest::newRow("in the window named")
        << R"({"cmd":"find","text":"发布","window":"发布导学案"})" << 1 << true << true;
    QTest::newRow("in another window")
        << R"({"cmd":"find","text":"发布","window":"bar.qml"})" << 0 << false << false;
    QTest::newRow("part of a text")
        << R"({"cmd":"find","text":"导学","contains":true})" << 1 << true << true;
    QTest::newRow("a disabled button")
        << R"({"cmd":"find","text":"保存到本地"})" << 1 << true << false;
    QTest::newRow("a hidden button") << R"({"cmd":"find","text":"取消"})" << 0 << false << false;
    // With "all" hidden items are returned, reported as not visible though still enabled.
    QTest::newRow("a hidden button, asked for")
        << R"({"cmd":"find","text":"取消","all":true})" << 1 << false << true;
    QTest::newRow("a scene's text") << R"({"cmd":"find","text":"完成观看"})" << 1 << true << true;
    QTest::newRow("a transparent text") << R"({"cmd":"find","text":"留言"})" << 0 << false << false;
    QTest::newRow("an item off its window")
        << R"({"cmd":"find","name":"slidAway","all":true})" << 1 << false << true;
}

void TestHostAutomation::find()
{
    QFETCH(QString, request);
    QFETCH(int, count);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);

    const QJsonObject answer =
        HostAutomation::answer(QJsonDocument::fromJson(request.toUtf8()).object());
    // A request that matches nothing still succeeds, with an empty item list.
    QVERIFY(answer["ok"].toBool());
    const QJsonArray items = answer["items"].toArray();
    QCOMPARE(items.size(), count);
    // Nothing to check when no item is expected.
    if (count == 0)
        return;
    const QJsonObject item = items.first().toObject();
    QCOMPARE(item["visible"].toBool(), visible);
    QCOMPARE(item["enabled"].toBool(), enabled);
}

void TestHostAutomation::refused_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown") << R"({"cmd":"click"})"
                             << "unknown request \"click\"";
    // Error texts are compared in full.
    QTest::newRow("find without a what") << R"({"cmd":"find","window":"发布导学案"})"
                                         << "find needs a name, a text or a class";
    QTest::newRow("screenshot, relative path") << R"({"cmd":"screenshot","path":"shot.png"})"
                                               << "screenshot needs an absolute path";
    QTest::newRow("screenshot of no window")
        << R"({"cmd":"screenshot","path":"/tmp/x.png","window":"没有的窗口"})"
        << "no window shown matches 没有的窗口";
}

void TestHostAutomation::refused()
{
    QFETCH(QString, request);
    QFETCH(QString, error);
    const QJsonObject answer =
        HostAutomation::answer(QJsonDocument::fromJson(request.toUtf8()).object());
    QVERIFY(!answer["ok"].toBool());
    QCOMPARE(answer["error"].toString(), error);
}

void TestHostAutomation::screenshot()
{
    // The shots folder does not exist yet, so a successful answer has to make it.
    const QString path = m_dir.filePath("shots/form.png");
    const QJsonObject answer =
        HostAutomation::answer({{"cmd", "screenshot"}, {"path", path}, {"window", "发布导学案"}});
    QVERIFY2(answer["ok"].toBool(), qPrintable(answer["error"].toString()));
    const QImage shot(path);
    // The image must cover the window's frame, decorations included, not only its client area.
    QCOMPARE(shot.size(), m_form.windowHandle()->frameGeometry().size());
}

void TestHostAutomation::overTheSocket()
{
    // Lives only for this test; its socket file is in m_dir.
    HostAutomation automation;
    const QString path = m_dir.filePath("automation.sock");
    QString problem;
    QVERIFY2(automation.listen(path, &problem), qPrintable(problem));
    // Only this user may connect.
    QCOMPARE(QFileInfo(path).permissions()
                 & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());

    QLocalSocket socket;
    socket.connectToServer(path);
    QVERIFY(socket.waitForConnected(5000));
    // Two requests in one write, one per line; the second is not JSON and must still get its own
    // answer line, in order.
    socket.write("{\"cmd\":\"find\",\"name\":\"publish\"}\nnot json\n");
    QStringList lines;
    // Lines are gathered across reads until both answers have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(
        (lines += QString::fromUtf8(socket.readAll()).split('\n', Qt::SkipEmptyParts),
         lines.size() >= 2),
        5000);
    const QJsonObject found = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
    QCOMPARE(found["items"].toArray().size(), 1);
    // The rect is [x, y, width, height] in screen coordinates, matched against the button's global
    // position.
    const QJsonArray rect = found["items"].toArray().first()["rect"].toArray();
    const QWidget *publish = m_form.findChild<QWidget *>("publish");
    QCOMPARE(QRect(rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt()),
             QRect(publish->mapToGlobal(QPoint(0, 0)), publish->size()));
    // A bad line is answered with an error rather than ending the connection.
    QVERIFY(lines.at(1).contains("not a JSON object"));
}

void TestHostAutomation::neverOverAFile()
{
    const QString path = m_dir.filePath("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a user's file");
    file.close();
    HostAutomation automation;
    QString problem;
    // listen refuses a path that holds an ordinary file.
    QVERIFY(!automation.listen(path, &problem));
    QCOMPARE(problem, path + " exists and is not a socket");
    // The file keeps its 13 bytes, the length of "a user's file", so listen left it untouched.
    QCOMPARE(QFileInfo(path).size(), qint64(13));
}

// QTEST_MAIN creates a QApplication here, which the widgets need.
QTEST_MAIN(TestHostAutomation)
#include "tst_hostautomation.moc"

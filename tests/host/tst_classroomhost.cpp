#include <QtTest>

// Starts the real classroom host as a user would, with its own data folder, and checks that it
// loads the module and signs the user in.
class TestClassroomHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndLoadsModule();
    void badOptions_data();
    void badOptions();

private:
    QString hostPath() const { return QCoreApplication::applicationDirPath() + "/classroom"; }
    QTemporaryDir m_dir;
};

void TestClassroomHost::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("the host opens windows and needs a display; the test script provides one with Xvfb");
}

void TestClassroomHost::startsAndLoadsModule()
{
    const QString data = m_dir.filePath("teacher-data");
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(hostPath(), {"--user", "1001", "--data-dir", data});
    QVERIFY2(host.waitForStarted(10000), qPrintable(host.errorString()));

    // The data folder given is the data location itself: the module's log appears right in it.
    const QDir logs(data + "/log/guidance");
    QTRY_VERIFY_WITH_TIMEOUT(!logs.entryList({"guidance{*}.log"}, QDir::Files).isEmpty(), 30000);
    QCOMPARE(host.state(), QProcess::Running);
    const QString logPath = logs.filePath(logs.entryList({"guidance{*}.log"}, QDir::Files).first());
    const QRegularExpression initLine(
        "^<\\d{8} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}> GuidanceImplement::Init, ");
    auto logText = [&logPath] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    QTRY_VERIFY(initLine.match(logText()).hasMatch());

    host.terminate();
    QVERIFY(host.waitForFinished(10000));
}

void TestClassroomHost::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("user not a number") << QStringList{"--user", "abc"} << 2 << "positive user id";
    QTest::newRow("unknown user") << QStringList{"--user", "99999"} << 2 << "no user with id 99999";
    QTest::newRow("missing module")
        << QStringList{"--user", "1001", "--module", "/nonexistent/lib.so"} << 1
        << "cannot load the module";
}

void TestClassroomHost::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess host;
    // A module that cannot be loaded is also shown in a message box, which nobody closes here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(hostPath(), arguments << "--data-dir" << m_dir.filePath("bad"));
    QVERIFY(host.waitForStarted(10000));
    if (exitCode == 1) {
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += host.readAllStandardError()).contains(message.toUtf8()),
                                 20000);
        host.kill();
        host.waitForFinished(5000);
        return;
    }
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitCode(), exitCode);
    QVERIFY2(host.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestClassroomHost)
#include "tst_classroomhost.moc"

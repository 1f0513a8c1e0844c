/*
 * Starts the classroom executable found next to this test in a child process and judges it only by
 * its exit code, its output and the files it writes. startsAndLoadsModule and badOptions need
 * DISPLAY or WAYLAND_DISPLAY and skip without one, while answersWithoutDisplay removes those
 * variables so the host must answer before it opens any window. All tests share one temporary
 * folder, checked in initTestCase, each in its own subfolder; geteuid lets the read-only row skip
 * when run as root.
 */
#include <unistd.h>

#include <QtTest>

// Starts the real classroom host as a user would, with its own data folder, and checks that it
// loads the module and signs the user in, and that what it cannot run with is refused before it
// needs a display.
class TestClassroomHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndLoadsModule();
    void badOptions_data();
    void badOptions();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();

private:
    // True when either variable is non-empty; whether the display actually works is not checked.
    static bool hasDisplay();
    QString hostPath() const { return QCoreApplication::applicationDirPath() + "/classroom"; }
    // Made with the test object and removed when it is destroyed.
    QTemporaryDir m_dir;
};

void TestClassroomHost::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

bool TestClassroomHost::hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void TestClassroomHost::startsAndLoadsModule()
{
    if (!hasDisplay())
        QSKIP("the host opens windows and needs a display; the test script provides one with Xvfb");
    const QString data = m_dir.filePath("teacher-data");
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // teacher-data does not exist beforehand, so the host has to make it along with log/guidance
    // inside it.
    host.start(hostPath(), {"--user", "1001", "--data-dir", data});
    QVERIFY2(host.waitForStarted(10000), qPrintable(host.errorString()));

    // The data folder given is the data location itself: the module's log appears right in it.
    const QDir logs(data + "/log/guidance");
    QTRY_VERIFY_WITH_TIMEOUT(!logs.entryList({"guidance{*}.log"}, QDir::Files).isEmpty(), 30000);
    // The host must still be running once its log appears, not have exited after starting.
    QCOMPARE(host.state(), QProcess::Running);
    const QString logPath = logs.filePath(logs.entryList({"guidance{*}.log"}, QDir::Files).first());
    // Without a multiline option ^ matches only at the start of the text, so the Init line must be
    // the log's first line.
    const QRegularExpression initLine(
        "^<\\d{8} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}> GuidanceImplement::Init, ");
    auto logText = [&logPath] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    // Retried because the line may be written after the file appears.
    QTRY_VERIFY(initLine.match(logText()).hasMatch());

    // Only a clean finish within 10 s is checked, not the exit code.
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
    if (!hasDisplay())
        QSKIP("the host opens windows and needs a display; the test script provides one with Xvfb");
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess host;
    // A module that cannot be loaded is also shown in a message box, which nobody closes here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    // The arguments are extended on this row's copy with a data folder of its own.
    host.start(hostPath(), arguments << "--data-dir" << m_dir.filePath("bad"));
    QVERIFY(host.waitForStarted(10000));
    // With exit code 1 the host stays open behind its message box, so the test waits for the
    // message on stderr and then kills it. The text read is added up across retries because each
    // readAllStandardError empties the channel.
    if (exitCode == 1) {
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += host.readAllStandardError()).contains(message.toUtf8()),
                                 20000);
        host.kill();
        host.waitForFinished(5000);
        return;
    }
    // Rows with exit code 2 must end by themselves within 30 s.
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitCode(), exitCode);
    QVERIFY2(host.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
}

void TestClassroomHost::answersWithoutDisplay_data()
{
    // What the host answers before it opens a window, run as on a machine without a display.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("help") << "help" << 0 << "--data-dir <dir>";
    QTest::newRow("unknown option") << "unknown" << 2 << "Unknown option 'colour'";
    QTest::newRow("data folder is a regular file") << "file" << 2 << "is not a folder";
    QTest::newRow("data folder inside a regular file") << "under-file" << 2 << "cannot be made";
    QTest::newRow("data folder nobody may write") << "proc" << 2 << "cannot be written";
    QTest::newRow("read-only data folder") << "read-only" << 2 << "cannot be written";
}

void TestClassroomHost::answersWithoutDisplay()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QStringList arguments;
    const QString file = m_dir.filePath("plain-file");
    // The under-file row points inside this plain file, so the data folder can never be made.
    if (kind == "file" || kind == "under-file") {
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("notes");
    }
    if (kind == "help") {
        arguments << "--help";
    } else if (kind == "unknown") {
        arguments << "--colour"
                  << "blue";
    } else if (kind == "file") {
        arguments << "--user"
                  << "1001"
                  << "--data-dir" << file;
    } else if (kind == "under-file") {
        arguments << "--user"
                  << "1001"
                  << "--data-dir" << file + "/data";
    } else if (kind == "proc") {
        // The kernel's process folder refuses new files whoever asks, root included.
        arguments << "--user"
                  << "1001"
                  << "--data-dir"
                  << "/proc/1";
    } else {
        if (geteuid() == 0)
            QSKIP("root writes into any folder; the row above covers it");
        const QString folder = m_dir.filePath("read-only");
        QVERIFY(QDir().mkpath(folder));
        // Owner may read and enter, but nobody may write.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        arguments << "--user"
                  << "1001"
                  << "--data-dir" << folder;
    }
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed, any attempt to open a window would fail, so the expected answers must
    // come first.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    host.setProcessEnvironment(env);
    host.start(hostPath(), arguments);
    QVERIFY2(host.waitForStarted(10000), qPrintable(host.errorString()));
    QVERIFY(host.waitForFinished(30000));
    // Help may go to stdout and errors to stderr, so both are searched.
    const QByteArray output = host.readAllStandardOutput() + host.readAllStandardError();
    // Rules out a crash, which would carry no meaningful exit code.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exitCode);
    QVERIFY2(output.contains(message.toUtf8()), output.constData());
}

QTEST_GUILESS_MAIN(TestClassroomHost)
#include "tst_classroomhost.moc"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// Hosts started on one school folder share that school: a teacher's host makes the demo school,
// and a student's host started afterwards signs in as a student the school gained meanwhile.
class TestHostSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoHostsShareOneSchool();
    void brokenSchoolIsReported();

private:
    bool startHost(QProcess &host, const QStringList &arguments);
    QString hostPath() const { return QCoreApplication::applicationDirPath() + "/classroom"; }
    QTemporaryDir m_dir;
};

void TestHostSchool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("the host opens windows and needs a display; the test script provides one with Xvfb");
}

bool TestHostSchool::startHost(QProcess &host, const QStringList &arguments)
{
    host.start(hostPath(), arguments);
    if (!host.waitForStarted(10000))
        return false;
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && host.state() == QProcess::Running) {
        host.waitForReadyRead(200);
        errors += host.readAllStandardError();
        if (errors.contains("signed in as"))
            return true;
    }
    qWarning().noquote() << errors;
    return false;
}

void TestHostSchool::twoHostsShareOneSchool()
{
    const QString school = m_dir.filePath("school");
    QProcess teacher;
    QVERIFY(startHost(
        teacher, {"--user", "1001", "--school", school, "--data-dir", m_dir.filePath("teacher")}));
    QVERIFY(QFileInfo(school + "/school.db").isFile());

    // The school gains a student; a second host on the same school knows her.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "school");
        db.setDatabaseName(school + "/school.db");
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("INSERT INTO users(id, name, role) VALUES(3005, '新同学', 2)"));
        QVERIFY(query.exec("INSERT INTO class_members(class_id, user_id) VALUES(701, 3005)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("school");
    QProcess student;
    QVERIFY(startHost(
        student, {"--user", "3005", "--school", school, "--data-dir", m_dir.filePath("student")}));
    QCOMPARE(teacher.state(), QProcess::Running);
    QCOMPARE(student.state(), QProcess::Running);
    // Each host keeps its own data, and no second school appeared in either.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("teacher/school")));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("student/school")));

    for (QProcess *host : {&student, &teacher}) {
        host->terminate();
        QVERIFY(host->waitForFinished(10000));
    }
}

void TestHostSchool::brokenSchoolIsReported()
{
    const QString school = m_dir.filePath("broken");
    QDir().mkpath(school);
    QFile store(school + "/school.db");
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(QByteArray("not a database").repeated(64));
    store.close();

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The error is also shown in a message box, which nobody closes here.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(hostPath(),
               {"--user", "1001", "--school", school, "--data-dir", m_dir.filePath("broken-data")});
    QVERIFY(host.waitForStarted(10000));
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += host.readAllStandardError()).contains("cannot use the school"), 20000);
    host.kill();
    host.waitForFinished(5000);
    QVERIFY(store.open(QIODevice::ReadOnly));
    QCOMPARE(store.readAll(), QByteArray("not a database").repeated(64));
}

QTEST_GUILESS_MAIN(TestHostSchool)
#include "tst_hostschool.moc"

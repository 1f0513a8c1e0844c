#include "testschoolserver.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// Hosts started on one school share that school: a teacher's host makes the demo school, and a
// student's host started afterwards signs in as a student the school gained meanwhile. The
// school is a folder, or on the "-server" run a database on the PostgreSQL school server.
class TestHostSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoHostsShareOneSchool();
    void brokenSchoolIsReported();
    void cleanup();

private:
    // A new school: its --school value, and a connection of the test's own to its store.
    QString newSchool(const QString &name, QStringList *hostArguments);
    QSqlDatabase rawStore(const QString &school);
    QString m_server;
    bool startHost(QProcess &host, const QStringList &arguments);
    QString hostPath() const { return QCoreApplication::applicationDirPath() + "/classroom"; }
    QTemporaryDir m_dir;
};

void TestHostSchool::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("the host opens windows and needs a display; the test script provides one with Xvfb");
}

void TestHostSchool::cleanup()
{
    if (QSqlDatabase::contains("school"))
        QSqlDatabase::removeDatabase("school");
    if (!m_server.isEmpty())
        TestSchoolServer::dropSchool(m_server);
    m_server.clear();
}

QString TestHostSchool::newSchool(const QString &name, QStringList *hostArguments)
{
    const QString folder = m_dir.filePath(name);
    if (!TestSchoolServer::wanted()) {
        *hostArguments << "--school" << folder;
        return folder;
    }
    QString error;
    m_server = TestSchoolServer::createSchool(&error);
    if (m_server.isEmpty())
        qWarning().noquote() << error;
    *hostArguments << "--school" << m_server << "--school-files" << folder;
    return m_server;
}

QSqlDatabase TestHostSchool::rawStore(const QString &school)
{
    if (TestSchoolServer::wanted())
        return TestSchoolServer::open(school, "school");
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "school");
    db.setDatabaseName(school + "/school.db");
    db.open();
    return db;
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
    QStringList schoolArguments;
    const QString school = newSchool("school", &schoolArguments);
    QVERIFY(!school.isEmpty());
    QProcess teacher;
    QVERIFY(startHost(teacher,
                      QStringList{"--user", "1001", "--data-dir", m_dir.filePath("teacher")}
                          + schoolArguments));

    // The school gains a student; a second host on the same school knows her.
    {
        QSqlDatabase db = rawStore(school);
        QVERIFY(db.isOpen());
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT COUNT(*) FROM users") && query.next());
        QCOMPARE(query.value(0).toInt(), 8);
        QVERIFY(query.exec("INSERT INTO users(id, name, role) VALUES(3005, '新同学', 2)"));
        QVERIFY(query.exec("INSERT INTO class_members(class_id, user_id) VALUES(701, 3005)"));
        db.close();
    }
    QProcess student;
    QVERIFY(startHost(student,
                      QStringList{"--user", "3005", "--data-dir", m_dir.filePath("student")}
                          + schoolArguments));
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
    QStringList schoolArguments;
    const QString school = newSchool("broken", &schoolArguments);
    QVERIFY(!school.isEmpty());
    QFile store(school + "/school.db");
    if (TestSchoolServer::wanted()) {
        // A server school written by a newer version.
        QSqlDatabase db = rawStore(school);
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE schema_version(version INTEGER NOT NULL)"));
        QVERIFY(query.exec("INSERT INTO schema_version VALUES(999)"));
    } else {
        QDir().mkpath(school);
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(QByteArray("not a database").repeated(64));
        store.close();
    }

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The error is also shown in a message box, which nobody closes here.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(hostPath(),
               QStringList{"--user", "1001", "--data-dir", m_dir.filePath("broken-data")}
                   + schoolArguments);
    QVERIFY(host.waitForStarted(10000));
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += host.readAllStandardError()).contains("cannot use the school"), 20000);
    host.kill();
    host.waitForFinished(5000);
    if (TestSchoolServer::wanted()) {
        QSqlDatabase db = rawStore(school);
        QCOMPARE(db.tables(), QStringList{"schema_version"});
        return;
    }
    QVERIFY(store.open(QIODevice::ReadOnly));
    QCOMPARE(store.readAll(), QByteArray("not a database").repeated(64));
}

QTEST_GUILESS_MAIN(TestHostSchool)
#include "tst_hostschool.moc"

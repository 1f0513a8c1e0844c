#include "commondata.h"
#include "datastore.h"
#include "schoolexport.h"
#include "schoolfixture.h"
#include "serverstore.h"

#include <sys/types.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

using namespace SchoolOps;

// What a school on a PostgreSQL server must survive that a school in a folder never meets: the
// server restarting under running hosts, a stalled server, two writers colliding, and a school
// moved onto it from a folder.
class TestServerSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reconnectsAfterServerRestart();
    void serialisationFailureIsRetried();
    void changeScanMissesNoWriteInFlight();
    void stalledServerTimesOut();
    void schoolIsCopiedFromAFolder();

private:
    static QString runScript(const QStringList &arguments);
};

namespace {

// Counts the data layer's warnings that name a PostgreSQL serialisation failure.
QAtomicInt g_serialisationFailures;
QtMessageHandler g_previousHandler = nullptr;

void countSerialisationFailures(QtMsgType type,
                                const QMessageLogContext &context,
                                const QString &text)
{
    if (text.contains(QLatin1String("could not serialize")))
        g_serialisationFailures.ref();
    g_previousHandler(type, context, text);
}

// Row counts of the school store's tables, by table.
QMap<QString, int> tableCounts()
{
    QMap<QString, int> counts;
    QSqlDatabase db = DataStore::server();
    for (const QString &table : SchoolExport::schoolTables()) {
        QSqlQuery query(db);
        counts[table] =
            query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && query.next()
                ? query.value(0).toInt()
                : -1;
    }
    return counts;
}

} // namespace

void TestServerSchool::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
}

void TestServerSchool::cleanup()
{
    SchoolFixture::freeUpdaters();
    SchoolSettings::setServerTimeoutMs(15000);
}

QString TestServerSchool::runScript(const QStringList &arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(SCHOOL_SERVER_SCRIPT), arguments);
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        return QString();
    return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
}

void TestServerSchool::reconnectsAfterServerRestart()
{
    // A cluster of this test's own: restarting the shared one would cut off the tests running
    // beside this one.
    QTemporaryDir cluster;
    QTemporaryDir files;
    const QString address = runScript({cluster.path()});
    QVERIFY2(!address.isEmpty(), "scripts/school-server did not start a server");
    const QByteArray passwords = qgetenv("PGPASSFILE");
    auto restore = qScopeGuard([&] {
        SchoolFixture::freeUpdaters();
        DataWorker::instance().stop();
        DataStore::closeThreadConnections();
        runScript({"--stop", cluster.path()});
        qputenv("PGPASSFILE", passwords);
    });
    qputenv("PGPASSFILE", QFile::encodeName(cluster.filePath("pgpass")));
    TestDataLocation data;
    QString error;
    QVERIFY(SchoolSettings::setSchool(address, &error));
    SchoolSettings::setFilesRoot(files.path());
    QVERIFY2(DemoSchool::populate(&error), qPrintable(error));

    GuidanceData teacher(1001);
    QCOMPARE(create(teacher, newCase(1001, QStringLiteral("重启之前"))), 1);
    TeachCaseLocalItemListPtr list;
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list), 1);
    UserGuidanceUpdater *updater = UserGuidanceUpdater::UpdaterInstance(1001);
    QSignalSpy updates(updater, &UserGuidanceUpdater::OnUpdateFinished);

    // The server restarts under the running host: both its connections (this thread's and the
    // data worker's) are dead, and the next operation on each opens a new one.
    QVERIFY2(!runScript({"--restart", cluster.path()}).isEmpty(), "the server did not restart");
    TeachingCaseItemPtr after = newCase(1001, QStringLiteral("重启之后"));
    QCOMPARE(create(teacher, after), 1);
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list), 2);
    QCOMPARE(names(list), QStringList({"重启之后", "重启之前"}));
    updater->Update(1);
    QTRY_COMPARE(updates.count(), 1);
    const auto records = updates.first().at(1).value<QVector<SyncUserTeachingCaseInfo>>();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().guid, after->guid);
}

void TestServerSchool::serialisationFailureIsRetried()
{
    SchoolFixture school;
    QVERIFY(school.populate());
    g_serialisationFailures = 0;
    g_previousHandler = qInstallMessageHandler(countSerialisationFailures);
    auto restore = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });

    // Another host's write that reads the teacher's folders and will change the teacher, and
    // holds the change log while the data layer makes a folder.
    QSqlDatabase other = TestSchoolServer::open(school.school(), "other-host");
    QVERIFY(other.isOpen());
    QSqlQuery write(other);
    QVERIFY(write.exec("BEGIN ISOLATION LEVEL SERIALIZABLE"));
    QVERIFY(write.exec("SELECT COUNT(*) FROM folders WHERE user_id = 1001") && write.next());
    QVERIFY(write.exec("LOCK TABLE changes IN EXCLUSIVE MODE"));

    CommonData data(1001);
    QSignalSpy created(&data, &CommonData::OnFolderCreate);
    auto folder = FolderSubmitInfoPtr::create();
    folder->guid = QUuid::createUuid();
    folder->name = QStringLiteral("并发的文件夹");
    folder->listKind = TeachingCaseListKind::TeacherUnpublished;
    folder->userId = 1001;
    data.CreateFolder(3, folder);

    // Once the folder's write waits for the change log, the other host changes what that write
    // read and commits first: the folder's write cannot commit as it stands.
    QSqlDatabase watcher = TestSchoolServer::open(school.school(), "watcher");
    auto waiting = [&watcher] {
        QSqlQuery query(watcher);
        return query.exec("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                          "WHERE c.relname = 'changes' AND NOT l.granted AND l.database = "
                          "(SELECT oid FROM pg_database WHERE datname = current_database())")
               && query.next() && query.value(0).toInt() == 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), 10000);
    QVERIFY(write.exec("UPDATE users SET name = name || '' WHERE id = 1001"));
    QVERIFY(write.exec("COMMIT"));

    QVERIFY(created.wait(20000));
    QCOMPARE(created.first().at(1).toInt(), 1);
    QVERIFY2(g_serialisationFailures.loadRelaxed() > 0, "the two writes did not collide");
    FolderInfosPtr folders;
    data.GetFolderList(TeachingCaseListKind::TeacherUnpublished, folders);
    int made = 0;
    for (const FolderInfo &info : *folders)
        made += info.guid == folder->guid;
    QCOMPARE(made, 1);
}

void TestServerSchool::changeScanMissesNoWriteInFlight()
{
    // Another host's write has logged its change and not committed yet when this host writes and
    // an updater looks. The updater must report both once both are committed: a change log
    // numbered in insertion order but read in commit order would have it skip the other host's.
    // The scans run here, as an updater's do on the data worker, which this host's write keeps
    // busy meanwhile.
    SchoolFixture school;
    QVERIFY(school.populate());
    QSqlDatabase db = DataStore::server();
    const qint64 since = ServerStore::lastChange(db);
    QVERIFY(since > 0);

    const QUuid early = QUuid::createUuid();
    QSqlDatabase other = TestSchoolServer::open(school.school(), "other-host");
    QSqlQuery write(other);
    QVERIFY(write.exec("BEGIN"));
    write.prepare("INSERT INTO cases(guid, user_id, name) VALUES(?, 1001, '另一台电脑的导学案')");
    write.addBindValue(early.toString());
    QVERIFY(write.exec());
    write.prepare("INSERT INTO changes(entity, guid, user_id) VALUES('case', ?, 1001)");
    write.addBindValue(early.toString());
    QVERIFY(write.exec());

    GuidanceData teacher(1001);
    QSignalSpy created(&teacher, &GuidanceData::OnGuidanceCreate);
    TeachingCaseItemPtr late = newCase(1001, QStringLiteral("本机的导学案"));
    teacher.CreateGuidance(0, late);
    // This host's write either waits for the other or (wrongly) commits first.
    QSqlDatabase watcher = TestSchoolServer::open(school.school(), "watcher");
    auto waiting = [&watcher] {
        QSqlQuery query(watcher);
        return query.exec("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND database = "
                          "(SELECT oid FROM pg_database WHERE datname = current_database())")
               && query.next() && query.value(0).toInt() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting() || !created.isEmpty(), 10000);
    ServerStore::OwnChanges first;
    QVERIFY(ServerStore::ownChanges(db, 1001, since, first));
    QVERIFY(write.exec("COMMIT"));
    QVERIFY(!created.isEmpty() || created.wait(10000));
    QCOMPARE(created.first().at(1).toInt(), 1);
    ServerStore::OwnChanges second;
    QVERIFY(ServerStore::ownChanges(db, 1001, first.lastSeq, second));

    QSet<QUuid> reported;
    for (const SyncUserTeachingCaseInfo &record : first.records + second.records)
        reported.insert(record.guid);
    QVERIFY2(reported.contains(early), "the other host's case was skipped");
    QVERIFY(reported.contains(late->guid));
}

void TestServerSchool::stalledServerTimesOut()
{
    SchoolFixture school;
    QVERIFY(school.populate());
    SchoolSettings::setServerTimeoutMs(2000);
    GuidanceData teacher(1001);
    QCOMPARE(create(teacher, newCase(1001, QStringLiteral("停顿之前"))), 1);
    TeachCaseLocalItemListPtr list;
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list), 1);

    // The server processes that serve this school's connections stop answering, as behind a
    // stalled network: the kernel still takes what is sent, nothing comes back.
    QSqlDatabase admin = TestSchoolServer::open(school.school(), "stopper");
    QSqlQuery query(admin);
    QVERIFY(query.exec("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                       "pid <> pg_backend_pid()"));
    QVector<pid_t> stopped;
    auto resume = qScopeGuard([&stopped] {
        for (pid_t pid : stopped)
            ::kill(pid, SIGCONT);
    });
    while (query.next()) {
        const pid_t pid = query.value(0).toInt();
        if (::kill(pid, SIGSTOP) != 0)
            QSKIP("the server's processes belong to another user, who alone may stop them");
        stopped.append(pid);
    }
    QVERIFY(!stopped.isEmpty());

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list), -1);
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    QCOMPARE(create(teacher, newCase(1001, QStringLiteral("停顿之中"))), 0);
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));

    resume.dismiss();
    for (pid_t pid : stopped)
        ::kill(pid, SIGCONT);
    // The next operations open new connections; what was refused was not written.
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list), 1);
    QCOMPARE(create(teacher, newCase(1001, QStringLiteral("停顿之后"))), 1);
}

void TestServerSchool::schoolIsCopiedFromAFolder()
{
    // A school in a folder with a case published, watched and remarked on.
    QTemporaryDir folder;
    TestDataLocation data;
    SchoolSettings::setSchoolDir(folder.path());
    QString error;
    QVERIFY2(DemoSchool::populate(&error), qPrintable(error));
    GuidanceData teacher(1001);
    TeachingCaseItemPtr item = newCase(1001, QStringLiteral("搬到服务器"));
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, 1001, item->guid, {DemoSchool::kClassOne}), 1);
    const TeachCaseLocalItemPtr delivery =
        received(2001, item->guid, TeachingCaseListKind::StudentUnviewed);
    QVERIFY(delivery);
    GuidanceData student(2001);
    QCOMPARE(submit(student, 2001, delivery->guid), 1);
    // Answers, notes, favourites and clicks, with layers of every byte value: the server keeps
    // them as bytea, the folder as blobs.
    QByteArray layer;
    for (int i = 0; i < 4096; ++i)
        layer.append(char(i * 7));
    const QString question = QUuid::createUuid().toString();
    {
        QSqlDatabase db = DataStore::server();
        QSqlQuery insert(db);
        QVERIFY(insert.prepare("INSERT INTO question_answers(user_id, question_guid, answer_layer) "
                               "VALUES(2001, ?, ?)"));
        insert.addBindValue(question);
        insert.addBindValue(layer);
        QVERIFY(insert.exec());
        QVERIFY(insert.prepare(
            "INSERT INTO question_notes(user_id, question_guid, notes) VALUES(1001, ?, ?)"));
        insert.addBindValue(question);
        insert.addBindValue(layer.left(100));
        QVERIFY(insert.exec());
        QVERIFY(insert.prepare(
            "INSERT INTO favorites(user_id, question_guid, category) VALUES(2001, ?, 1)"));
        insert.addBindValue(question);
        QVERIFY(insert.exec());
        QVERIFY(insert.prepare("INSERT INTO attachment_clicks(delivery_guid, user_id, file_guid, "
                               "clicks) VALUES(?, 2001, ?, 3)"));
        insert.addBindValue(delivery->guid.toString());
        insert.addBindValue(QUuid::createUuid().toString());
        QVERIFY(insert.exec());
        QVERIFY(insert.prepare(
            "INSERT INTO user_records(user_id, record_guid, name) VALUES(2001, ?, '改过的名字')"));
        insert.addBindValue(item->guid.toString());
        QVERIFY(insert.exec());
        const QString message = QUuid::createUuid().toString();
        QVERIFY(insert.prepare("INSERT INTO messages(guid, business_type, message_type, "
                               "sender_id, text, case_guid) VALUES(?, 1, 1, 2001, '老师好', ?)"));
        insert.addBindValue(message);
        insert.addBindValue(item->guid.toString());
        QVERIFY(insert.exec());
        QVERIFY(insert.prepare(
            "INSERT INTO message_receivers(message_guid, user_id) VALUES(?, 1001)"));
        insert.addBindValue(message);
        QVERIFY(insert.exec());
    }
    const QMap<QString, int> before = tableCounts();
    QVERIFY(before.value("submissions") == 1 && before.value("changes") > 0);
    for (auto count = before.cbegin(); count != before.cend(); ++count)
        QVERIFY2(count.value() > 0,
                 qPrintable(count.key() + " is empty: its copy would go untested"));
    TeachCaseLocalItemListPtr viewed;
    QCOMPARE(student.GetUserGuidanceList(TeachingCaseListKind::StudentViewed, viewed), 1);

    const QString server = TestSchoolServer::createSchool(&error);
    QVERIFY2(!server.isEmpty(), qPrintable(error));
    auto drop = qScopeGuard([&server] {
        DataWorker::instance().stop();
        DataStore::closeThreadConnections();
        TestSchoolServer::dropSchool(server);
    });
    auto exportTo = [&](QByteArray *output) {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        host.setProcessEnvironment(env);
        host.start(QCoreApplication::applicationDirPath() + "/classroom",
                   {"--school", folder.path(), "--school-export-to", server});
        if (!host.waitForFinished(60000))
            return -1;
        *output = host.readAllStandardOutput() + host.readAllStandardError();
        return host.exitCode();
    };
    QByteArray output;
    QCOMPARE(exportTo(&output), 0);
    QVERIFY2(output.contains("--school-files " + folder.path().toUtf8()), output.constData());

    // The hosts now name the server, with the school's files where they were.
    QVERIFY(SchoolSettings::setSchool(server, &error));
    SchoolSettings::setFilesRoot(folder.path());
    QCOMPARE(tableCounts(), before);
    {
        QSqlQuery read(DataStore::server());
        QVERIFY(read.prepare("SELECT answer_layer FROM question_answers WHERE question_guid = ?"));
        read.addBindValue(question);
        QVERIFY(read.exec() && read.next());
        QCOMPARE(read.value(0).toByteArray(), layer);
        QVERIFY(read.prepare("SELECT notes FROM question_notes WHERE question_guid = ?"));
        read.addBindValue(question);
        QVERIFY(read.exec() && read.next());
        QCOMPARE(read.value(0).toByteArray(), layer.left(100));
    }
    QCOMPARE(student.GetUserGuidanceList(TeachingCaseListKind::StudentViewed, viewed), 1);
    QCOMPARE(viewed->first()->name, item->name);
    BookResourceInfosPtr books;
    QCOMPARE(CommonData(1001).GetBookList("07", "SX", books), 1);
    QVERIFY(QFileInfo::exists(books->first().pageImagePath(1)));
    // The change log goes on after the copied changes.
    QCOMPARE(create(teacher, newCase(1001, QStringLiteral("搬家之后"))), 1);
    QCOMPARE(tableCounts().value("changes"), before.value("changes") + 1);

    // A second copy would mix two schools: refused, and the server school is left as it was.
    QCOMPARE(exportTo(&output), 1);
    QVERIFY2(output.contains("not empty"), output.constData());
    QCOMPARE(tableCounts().value("cases"), before.value("cases") + 1);
}

QTEST_GUILESS_MAIN(TestServerSchool)
#include "tst_schoolserver.moc"

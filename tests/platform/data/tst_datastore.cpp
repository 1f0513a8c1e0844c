/*
 * Tests DataStore's stores: creating and migrating them from nothing, upgrading an older one, and
 * refusing unusable ones without changing them. It also checks that a failed operation still
 * answers with result 0, and what SchoolSettings accepts as a school address. Each slot gets its
 * own folder under a temporary root (school1, school2 and so on). On the "-server" run it also
 * gets its own database from TestSchoolServer, which cleanup drops after the data layer's worker
 * and connections are closed. Most slots branch on onServer(), because the school store is an
 * SQLite file in one run and a PostgreSQL database in the other.
 */
#include "datastore.h"
#include "dataworker.h"
#include "guidancedata.h"
#include "schoolsettings.h"
#include "storebackend.h"
#include "storeschema.h"
#include "testdatalocation.h"
#include "testschoolserver.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// The stores: made and migrated from nothing, and left alone when they cannot be used; the school
// store as an SQLite file, or on the "-server" run as a PostgreSQL database.
class TestDataStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void migratesEmptyFiles_data();
    void migratesEmptyFiles();
    void upgradesAnOlderStoreKeepingItsRows();
    void unusableServerStoreIsLeftUntouched_data();
    void unusableServerStoreIsLeftUntouched();
    void failedOperationReportsZero();
    void schoolAddresses_data();
    void schoolAddresses();

private:
    // m_server is non-empty only when init made a database for this slot.
    bool onServer() const { return !m_server.isEmpty(); }
    // A connection of the test's own to the school store, behind the data layer's back.
    QSqlDatabase rawSchool();

    TestDataLocation m_data;
    QTemporaryDir m_root;
    QString m_school;
    QString m_server;
    // m_round is incremented by each init so that no slot reuses a folder left by an earlier one.
    int m_round = 0;
};

void TestDataStore::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_root.isValid());
}

void TestDataStore::init()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = m_root.filePath(QStringLiteral("school%1").arg(++m_round));
    SchoolSettings::setSchoolDir(m_school);
    // Past the skip, wanted() means a server was given. The school then points at a new database,
    // while files still go to the slot's own folder.
    if (TestSchoolServer::wanted()) {
        QString error;
        m_server = TestSchoolServer::createSchool(&error);
        QVERIFY2(!m_server.isEmpty(), qPrintable(error));
        QVERIFY(SchoolSettings::setSchool(m_server, &error));
        SchoolSettings::setFilesRoot(m_school);
    }
}

void TestDataStore::cleanup()
{
    // Undoes a PGPASSWORD set by the password row, even when that row failed before clearing it
    // itself.
    qunsetenv("PGPASSWORD");
    // The worker and the per-thread connections are closed first, so nothing in the data layer
    // still holds this slot's database or file when it is dropped or replaced.
    DataWorker::instance().stop();
    DataStore::closeThreadConnections();
    // The "raw" connection is removed so that the next slot's rawSchool sets it up for that slot's
    // store.
    if (QSqlDatabase::contains("raw"))
        QSqlDatabase::removeDatabase("raw");
    if (onServer())
        TestSchoolServer::dropSchool(m_server);
    m_server.clear();
}

QSqlDatabase TestDataStore::rawSchool()
{
    if (onServer())
        return TestSchoolServer::open(m_server, "raw");
    QDir().mkpath(m_school);
    QSqlDatabase db = QSqlDatabase::contains("raw") ? QSqlDatabase::database("raw", false)
                                                    : QSqlDatabase::addDatabase("QSQLITE", "raw");
    // The SQLite case opens the same file the data layer uses as its school store.
    db.setDatabaseName(DataStore::serverPath());
    db.open();
    return db;
}

void TestDataStore::migratesEmptyFiles_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("tables");
    // The server column picks the school store (true) or the local store (false), and each row
    // lists the tables that migration must create.
    QTest::newRow("school store") << true
                                  << QStringList{"users",
                                                 "grades",
                                                 "subjects",
                                                 "classes",
                                                 "class_members",
                                                 "textbooks",
                                                 "chapters",
                                                 "folders",
                                                 "questions",
                                                 "cases",
                                                 "case_resources",
                                                 "publications",
                                                 "deliveries",
                                                 "submissions",
                                                 "user_records",
                                                 "changes"};
    QTest::newRow("local store") << false
                                 << QStringList{
                                        "local_cases", "view_history", "view_book", "view_folder"};
}

void TestDataStore::migratesEmptyFiles()
{
    QFETCH(bool, server);
    QFETCH(QStringList, tables);
    // The local store is always an SQLite file, so its row takes the file path below on both runs.
    if (server && onServer()) {
        // A new, empty database is a school store at schema 0.
        QString error;
        // Opening the new database migrates it, after which schema_version must hold exactly one
        // row, at the current version.
        QSqlDatabase db = DataStore::server(&error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QSqlQuery version(db);
        QVERIFY(version.exec("SELECT version FROM schema_version") && version.next());
        QCOMPARE(version.value(0).toInt(), DataStore::serverSchemaVersion());
        QVERIFY(!version.next());
        for (const QString &table : tables)
            QVERIFY2(db.tables().contains(table), qPrintable(table));
        return;
    }
    const QString path = server ? DataStore::serverPath() : DataStore::localPath();
    // Removing any earlier file first means the store is opened from a truly empty file.
    QFile::remove(path);
    // An existing, empty file is a store at schema 0.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    QString error;
    QSqlDatabase db = server ? DataStore::server(&error) : DataStore::local(&error);
    QVERIFY2(db.isOpen(), qPrintable(error));

    QSqlQuery version(db);
    // SQLite keeps the schema version in user_version, and the store must also be switched to WAL
    // journaling.
    QVERIFY(version.exec("PRAGMA user_version") && version.next());
    QCOMPARE(version.value(0).toInt(),
             server ? DataStore::serverSchemaVersion() : DataStore::localSchemaVersion());
    QSqlQuery journal(db);
    QVERIFY(journal.exec("PRAGMA journal_mode") && journal.next());
    QCOMPARE(journal.value(0).toString(), QStringLiteral("wal"));
    for (const QString &table : tables)
        QVERIFY2(db.tables().contains(table), qPrintable(table));
}

void TestDataStore::upgradesAnOlderStoreKeepingItsRows()
{
    // A school store as the first release left it: schema 1, with a user in it.
    {
        QSqlDatabase old = rawSchool();
        QVERIFY(old.isOpen());
        QSqlQuery query(old);
        // Only the first migration is replayed, rewritten for the backend in use, and then version
        // 1 is recorded. This builds a store that the current code has to upgrade.
        for (const QString &statement : StoreSchema::serverMigrations().at(0)) {
            const QString written = StoreBackend::schemaStatement(statement, onServer());
            QVERIFY2(query.exec(written), qPrintable(written));
        }
        for (const QString &statement : StoreBackend::recordSchemaVersion(old, 1)) {
            // On PostgreSQL the version is kept in a schema_version table, so it is made here if
            // missing before the recording statements run.
            if (onServer())
                QVERIFY(query.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER)"));
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        QVERIFY(query.exec("INSERT INTO users(id, name, role) VALUES(1001, '王老师', 1)"));
        old.close();
    }
    // The current version must be above 1, or the open below would have nothing to upgrade.
    QVERIFY(DataStore::serverSchemaVersion() > 1);

    QString error;
    QSqlDatabase db = DataStore::server(&error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    int version = 0;
    QVERIFY(StoreBackend::readSchemaVersion(db, &version, &error));
    QCOMPARE(version, DataStore::serverSchemaVersion());
    QSqlQuery query(db);
    // The messages table must exist after the upgrade, and the user inserted at version 1 must
    // still be there.
    QVERIFY(db.tables().contains("messages"));
    QVERIFY(query.exec("SELECT name FROM users WHERE id = 1001") && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("王老师"));
}

void TestDataStore::unusableServerStoreIsLeftUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The "newer" row runs on both backends; the other rows depend on which store this run uses.
    QTest::newRow("newer schema") << "newer"
                                  << "newer version";
    if (!TestSchoolServer::wanted()) {
        QTest::newRow("not an SQLite file") << "garbage"
                                            << "not a readable SQLite store";
        QTest::newRow("a folder in its place") << "folder"
                                               << "is not a file";
    } else {
        QTest::newRow("server refuses the password") << "password"
                                                     << "password authentication failed";
        QTest::newRow("server is down") << "down"
                                        << "cannot be reached";
        QTest::newRow("no such database") << "no-database"
                                          << "does not exist";
    }
}

void TestDataStore::unusableServerStoreIsLeftUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (onServer()) {
        QString error;
        if (kind == "newer") {
            // The database gets a version one above the current one plus a stray table, so a
            // refusal that still migrated would show up as extra tables.
            QSqlDatabase maker = rawSchool();
            QSqlQuery query(maker);
            QVERIFY(query.exec("CREATE TABLE future(x INTEGER)"));
            QVERIFY(query.exec("CREATE TABLE schema_version(version INTEGER NOT NULL)"));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO schema_version VALUES(%1)")
                                   .arg(DataStore::serverSchemaVersion() + 1)));
        } else if (kind == "password") {
            // PGPASSWORD comes before the password file.
            qputenv("PGPASSWORD", "not-the-password");
        } else if (kind == "down") {
            // Nothing listens on port 1.
            QVERIFY(SchoolSettings::setSchool("postgresql://classroom@127.0.0.1:1/school", &error));
        } else {
            QUrl url(m_server);
            url.setPath("/school_that_never_was");
            QVERIFY(SchoolSettings::setSchool(url.toString(), &error));
        }
        // ignoreMessage also fails the test if the refusal logs no warning beginning "data: ".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^data: "));
        QVERIFY(!DataStore::checkServer(&error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // On the server run, the error must name the school's address.
        QVERIFY2(error.contains(SchoolSettings::server().url()), qPrintable(error));
        // Cleared before the raw connection below, which must authenticate normally.
        qunsetenv("PGPASSWORD");
        if (kind == "newer") {
            // Nothing was added to the newer school.
            QSqlDatabase db = rawSchool();
            QStringList tables = db.tables();
            tables.sort();
            QCOMPARE(tables, QStringList({"future", "schema_version"}));
        }
        return;
    }
    const QString path = DataStore::serverPath();
    QDir().mkpath(m_school);
    if (kind == "newer") {
        const QString name = QStringLiteral("maker");
        {
            QSqlDatabase maker = QSqlDatabase::addDatabase("QSQLITE", name);
            maker.setDatabaseName(path);
            QVERIFY(maker.open());
            QSqlQuery query(maker);
            QVERIFY(query.exec("CREATE TABLE future(x)"));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=%1")
                                   .arg(DataStore::serverSchemaVersion() + 1)));
            maker.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else if (kind == "garbage") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is 100 copies of one line of text, so SQLite cannot read it as a database.
        file.write(QByteArray("these are a teacher's notes, not a database\n").repeated(100));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    // The bytes are kept so they can be compared after the refused open; a folder has no bytes to
    // keep.
    QByteArray before;
    if (kind != "folder") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }

    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^data: "));
    QVERIFY(!DataStore::checkServer(&error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));

    if (kind != "folder") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // The file is unchanged and has no "-wal" companion, so the refused open wrote nothing
        // next to it.
        QVERIFY(!QFile::exists(path + "-wal"));
    } else {
        QVERIFY(QFileInfo(path).isDir());
    }
}

void TestDataStore::failedOperationReportsZero()
{
    // Even a store that cannot be opened answers the operation, with result 0 and the item.
    QDir().mkpath(DataStore::serverPath());
    QString error;
    if (onServer())
        QVERIFY(SchoolSettings::setSchool("postgresql://classroom@127.0.0.1:1/school", &error));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^data: "));
    GuidanceData data(1001);
    QSignalSpy spy(&data, &GuidanceData::OnGuidanceCreate);
    auto item = TeachingCaseItemPtr::create();
    item->guid = QUuid::createUuid();
    item->name = QStringLiteral("有理数");
    item->userId = 1001;
    // Request 42 must come back with result 0 and the same item pointer, even though the store
    // never opened.
    data.CreateGuidance(42, item);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.first().at(0).toInt(), 42);
    QCOMPARE(spy.first().at(1).toInt(), 0);
    QCOMPARE(spy.first().at(2).value<TeachingCaseItemPtr>(), item);
}

void TestDataStore::schoolAddresses_data()
{
    // What --school accepts as a server, and what it refuses before anything connects.
    QTest::addColumn<QString>("school");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("expected"); // the address as logged, or the refusal
    QTest::newRow("a folder") << "some/folder" << false << "";
    QTest::newRow("full address") << "postgresql://teacher@school.lan:6543/classroom" << true
                                  << "postgresql://teacher@school.lan:6543/classroom";
    QTest::newRow("default port, short scheme") << "postgres://teacher@10.0.0.5/classroom" << true
                                                << "postgresql://teacher@10.0.0.5:5432/classroom";
    QTest::newRow("with sslmode") << "postgresql://t@h/db?sslmode=require" << true
                                  << "postgresql://t@h:5432/db?sslmode=require";
    // An address carrying a password is refused, and the refusal must not repeat the password,
    // which schoolAddresses() checks.
    QTest::newRow("password in the address")
        << "postgresql://t:secret@h/db" << false << "carries a password";
    QTest::newRow("no database") << "postgresql://t@h:5432/" << false << "names no database";
    QTest::newRow("no host") << "postgresql:///db" << false << "names no host";
    QTest::newRow("unknown option")
        << "postgresql://t@h/db?options=-c%20x" << false << "option options is not supported";
    QTest::newRow("option with spaces")
        << "postgresql://t@h/db?sslmode=a%20b" << false << "unusable value";
    QTest::newRow("libpq's keyword form is no folder")
        << "host=h dbname=db user=t password=secret" << false << "postgresql://user@host";
}

void TestDataStore::schoolAddresses()
{
    QFETCH(QString, school);
    QFETCH(bool, server);
    QFETCH(QString, expected);
    // A refused address leaves the school as it was: here, a folder.
    SchoolSettings::setSchoolDir(m_school);
    QString error;
    const bool accepted = SchoolSettings::setSchool(school, &error);
    QCOMPARE(SchoolSettings::isServer(), server);
    if (server) {
        QVERIFY(accepted);
        QCOMPARE(SchoolSettings::server().url(), expected);
        QCOMPARE(SchoolSettings::describe(), expected);
    } else if (!expected.isEmpty()) {
        QVERIFY(!accepted);
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY2(!error.contains("secret"), qPrintable(error));
    } else {
        QVERIFY(accepted);
        // A relative folder is accepted and stored as a path that ends in /some/folder.
        QVERIFY(SchoolSettings::schoolDir().endsWith("/some/folder"));
    }
}

QTEST_GUILESS_MAIN(TestDataStore)
#include "tst_datastore.moc"

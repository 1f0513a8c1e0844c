#include "datastore.h"
#include "guidancedata.h"
#include "schoolsettings.h"
#include "storeschema.h"
#include "testdatalocation.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// The stores' files: made and migrated from nothing, and left alone when they cannot be used.
class TestDataStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void migratesEmptyFiles_data();
    void migratesEmptyFiles();
    void upgradesAnOlderStoreKeepingItsRows();
    void unusableServerStoreIsLeftUntouched_data();
    void unusableServerStoreIsLeftUntouched();
    void failedOperationReportsZero();

private:
    TestDataLocation m_data;
    QTemporaryDir m_root;
    QString m_school;
    int m_round = 0;
};

void TestDataStore::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_root.isValid());
}

void TestDataStore::init()
{
    m_school = m_root.filePath(QStringLiteral("school%1").arg(++m_round));
    SchoolSettings::setSchoolDir(m_school);
}

void TestDataStore::migratesEmptyFiles_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("tables");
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
    const QString path = server ? DataStore::serverPath() : DataStore::localPath();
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
    const QString path = DataStore::serverPath();
    QDir().mkpath(m_school);
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "schema1");
        old.setDatabaseName(path);
        QVERIFY(old.open());
        QSqlQuery query(old);
        for (const QString &statement : StoreSchema::serverMigrations().at(0))
            QVERIFY2(query.exec(statement), qPrintable(statement));
        QVERIFY(query.exec("PRAGMA user_version=1"));
        QVERIFY(query.exec("INSERT INTO users(id, name, role) VALUES(1001, '王老师', 1)"));
        old.close();
    }
    QSqlDatabase::removeDatabase("schema1");
    QVERIFY(DataStore::serverSchemaVersion() > 1);

    QString error;
    QSqlDatabase db = DataStore::server(&error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    QSqlQuery query(db);
    QVERIFY(query.exec("PRAGMA user_version") && query.next());
    QCOMPARE(query.value(0).toInt(), DataStore::serverSchemaVersion());
    QVERIFY(db.tables().contains("messages"));
    QVERIFY(query.exec("SELECT name FROM users WHERE id = 1001") && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("王老师"));
}

void TestDataStore::unusableServerStoreIsLeftUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("newer schema") << "newer"
                                  << "newer version";
    QTest::newRow("not an SQLite file") << "garbage"
                                        << "not a readable SQLite store";
    QTest::newRow("a folder in its place") << "folder"
                                           << "is not a file";
}

void TestDataStore::unusableServerStoreIsLeftUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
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
        file.write(QByteArray("these are a teacher's notes, not a database\n").repeated(100));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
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
        QVERIFY(!QFile::exists(path + "-wal"));
    } else {
        QVERIFY(QFileInfo(path).isDir());
    }
}

void TestDataStore::failedOperationReportsZero()
{
    // Even a store that cannot be opened answers the operation, with result 0 and the item.
    QDir().mkpath(DataStore::serverPath());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^data: "));
    GuidanceData data(1001);
    QSignalSpy spy(&data, &GuidanceData::OnGuidanceCreate);
    auto item = TeachingCaseItemPtr::create();
    item->guid = QUuid::createUuid();
    item->name = QStringLiteral("有理数");
    item->userId = 1001;
    data.CreateGuidance(42, item);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.first().at(0).toInt(), 42);
    QCOMPARE(spy.first().at(1).toInt(), 0);
    QCOMPARE(spy.first().at(2).value<TeachingCaseItemPtr>(), item);
}

QTEST_GUILESS_MAIN(TestDataStore)
#include "tst_datastore.moc"

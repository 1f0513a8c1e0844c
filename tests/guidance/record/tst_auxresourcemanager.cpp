/*
 * Tests AuxResourceManager, the singleton that writes and reads checkpoint bookmark files, stores
 * attachment paths and keeps the question IDs already placed at checkpoints. initTestCase must run
 * first. It builds a demo school in a temporary folder, sets the current user and registers
 * ChoosingQuestionStore as the QuestionStoreInterface module. Each test can then preset the
 * store's static choice and read back what the store was told. init resets the manager and clears
 * those static lists, so no state carries from one test into the next. Bank question IDs are read
 * from the school database rather than written into the tests.
 */
#include "bookinterface.h"
#include "datastore.h"
#include "demoschool.h"
#include "choosingquestionstore.h"
#include "hostmodule.h"
#include "modulemanager.h"
#include "questionstoreinterface.h"
#include "record/auxresourcemanager.h"
#include "record/guidancecontext.h"
#include "schooldirectory.h"
#include "schoolsettings.h"
#include "testdatalocation.h"

#include <QSqlQuery>
#include <QtTest>

class TestAuxResourceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void bookmarkRoundTrip();
    void bookmarkErrors_data();
    void bookmarkErrors();
    void attachments_data();
    void attachments();
    void questionIds();
    void bankQuestionAddedOnce();
    void emptyChoiceEndsSilently();
    void textbookPages_data();
    void textbookPages();
    void textbookQuestionsAddedOnce();
    void previewGoesToTheBank();

private:
    // Returns up to count top-level bank questions in a stable order, or an empty vector if the
    // query fails; callers check the size or index into it.
    QVector<QUuid> bankQuestions(int count);
    TestDataLocation m_data;
    // Holds the demo school and every bookmark file; QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir m_dir;
};

void TestAuxResourceManager::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The school folder must be set before DemoSchool::ensure, so the demo data is created inside
    // the temporary folder.
    SchoolSettings::setSchoolDir(m_dir.filePath("school"));
    QString error;
    QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
    // GuidanceContext is one shared instance, so setting the user here covers every test in the
    // run.
    GuidanceContext::instance().userId = DemoSchool::kTeacherWang;
    // From here on, each module query for "QuestionStoreInterface" is served by
    // ChoosingQuestionStore's factory.
    RegisterModule("QuestionStoreInterface", &ChoosingQuestionStore::factory);
}

void TestAuxResourceManager::init()
{
    AuxResourceManager::instance()->reset();
    // choice and notifications are static members, so they would otherwise keep the previous
    // test's values.
    ChoosingQuestionStore::choice.clear();
    ChoosingQuestionStore::notifications.clear();
}

QVector<QUuid> TestAuxResourceManager::bankQuestions(int count)
{
    // Top-level questions of the demo bank, straight from the school store.
    QVector<QUuid> ids;
    QSqlQuery query(DataStore::server());
    query.prepare(
        "SELECT guid FROM questions WHERE parent_guid IS NULL ORDER BY sort, guid LIMIT ?");
    query.addBindValue(count);
    if (query.exec()) {
        while (query.next())
            ids << QUuid(query.value(0).toString());
    }
    return ids;
}

void TestAuxResourceManager::bookmarkRoundTrip()
{
    // The first checkpoint has a remark with non-ASCII text and embedded quotes to test JSON
    // escaping; the second nests a question list inside a checkpoint.
    const QVariantList checkpoints{
        QVariantMap{{"time", 1500},
                    {"id", "{6f1c2a8e-0000-4000-8000-000000000001}"},
                    {"type", 1},
                    {"remark", QStringLiteral("注意这里的\"引号\"")}},
        QVariantMap{{"time", 4200},
                    {"id", "{6f1c2a8e-0000-4000-8000-000000000002}"},
                    {"type", 4},
                    {"questions", QVariantList{QVariantMap{{"questionguid", "{q1}"}}}}},
    };
    const QString path = m_dir.filePath("guidance_record.bookmark");
    AuxResourceManager *aux = AuxResourceManager::instance();
    // Both writeBookmark and readBookmark return 0 on success.
    QCOMPARE(aux->writeBookmark(checkpoints, path), 0);
    QJsonArray back;
    QCOMPARE(aux->readBookmark(path, back), 0);
    // Comparing against the JSON form of the same list checks that numbers, strings and nested
    // maps all come back unchanged.
    QCOMPARE(back, QJsonArray::fromVariantList(checkpoints));
    // Overwriting replaces the whole file.
    QCOMPARE(aux->writeBookmark(QVariantList{}, path), 0);
    QCOMPARE(aux->readBookmark(path, back), 0);
    QVERIFY(back.isEmpty());
}

void TestAuxResourceManager::bookmarkErrors_data()
{
    // Each row gives the file content to write and the code readBookmark must return for it.
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<int>("readResult");
    QTest::newRow("missing file") << QByteArray() << 2;
    QTest::newRow("an object, not an array") << QByteArray("{\"time\":1}") << 6;
    QTest::newRow("truncated") << QByteArray("[{\"time\":1}") << 6;
}

void TestAuxResourceManager::bookmarkErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(int, readResult);
    // The data tag goes into the file name, so no two rows share a file.
    const QString path = m_dir.filePath(QString("bad-%1.bookmark").arg(QTest::currentDataTag()));
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // out starts with one element, so the check below proves that a failed read leaves the output
    // untouched.
    QJsonArray out{1};
    QCOMPARE(AuxResourceManager::instance()->readBookmark(path, out), readResult);
    QCOMPARE(out, QJsonArray{1});
    // A map in place of a list is rejected with 22, whatever the path.
    QCOMPARE(AuxResourceManager::instance()->writeBookmark(QVariantMap{}, path), 22);
    // Writing into a folder that does not exist returns 2, the same code a read of a missing file
    // gets.
    QCOMPARE(AuxResourceManager::instance()->writeBookmark(QVariantList{}, "/nonexistent/dir/x"),
             2);
}

void TestAuxResourceManager::attachments_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    // A file URL with a drive letter loses the slash before "C:", giving "C:/lesson/a.pdf".
    QTest::newRow("file url of a drive path") << "file:///C:/lesson/a.pdf"
                                              << "C:/lesson/a.pdf";
    QTest::newRow("file url of an absolute path") << "file:///home/t/a.pdf"
                                                  << "/home/t/a.pdf";
    // A plain path is stored as given.
    QTest::newRow("plain path") << "/home/t/b.docx"
                                << "/home/t/b.docx";
    QTest::newRow("chinese name") << QStringLiteral("file:///home/t/讲义.pdf")
                                  << QStringLiteral("/home/t/讲义.pdf");
}

void TestAuxResourceManager::attachments()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    AuxResourceManager *aux = AuxResourceManager::instance();
    // setAttachments returns 0 and keeps one converted path for each entry.
    QCOMPARE(aux->setAttachments(QVariantList{given}), 0);
    QCOMPARE(aux->attachments(), QStringList{stored});
}

void TestAuxResourceManager::questionIds()
{
    AuxResourceManager *aux = AuxResourceManager::instance();
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // IDs go in as strings; removing a by its string form leaves only b.
    QCOMPARE(aux->setQuestionIds(QVariantList{a.toString(), b.toString()}), 0);
    aux->removeQuestionByGuid(a.toString());
    QCOMPARE(aux->questionIds(), QVector<QUuid>{b});

    const QString path = m_dir.filePath("ids.bookmark");
    // The second checkpoint has no "questions" key, so questionIdsFromBookmark has to skip it
    // without failing.
    const QVariantList checkpoints{
        QVariantMap{{"questions",
                     QVariantList{QVariantMap{{"questionguid", a.toString()}},
                                  QVariantMap{{"questionguid", b.toString()}}}}},
        QVariantMap{{"remark", "no questions here"}},
    };
    QCOMPARE(aux->writeBookmark(checkpoints, path), 0);
    // reset empties the IDs first, so the result comes from the file alone, in file order: a, then
    // b.
    aux->reset();
    aux->questionIdsFromBookmark(path);
    QCOMPARE(aux->questionIds(), (QVector<QUuid>{a, b}));
}

void TestAuxResourceManager::bankQuestionAddedOnce()
{
    const QVector<QUuid> ids = bankQuestions(2);
    QCOMPARE(ids.size(), 2);
    AuxResourceManager *aux = AuxResourceManager::instance();
    // The spy is checked straight after each call with no wait, so the signal has to be emitted
    // before insertQuestionFromDBSystem returns.
    QSignalSpy done(aux, &AuxResourceManager::questionsDetailGetDone);

    ChoosingQuestionStore::choice = {ids.at(0)};
    aux->insertQuestionFromDBSystem(3000);
    QCOMPARE(done.count(), 1);
    // The first signal argument is the checkpoint time that was passed in; the second is the list
    // of question records.
    QCOMPARE(done.at(0).at(0).toInt(), 3000);
    const QVariantList first = done.at(0).at(1).toList();
    QCOMPARE(first.size(), 1);
    const QVariantMap record = first.first().toMap();
    QCOMPARE(record.value("questionguid").toString(), ids.at(0).toString());
    QVERIFY(!record.value("questionname").toString().isEmpty());
    QVERIFY(!record.value("subjectname").toString().isEmpty());
    QVERIFY(!record.value("gradename").toString().isEmpty());
    // fileguid only has to be present; it may be empty.
    QVERIFY(record.contains("fileguid"));

    // The same question at a second checkpoint, with a new one.
    ChoosingQuestionStore::choice = {ids.at(0), ids.at(1)};
    aux->insertQuestionFromDBSystem(9000);
    QCOMPARE(done.count(), 2);
    const QVariantList second = done.at(1).at(1).toList();
    // ids[0] is already on a checkpoint, so only ids[1] is reported; questionIds still ends up
    // holding both, in the order they were added.
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first().toMap().value("questionguid").toString(), ids.at(1).toString());
    QCOMPARE(aux->questionIds(), ids);
}

void TestAuxResourceManager::emptyChoiceEndsSilently()
{
    QSignalSpy done(AuxResourceManager::instance(), &AuxResourceManager::questionsDetailGetDone);
    // init left the choice empty, so nothing is picked and no signal is emitted.
    AuxResourceManager::instance()->insertQuestionFromDBSystem(100);
    QVERIFY(done.isEmpty());
}

void TestAuxResourceManager::textbookPages_data()
{
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<bool>("delivered");
    // The first three rows all describe one page list, in three forms; an empty list or a value
    // that is not an array is not delivered.
    const QVariantList pages{QVariantMap{{"bookguid", "{b1}"}, {"bookpage", QVariantList{3, 4}}}};
    QTest::newRow("variant list") << QVariant(pages) << true;
    QTest::newRow("json array") << QVariant(QJsonArray::fromVariantList(pages)) << true;
    QTest::newRow("json text") << QVariant(QString("[{\"bookguid\":\"{b1}\",\"bookpage\":[1]}]"))
                               << true;
    QTest::newRow("empty array") << QVariant(QVariantList{}) << false;
    QTest::newRow("not an array") << QVariant(42) << false;
}

void TestAuxResourceManager::textbookPages()
{
    QFETCH(QVariant, payload);
    QFETCH(bool, delivered);
    AuxResourceManager *aux = AuxResourceManager::instance();
    // Created modules hear the request for pages.
    ModuleInterface *store = nullptr;
    // QueryModule returns 0 on success. The reference is released at once, because the test only
    // needs the module to have been created.
    QCOMPARE(g_module_manager->QueryModule("QuestionStoreInterface", &store), 0);
    store->Release();

    // insertBook keeps 6400 as the pending time and sends one notification, which is compared as
    // an exact string.
    aux->insertBook(6400);
    QCOMPARE(aux->pendingTime(), 6400);
    QCOMPARE(ChoosingQuestionStore::notifications,
             QStringList{"5d2f5f15-f3ef-1872-2535-1a47b047833a=GuidancePreview"});
    QSignalSpy done(aux, &AuxResourceManager::bookpagesDetailGetDone);
    aux->onBookPageInserted(&payload);
    // A null payload must not emit, so the count can only come from the first call.
    aux->onBookPageInserted(nullptr);
    QCOMPARE(done.count(), delivered ? 1 : 0);
    if (delivered) {
        QCOMPARE(done.first().at(0).toInt(), 6400);
        // The signal passes back the pending time and the payload exactly as given.
        QCOMPARE(done.first().at(1), payload);
    }
}

void TestAuxResourceManager::textbookQuestionsAddedOnce()
{
    const QVector<QUuid> ids = bankQuestions(3);
    AuxResourceManager *aux = AuxResourceManager::instance();
    // ids[0] is marked as already placed before the eBook selection arrives.
    aux->setQuestionIds(QVariantList{ids.at(0).toString()});
    aux->insertQuestionFromEBook(1200);
    QCOMPARE(ChoosingQuestionStore::notifications,
             QStringList{"7950a538-5839-ab31-d851-a815810a5feb=GuidancePreview"});

    auto params = BookMakeInteractiveQuestionParamVectPtr::create();
    for (const QUuid &id : ids)
        params->append({id, QUuid::createUuid(), 5});
    QVariant payload = QVariant::fromValue(params);
    QSignalSpy done(aux, &AuxResourceManager::questionsDetailGetDone);
    aux->onQuesionFromEBookInserted(&payload);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toInt(), 1200);
    // Three questions are offered and ids[0] is already known, so 2 records are delivered and
    // questionIds becomes all three in bank order.
    QCOMPARE(done.first().at(1).toList().size(), 2);
    QCOMPARE(aux->questionIds(), ids);

    // Asked again, everything is already on a checkpoint: an empty list, still delivered.
    aux->onQuesionFromEBookInserted(&payload);
    QCOMPARE(done.count(), 2);
    // The database path stays silent when nothing is chosen, but this path emits even an empty
    // list.
    QVERIFY(done.last().at(1).toList().isEmpty());
}

void TestAuxResourceManager::previewGoesToTheBank()
{
    const QUuid id = QUuid::createUuid();
    // The string IDs reach the store as QUuids in its static previewed list.
    AuxResourceManager::instance()->previewQuestions({id.toString()});
    QCOMPARE(ChoosingQuestionStore::previewed, QVector<QUuid>{id});
}

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAuxResourceManager)
#include "tst_auxresourcemanager.moc"

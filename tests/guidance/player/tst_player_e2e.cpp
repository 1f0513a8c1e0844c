/*
 * This is an end-to-end test in which one executable plays two roles. `main` calls `runTeacher`
 * when it is started with `--teacher` and three paths; otherwise it runs the QtTest class. The
 * test slot starts itself as that teacher child process and reads the case guid from its stdout.
 * It then acts as the student: it finds the case, downloads the package, plays it through the
 * guidance module past an exercise and a textbook checkpoint, opens the attachment, leaves a
 * message and quits. Last, it checks the server rows and replays the case to confirm the
 * checkpoints are stored as passed.
 */
#include "audiosource.h"
#include "casefiles.h"
#include "commondata.h"
#include "filedownloadlist.h"
#include "filezip.h"
#include "guidanceimplement.h"
#include "hostmodules.h"
#include "modulelog.h"
#include "player/qrecordplayerobject.h"
#include "publicobjects.h"
#include "qrecordplayer.h"
#include "questionanswerslocaldboperator.h"
#include "qvantorrecorder.h"
#include "schoolfilestore.h"
#include "schoolfixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace SchoolOps;

namespace {

// These checkpoint ids are written by the teacher process and matched by the student side against
// the tips window's `point`. The exercise id also forms the passcard key `kExercise + "#-1"`.
const QString kExercise = QStringLiteral("{44444444-0000-4000-8000-000000000004}");
const QString kTextbook = QStringLiteral("{55555555-0000-4000-8000-000000000005}");
const QString kRemark = QStringLiteral("{66666666-0000-4000-8000-000000000006}");

// Creates the parent folder first, then returns true only if the file opened and every byte of
// `data` was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Returns the smallest-guid question with no parent on the server. It returns an empty string if
// the query fails or there are no rows, and the caller treats empty as failure.
QString firstQuestion()
{
    QString guid;
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec("SELECT guid FROM questions WHERE parent_guid IS NULL ORDER BY guid"))
            return false;
        if (query.next())
            guid = query.value(0).toString();
        return true;
    });
    return guid;
}

// Returns the guid of the first book in the teacher's list for these arguments, or a null QUuid
// when the list pointer is null or the list is empty.
QUuid firstBook()
{
    BookResourceInfosPtr books;
    CommonData(DemoSchool::kTeacherWang).GetBookList("07", "SX", books);
    return books && !books->isEmpty() ? books->first().guid : QUuid();
}

// The teacher's host, a process of its own on the same school: records a short board lesson,
// adds an exercise, a textbook page and a remark as checkpoints and an attachment, packs the
// case, creates it in the school and publishes it to class 701 in level mode. Prints the case.
int runTeacher(const QString &school, const QString &files, const QString &work)
{
    // Points this child process at the school and file store the parent set up, so both processes
    // read and write the same server data.
    SchoolFixture::useArguments(school, files);
    const QString folder = work + "/teacher/";
    QDir().mkpath(folder);
    {
        QVantorRecorder recorder;
        // A generated audio source replaces a capture device, so the recording needs no hardware.
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        if (recorder.create(folder + CaseFiles::kMedia, false) != 0 || recorder.start() != 0)
            return 2;
        // After the background packet, six strokes follow at 300 ms intervals. For n = 2 the
        // stroke is x [440,300,740,700] with colour 0x60A0.
        recorder.putBoardDataStream(R"({"bg":"3.jpg"})", 0);
        for (int n = 0; n < 6; ++n) {
            QTest::qWait(300);
            recorder.putBoardDataStream(
                QStringLiteral(R"({"x":[%1,300,%2,700],"t":0,"w":6,"c":%3})")
                    .arg(200 + 120 * n)
                    .arg(500 + 120 * n)
                    .arg(0x3050 * n)
                    .toUtf8(),
                0);
        }
        // This gives roughly 6 × 300 + 1800 = 3600 ms of recording. That covers the checkpoint at
        // 2600 ms and the `playSeconds >= 3` check made later.
        QTest::qWait(1800);
        if (recorder.stop() != 0)
            return 3;
    }
    const QString question = firstQuestion();
    const QUuid book = firstBook();
    // Each failing step returns its own exit code (2 to 8), so a failed `exitCode` comparison in
    // the parent shows which step broke.
    if (question.isEmpty() || book.isNull())
        return 4;
    // Checkpoints are listed in time order: exercise at 1000, textbook at 2000, remark at 2600.
    // The student meets them in that order. Page 2 here matches `readBook(..., 2)` and the `#2`
    // passcard key.
    const QJsonArray points{
        QJsonObject{{"id", kExercise},
                    {"time", 1000},
                    {"type", 4},
                    {"questions",
                     QJsonArray{QJsonObject{{"questionguid", question},
                                            {"questionname", QStringLiteral("练一练")}}}}},
        QJsonObject{{"id", kTextbook},
                    {"time", 2000},
                    {"type", 2},
                    {"bookpages",
                     QJsonArray{QJsonObject{{"bookguid", book.toString()},
                                            {"bookname", QStringLiteral("数学")},
                                            {"bookpage", QJsonArray{2}}}}}},
        QJsonObject{
            {"id", kRemark}, {"time", 2600}, {"type", 1}, {"remark", QStringLiteral("小结")}}};
    if (!writeFile(folder + CaseFiles::kCheckpoints, QJsonDocument(points).toJson())
        || !writeFile(folder + CaseFiles::kDescription,
                      R"({"guidance_type": 1, "screen_width": 1920, "screen_height": 1080})"))
        return 5;
    FileZip zip;
    // The zipper receives this flag by pointer. It stays false, so packing runs to the end.
    bool stop = false;
    if (!zip.ZipFiles2({folder + CaseFiles::kMedia,
                        folder + CaseFiles::kBoard,
                        folder + CaseFiles::kCheckpoints,
                        folder + CaseFiles::kDescription},
                       folder + CaseFiles::kPackage,
                       QString(),
                       &stop))
        return 6;
    QUuid package, attachment;
    QString error;
    // The attachment is stored separately from the package. Each `addFile` fills its guid, and
    // those guids become the case's two resources.
    if (!writeFile(work + "/附件/学习单.txt", "一张学习单")
        || !SchoolFileStore::addFile(folder + CaseFiles::kPackage, &package, nullptr, {}, &error)
        || !SchoolFileStore::addFile(work + "/附件/学习单.txt", &attachment, nullptr, {}, &error))
        return 7;

    GuidanceData teacher(DemoSchool::kTeacherWang);
    TeachingCaseItemPtr item = newCase(DemoSchool::kTeacherWang, QStringLiteral("有理数的加法"));
    item->resources = {{TeachingCaseResourceKind::Lesson, package, 0},
                       {TeachingCaseResourceKind::Attachment, attachment, 1}};
    // `create` and `publish` are checked for a result of 1. Mode 1 is what the student side later
    // expects as `readMode`.
    if (create(teacher, item) != 1
        || publish(teacher, DemoSchool::kTeacherWang, item->guid, {DemoSchool::kClassOne}, 1) != 1)
        return 8;
    // The guid is the only thing this process prints to stdout. The parent builds a QUuid from all
    // of stdout, trimmed, so any other stdout text would make it null.
    std::printf("%s\n", qPrintable(item->guid.toString()));
    return 0;
}

} // namespace

class TestPlayerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void studentPlaysWhatTheTeacherPublished();

public slots:
    // This is a public slot because `setUrlHandler` invokes it by name. Opened file URLs are
    // collected here instead of reaching the desktop, so the test can count them.
    void recordOpened(const QUrl &url) { m_opened.append(url); }

private:
    std::unique_ptr<SchoolFixture> m_school;
    QTemporaryDir m_work;
    QList<QUrl> m_opened;
};

// The test skips when no school server is available. Otherwise it populates the demo school,
// registers host modules and redirects `file` URLs to `recordOpened`.
void TestPlayerEndToEnd::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    moduleLog("TestPlayerEndToEnd", "start");
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    registerHostModules();
    QDesktopServices::setUrlHandler("file", this, "recordOpened");
}

// Pending data work is drained before the updaters and the fixture are freed, so queued writes do
// not outlive the school.
void TestPlayerEndToEnd::cleanupTestCase()
{
    DataWorker::instance().drain();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

void TestPlayerEndToEnd::studentPlaysWhatTheTeacherPublished()
{
    // Teacher 1001's host publishes the case.
    QProcess teacher;
    // Separate channels keep the child's stderr out of the stdout that carries the guid.
    teacher.setProcessChannelMode(QProcess::SeparateChannels);
    // `main` needs exactly five argv entries, so the fixture must supply exactly two arguments:
    // school and files.
    teacher.start(QCoreApplication::applicationFilePath(),
                  QStringList{"--teacher"} + m_school->arguments() + QStringList{m_work.path()});
    QVERIFY(teacher.waitForFinished(180000));
    QCOMPARE(teacher.exitCode(), 0);
    const QUuid caseGuid(QString::fromUtf8(teacher.readAllStandardOutput()).trimmed());
    QVERIFY(!caseGuid.isNull());

    // Student 2001's host has it in the unviewed list, fetches the package and plays it.
    const qint32 student = DemoSchool::kFirstStudent;
    GuidanceData data(student);
    TeachCaseLocalItemListPtr unviewed;
    // Exactly one unviewed case is expected: the one just published.
    QCOMPARE(data.GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed), 1);
    const TeachCaseLocalItemPtr received = unviewed->first();
    QCOMPARE(received->caseGuid, caseGuid);
    QCOMPARE(received->readMode, 1);
    QUuid package, attachment;
    for (const TeachCaseResourceEntry &entry : received->resources) {
        if (entry.kind == TeachingCaseResourceKind::Lesson)
            package = entry.guid;
        if (entry.kind == TeachingCaseResourceKind::Attachment)
            attachment = entry.guid;
    }
    QVERIFY(!package.isNull() && !attachment.isNull());
    FileDownLoadList *list = FileDownLoadListManager::getInstance(15, 2);
    QSignalSpy states(list, &FileDownLoadList::downloaderState);
    list->AddDownFile(caseGuid, {package.toString()});
    // Polls for up to 60 s until the download has placed the case in a local folder.
    QTRY_VERIFY_WITH_TIMEOUT(!PublicObjects::GetTeachingCaseFilePath(caseGuid).isEmpty(), 60000);
    const QString folder = PublicObjects::GetTeachingCaseFilePath(caseGuid);

    GuidanceImplement *module = nullptr;
    {
        ModuleInterface *created = nullptr;
        // `factory` is called for its setup, and the module is then taken from `instance()`.
        QCOMPARE(GuidanceImplement::factory(&created), 0);
        module = GuidanceImplement::instance();
    }
    QCOMPARE(module->Init(), 0);
    // With the cover page off, playback starts at once, so the first checkpoint is reached without
    // further input.
    module->setCoverPageBeforePlay(false);
    QRecordPlayerObject *player = module->getPlayer();
    module->play(
        student,
        DemoSchool::kTeacherWang,
        DemoSchool::kClassOne,
        false,
        false,
        received->guid,
        caseGuid,
        received->name,
        folder,
        1,
        {{TeachingCaseResourceKind::Attachment, attachment, QStringLiteral("学习单.txt")}});
    QVERIFY(player->boardOpend());
    QObject *tips = player->rootObject()->findChild<QObject *>("anchorTipsWindow");

    // It stops at the exercise; the exercise is answered in the question view.
    QTRY_VERIFY_WITH_TIMEOUT(tips->property("visible").toBool(), 60000);
    QVERIFY(!player->recordPlayer()->isPlaying());
    const QVariantMap exercise = tips->property("point").toMap();
    QCOMPARE(exercise.value("id").toString(), kExercise);
    player->needDoExercise(QJsonValue::fromVariant(exercise));
    QVERIFY(player->questionView());
    const QString question =
        exercise.value("questions").toList().first().toMap().value("questionguid").toString();
    // The answer "A" is written locally at position 1. It is the single answer later found in the
    // stored submission.
    UniqueKey key;
    key.questionGuid = QUuid(question);
    key.position = 1;
    QVERIFY(QuestionAnswersLocalDbOperator::UpdateOptions(student, key, 1, "A") > 0);
    // Closing the question view should resume playback, which the next waits confirm.
    QVERIFY(QMetaObject::invokeMethod(player->questionView(), "OnCloseClicked"));
    QTRY_VERIFY(!player->questionView());
    // Going on, it stops at the textbook page, which is read in the reader.
    QTRY_VERIFY_WITH_TIMEOUT(player->recordPlayer()->isPlaying(), 20000);
    // Both conditions are needed, because the tips window could still be visible with an earlier
    // point.
    QTRY_VERIFY_WITH_TIMEOUT(tips->property("visible").toBool()
                                 && tips->property("point").toMap().value("id") == kTextbook,
                             60000);
    const QVariantMap book =
        tips->property("point").toMap().value("bookpages").toList().first().toMap();
    player->readBook(book.value("bookguid").toString(), 2);
    QWidget *reader = nullptr;
    // The lambda is invoked inside the macro, so each retry rescans the top-level widgets.
    // `reader` ends as the last visible `BookPageViewer`.
    QTRY_VERIFY([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("BookPageViewer") && widget->isVisible())
                reader = widget;
        return reader != nullptr;
    }());
    reader->close();
    QTRY_VERIFY_WITH_TIMEOUT(player->recordPlayer()->isPlaying(), 20000);

    // The attachment has downloaded and opens; a message is written; "完成观看".
    const auto status = [&] {
        // The status of the first resource, the attachment, is read from the scene's model. An
        // empty model yields an empty string, so the compare keeps retrying.
        const QVariantList model = player->rootObject()->property("resourcesModel").toList();
        return model.isEmpty() ? QString() : model.first().toMap().value("status").toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("complate"), 30000);
    player->openAttachments(attachment.toString(), QStringLiteral("学习单.txt"));
    // Exactly one URL reached `recordOpened`, which proves the attachment was opened once.
    QCOMPARE(m_opened.size(), 1);
    player->callScene("setMessage", {QStringLiteral("老师，我学会了")});
    player->saveMessage(QStringLiteral("老师，我学会了"));
    QTest::qWait(1200);
    // The spies are made before `quitPlayer` so signals emitted during quitting are counted.
    QSignalSpy submitted(player, &QRecordPlayerObject::guidanceSubmit);
    QSignalSpy sent(player, &QRecordPlayerObject::sendBusinessMessageAdd);
    player->callScene("quitPlayer", {true});
    QTRY_COMPARE_WITH_TIMEOUT(submitted.count(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 20000);

    // The school holds the submission and the message; the case moved from 16 to 18.
    TeachingCaseSubmitItemPtr stored;
    QCOMPARE(
        GuidanceData(DemoSchool::kTeacherWang).GetUserSubmission(received->guid, student, stored),
        1);
    // About 3.6 s of recording gives the 3-second floors. Covered time can never exceed played
    // time.
    QVERIFY(stored->playSeconds >= 3);
    QVERIFY(stored->coveredSeconds >= 3);
    QVERIFY(stored->coveredSeconds <= stored->playSeconds);
    QCOMPARE(stored->answers.size(), 1);
    QCOMPARE(stored->answers.first().questionGuid, QUuid(question));
    QVERIFY(!stored->stretches.isEmpty());
    int messages = 0;
    // Counts messages to the teacher for this student case with the exact text. One means it was
    // saved once.
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(
            "SELECT COUNT(*) FROM messages m JOIN message_receivers r ON "
            "r.message_guid = m.guid WHERE r.user_id = ? AND m.case_guid = ? AND m.text = ?");
        query.addBindValue(DemoSchool::kTeacherWang);
        query.addBindValue(received->guid.toString());
        query.addBindValue(QStringLiteral("老师，我学会了"));
        if (!query.exec() || !query.next())
            return false;
        messages = query.value(0).toInt();
        return true;
    });
    QCOMPARE(messages, 1);
    TeachCaseLocalItemListPtr viewed;
    // The case must have left the unviewed list and now appear once in the viewed list.
    QCOMPARE(data.GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed), 0);
    QCOMPARE(data.GetUserGuidanceList(TeachingCaseListKind::StudentViewed, viewed), 1);

    // Opened again, the passed checkpoints are there: nothing stops the lesson any more.
    player->open(folder);
    // An empty `nextId` means no checkpoint remains pending on replay.
    QCOMPARE(player->rootObject()->property("nextId").toString(), QString());
    const QJsonObject passed = player->usageRecord().passcard();
    // Passcard keys are the point id or book guid, plus `#` and the page; the exercise uses -1.
    QVERIFY(passed.value(kExercise + "#-1").toBool());
    QVERIFY(passed.value(book.value("bookguid").toString() + "#2").toBool());
    player->quit(false);
    QCOMPARE(module->Fini(), 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the exact child invocation with four arguments enters teacher mode. Any other arguments
    // run the tests.
    if (argc == 5 && QByteArray(argv[1]) == "--teacher")
        return runTeacher(QString::fromLocal8Bit(argv[2]),
                          QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
    TestPlayerEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_e2e.moc"

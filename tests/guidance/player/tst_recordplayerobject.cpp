/*
 * Tests QRecordPlayerObject, the case player, against a school fixture rebuilt for every test, a
 * generated test video with a checkpoint file, and the guidance module singleton. Helpers build
 * case folders of media plus checkpoint JSON, publish a case from the demo teacher to the first
 * student, and read a usage file as the next session would. A URL handler for "file" records what
 * the player would open instead of opening it. Each test sets user, case and modes on a player,
 * opens a folder, then drives the QML scene through callScene and scene properties. It then checks
 * what reaches the usage file, the school server, the outbox and the player's signals. main either
 * runs the tests or, with "--play-child", plays a case until the parent kills it.
 */
#include "audiosource.h"
#include "boardtesting.h"
#include "casefiles.h"
#include "commondata.h"
#include "guidanceimplement.h"
#include "hostmodules.h"
#include "modulelog.h"
#include "outbox.h"
#include "player/qdownloaditem.h"
#include "player/qrecordplayerobject.h"
#include "qquickmessagebox.h"
#include "qrecordplayer.h"
#include "questionanswerslocaldboperator.h"
#include "qvantorrecorder.h"
#include "schoolfilestore.h"
#include "schoolfixture.h"
#include "testmedia.h"
#include "testpictures.h"
#include "virtualdesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

using namespace SchoolOps;

namespace {

// Fixed ids for the exercise checkpoint and its one question; passcards key the exercise as
// kExercise + "#-1", and the playing child also uses kExercise as its case id.
const QString kExercise = QStringLiteral("{11111111-0000-4000-8000-000000000001}");
const QString kQuestion = QStringLiteral("{22222222-0000-4000-8000-000000000002}");

// One checkpoint of type 5 at exerciseMs with a remark, one question whose file guid is new on
// each call, and no book pages; the video case puts it at 2000 ms of 8 s.
QByteArray checkpointsJson(qint64 exerciseMs)
{
    const QJsonArray points{
        QJsonObject{{"id", kExercise},
                    {"time", exerciseMs},
                    {"type", 5},
                    {"remark", QStringLiteral("想一想：负数有什么用？")},
                    {"questions",
                     QJsonArray{QJsonObject{{"questionguid", kQuestion},
                                            {"fileguid", QUuid::createUuid().toString()},
                                            {"questionname", QStringLiteral("正数和负数 第1题")}}}},
                    {"bookpages", QJsonArray{}}}};
    return QJsonDocument(points).toJson();
}

// Makes parent folders, then reports success only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Null when the scene has no root object or no child of that object name.
QObject *sceneChild(QRecordPlayerObject &player, const char *name)
{
    return player.rootObject() ? player.rootObject()->findChild<QObject *>(name) : nullptr;
}

// Where the usage file of this player's case is, read as the next session would.
QJsonObject usageOnDisk(const QString &path)
{
    // A missing or unparsable file gives an empty object, so "duration" reads 0 until the child
    // has first saved.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// Plays a video case in this process until the parent kills it: what a crash of the player
// looks like from the usage file's side.
int runPlayingChild(const QString &caseFolder)
{
    // Autosave every 500 ms keeps the file on disk close behind the play; exec() runs until the
    // parent kills the process.
    QRecordPlayerObject player;
    player.setUserID(2001);
    player.setCaseID(QUuid(kExercise));
    player.setAutosaveIntervalMs(500);
    player.open(caseFolder);
    player.show();
    return qApp->exec();
}

} // namespace

// Each test builds its own player; m_cases and m_videoCase live for the whole run, while m_school
// is rebuilt per test.
class TestRecordPlayerObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void attachmentNames_data();
    void attachmentNames();
    void needDoExercise_data();
    void needDoExercise();
    void levelModeStopsAndRefusesSeekPast();
    void badCheckpointFilesLeaveThePlayerUsable_data();
    void badCheckpointFilesLeaveThePlayerUsable();
    void otherBookChangesNothing();
    void openQuestionsNeedsPairs();
    void quitSubmitsTheWatch_data();
    void quitSubmitsTheWatch();
    void answersOfEveryBoardAreHandedIn();
    void attachmentsDownloadAndOpen();
    void usageSurvivesAKill();
    void screenshots();
    void boardCase();
    void playFromTheModule_data();
    void playFromTheModule();
    void secondOpenWhileTheCoverWaits();
    void textbookPageIsReadThroughTheReader();
    void schoolDownKeepsTheWatch();
    void modes_data();
    void modes();
    void barsHideAfterThreeSeconds();
    void unplayableLessonsAreNamed_data();
    void unplayableLessonsAreNamed();

private:
    QString makeCase(const QString &name, int seconds, const QByteArray &checkpoints);
    QUuid publishToStudent();

    std::unique_ptr<SchoolFixture> m_school;
    QTemporaryDir m_cases;
    QString m_videoCase;
    // URLs caught by recordOpened; empty means the player opened nothing.
    QList<QUrl> m_opened;

public slots:
    // Public slot so QDesktopServices::setUrlHandler can call it by name.
    void recordOpened(const QUrl &url) { m_opened.append(url); }
};

void TestRecordPlayerObject::initTestCase()
{
    QVERIFY(m_cases.isValid());
    // The module log stays in this test's own home, not in a fixture's folder that goes away.
    moduleLog("TestRecordPlayerObject", "start");
    // The module object the player reaches the question view through (not initialised: the
    // players of these tests are their own).
    ModuleInterface *module = nullptr;
    // factory returns 0 and leaves the singleton that instance() and the module tests reach.
    QCOMPARE(GuidanceImplement::factory(&module), 0);
    QVERIFY(GuidanceImplement::instance());
    // Eight seconds of video with the exercise checkpoint at 2 s.
    m_videoCase = makeCase("video", 8, checkpointsJson(2000));
    if (m_videoCase.isEmpty())
        QSKIP("ffmpeg cannot make a test video on this machine");
    // Every QDesktopServices::openUrl of a file URL now lands in m_opened instead of on the
    // desktop.
    QDesktopServices::setUrlHandler("file", this, "recordOpened");
}

void TestRecordPlayerObject::init()
{
    // Tests run only with a school server, and each gets a freshly populated fixture.
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    m_opened.clear();
    // attachmentsDownloadAndOpen locks the desktop, so a test that stopped while locked would
    // otherwise leave the next one locked.
    VirtualDesktop::SetLocked(false);
}

void TestRecordPlayerObject::cleanup()
{
    // The data worker's pending jobs finish first, while the fixture's school still exists;
    // updaters and the fixture go after.
    DataWorker::instance().drain();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

QString
TestRecordPlayerObject::makeCase(const QString &name, int seconds, const QByteArray &checkpoints)
{
    const QString folder = m_cases.path() + "/" + name + "/";
    QDir().mkpath(folder);
    // A zero length writes no media, and a null checkpoints array writes no checkpoint file, while
    // an empty non-null one writes an empty file; any failed step returns an empty string, on
    // which initTestCase skips.
    if (seconds > 0 && !makeTestVideo(folder + CaseFiles::kMedia, seconds))
        return QString();
    if (!checkpoints.isNull() && !writeFile(folder + CaseFiles::kCheckpoints, checkpoints))
        return QString();
    return folder;
}

QUuid TestRecordPlayerObject::publishToStudent()
{
    GuidanceData teacher(DemoSchool::kTeacherWang);
    TeachingCaseItemPtr item = newCase(DemoSchool::kTeacherWang, QStringLiteral("正数和负数"));
    // Creating and publishing must each return 1 for the case to reach class one.
    if (create(teacher, item) != 1
        || publish(teacher, DemoSchool::kTeacherWang, item->guid, {DemoSchool::kClassOne}, 1) != 1)
        return QUuid();
    TeachCaseLocalItemListPtr unviewed;
    GuidanceData(DemoSchool::kFirstStudent)
        .GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed);
    // The guid returned is the one in the first student's unviewed list, and only when that list
    // holds exactly one case.
    return unviewed && unviewed->size() == 1 ? unviewed->first()->guid : QUuid();
}

void TestRecordPlayerObject::attachmentNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("leaf"); // "" when refused
    QTest::newRow("plain name") << QStringLiteral("练习.pdf") << QStringLiteral("练习.pdf");
    // attachmentTarget keeps only the last part of the name, whatever separators or leading ".."
    // it carries: "../../../.bashrc" gives ".bashrc", "..\\..\\evil.exe" gives "evil.exe"; names
    // with no last part, or "..", are refused.
    QTest::newRow("climbing out with ..") << "../../../.bashrc"
                                          << ".bashrc";
    QTest::newRow("a folder in the name") << "sub/dir/notes.txt"
                                          << "notes.txt";
    QTest::newRow("backslashes") << "..\\..\\evil.exe"
                                 << "evil.exe";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "passwd";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only a folder") << "docs/"
                                   << "";
    QTest::newRow("dot dot") << ".."
                             << "";
}

void TestRecordPlayerObject::attachmentNames()
{
    QFETCH(QString, name);
    QFETCH(QString, leaf);
    QRecordPlayerObject player;
    const QUuid guid = QUuid::createUuid();
    // attachmentTarget takes the braced guid string.
    const QString target = player.attachmentTarget(guid.toString(), name);
    if (leaf.isEmpty()) {
        QCOMPARE(target, QString());
        // Refused with a word to the student, and nothing opened.
        player.openAttachments(guid.toString(), name);
        QVERIFY(m_opened.isEmpty());
        return;
    }
    // Expected folder: coursewareFolder() plus the braceless guid and a slash.
    const QString folder = player.coursewareFolder() + guid.toString(QUuid::WithoutBraces) + "/";
    QCOMPARE(target, folder + leaf);
    // After cleaning, the target's folder is the case's own folder, so no accepted name lands
    // outside it.
    QCOMPARE(QFileInfo(target).absolutePath() + "/", QDir::cleanPath(folder) + "/");
}

void TestRecordPlayerObject::needDoExercise_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QByteArray>("checkpoint");
    QTest::addColumn<bool>("passedAtOnce");
    QTest::addColumn<bool>("asksForTheView");

    // A checkpoint holding just an id and one question.
    const QByteArray withQuestion =
        QJsonDocument(
            QJsonObject{{"id", kExercise},
                        {"questions", QJsonArray{QJsonObject{{"questionguid", kQuestion}}}}})
            .toJson();
    // Without questions there is no view and nothing passes.
    QTest::newRow("no questions key") << false << QByteArray(R"({"id": "{a}"})") << false << false;
    QTest::newRow("empty questions")
        << false << QByteArray(R"({"id": "{a}", "questions": []})") << false << false;
    // A student gets the view but passes only on closing it; a teacher passes at once and still
    // gets the view.
    QTest::newRow("student opens the question view") << false << withQuestion << false << true;
    QTest::newRow("teacher passes at once") << true << withQuestion << true << true;
}

void TestRecordPlayerObject::needDoExercise()
{
    QFETCH(bool, teacher);
    QFETCH(QByteArray, checkpoint);
    QFETCH(bool, passedAtOnce);
    QFETCH(bool, asksForTheView);

    QRecordPlayerObject player;
    player.setIsTeacher(teacher);
    player.setUserID(teacher ? 1001 : 2001);
    player.open(m_videoCase);
    QObject *tips = sceneChild(player, "anchorTipsWindow");
    QVERIFY(tips);
    // The tips are shown first so that needDoExercise hiding them can be seen.
    tips->setProperty("visible", true);

    player.needDoExercise(QJsonDocument::fromJson(checkpoint).object());
    // The pop-ups are hidden whatever follows.
    QCOMPARE(tips->property("visible").toBool(), false);
    // Exercise checkpoints are keyed in passedCheckpoints as their id followed by "#-1".
    QCOMPARE(player.callScene("passedCheckpoints").toMap().value(kExercise + "#-1").toBool(),
             passedAtOnce);
    QCOMPARE(player.questionView() != nullptr, asksForTheView);
    if (player.questionView()) {
        auto *view = qobject_cast<QWidget *>(player.questionView());
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        // Closing the student's view (its close button) finishes the exercise checkpoint.
        QVERIFY(QMetaObject::invokeMethod(view, "OnCloseClicked"));
        QTRY_VERIFY(!player.questionView());
        QCOMPARE(player.callScene("passedCheckpoints").toMap().value(kExercise + "#-1").toBool(),
                 true);
    }
    // Leaves without submitting.
    player.quit(false);
}

void TestRecordPlayerObject::levelModeStopsAndRefusesSeekPast()
{
    QRecordPlayerObject player;
    player.setUserID(2001);
    player.setCaseID(QUuid::createUuid());
    // Adventure mode makes the player stop at checkpoints not yet passed.
    player.setAdventureMode(true);
    player.open(m_videoCase);
    QObject *tips = sceneChild(player, "anchorTipsWindow");
    QVERIFY(tips);
    // Before playing, nextId already names the one checkpoint of the video case.
    QCOMPARE(player.rootObject()->property("nextId").toString(), kExercise);

    player.show();
    // Stops at the checkpoint (2 s) and shows what it asks.
    QTRY_VERIFY_WITH_TIMEOUT(tips->property("visible").toBool(), 60000);
    QTRY_VERIFY(!player.recordPlayer()->isPlaying());
    const qint64 stoppedAt = player.recordPlayer()->position();
    // The stop may land up to 1.5 s past the 2 s mark.
    QVERIFY2(stoppedAt >= 2000 && stoppedAt < 3500, qPrintable(QString::number(stoppedAt)));

    // Past the checkpoint: refused. Back inside what was watched: free.
    bool ok = false;
    // callScene sets ok when the scene function ran; a refused seek returns false and records the
    // requested position in refusedSeekMs.
    QCOMPARE(player.callScene("requestSeek", {6000}, &ok).toBool(), false);
    QVERIFY(ok);
    QCOMPARE(player.rootObject()->property("refusedSeekMs").toInt(), 6000);
    QVERIFY(player.recordPlayer()->position() < 3500);
    // 500 ms lies within what was watched, so it is allowed and the position follows.
    QCOMPARE(player.callScene("requestSeek", {500}).toBool(), true);
    QTRY_VERIFY(player.recordPlayer()->position() < 1500);

    // The exercise is done: the next checkpoint changes, playing resumes and seeking is free.
    QCOMPARE(player.callScene("appendPassedCheckpoints", {kExercise, -1}).toBool(), true);
    // With the only checkpoint passed, nextId becomes empty.
    QCOMPARE(player.rootObject()->property("nextId").toString(), QString());
    QCOMPARE(player.callScene("requestSeek", {6000}).toBool(), true);
    QTRY_VERIFY(player.recordPlayer()->position() >= 5500);
    player.play();
    // Plays on to near the end of the eight seconds.
    QTRY_VERIFY_WITH_TIMEOUT(player.recordPlayer()->position() >= 6800, 30000);
    // The close button.
    player.callScene("quitPlayer", {false});
    // quitPlayer hides the scene.
    QVERIFY(!player.rootObject()->property("visible").toBool());

    // What was passed comes back when the case is opened again.
    QRecordPlayerObject again;
    // Same user and case id, so the usage saved by the first player is loaded.
    again.setUserID(2001);
    again.setCaseID(player.caseID());
    again.setAdventureMode(true);
    again.open(m_videoCase);
    QCOMPARE(again.rootObject()->property("nextId").toString(), QString());
    QVERIFY(again.usageRecord().passcard().value(kExercise + "#-1").toBool());
    // And it offers to go on from where the student had come to.
    QVERIFY(again.rootObject()->property("resumeMs").toDouble() >= 6800);
    QObject *resume = sceneChild(again, "resumeBanner");
    QVERIFY(resume && resume->property("visible").toBool());
}

void TestRecordPlayerObject::badCheckpointFilesLeaveThePlayerUsable_data()
{
    // Each row writes its own checkpoint file next to a copy of the video; markers counts the
    // parsed checkpoints, firstId names the earliest, and complains says whether errorText is set.
    QTest::addColumn<QByteArray>("checkpoints");
    QTest::addColumn<int>("markers");
    QTest::addColumn<QString>("firstId");
    QTest::addColumn<bool>("complains");
    // Unparsable text and a JSON object instead of a list both give no markers and an error.
    QTest::newRow("not JSON") << QByteArray("{{{ not json") << 0 << QString() << true;
    QTest::newRow("not a list") << QByteArray(R"({"id": "{a}"})") << 0 << QString() << true;
    // Sorted by time, so the 1000 ms entry comes first.
    QTest::newRow("out of order are put in order")
        << QByteArray(R"([{"id": "{late}", "time": 5000, "type": 1, "remark": "b"},
                          {"id": "{early}", "time": 1000, "type": 1, "remark": "a"}])")
        << 2 << "{early}" << false;
    // The entry without id and the bare 7 are dropped with a complaint, and the valid one stays.
    QTest::newRow("entries without id or time are left out")
        << QByteArray(R"([{"time": 1000}, 7, {"id": "{ok}", "time": 2000, "type": 1}])") << 1
        << "{ok}" << true;
    // An entry of type 64 is still kept, and no error is set.
    QTest::newRow("unknown type bits are dropped")
        << QByteArray(R"([{"id": "{x}", "time": 1000, "type": 64}])") << 1 << "{x}" << false;
}

void TestRecordPlayerObject::badCheckpointFilesLeaveThePlayerUsable()
{
    QFETCH(QByteArray, checkpoints);
    QFETCH(int, markers);
    QFETCH(QString, firstId);
    QFETCH(bool, complains);

    const QString folder = m_cases.path() + "/bad/";
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so the previous row's media is removed first.
    QFile::remove(folder + CaseFiles::kMedia);
    QVERIFY(QFile::copy(m_videoCase + CaseFiles::kMedia, folder + CaseFiles::kMedia));
    QVERIFY(writeFile(folder + CaseFiles::kCheckpoints, checkpoints));

    QRecordPlayerObject player;
    player.setUserID(2001);
    // open() succeeds whatever the checkpoint file holds.
    QVERIFY(player.open(folder));
    const QVariantList points = player.rootObject()->property("checkpoints").toList();
    QCOMPARE(points.size(), markers);
    if (markers > 0)
        QCOMPARE(points.first().toMap().value("id").toString(), firstId);
    QCOMPARE(!player.rootObject()->property("errorText").toString().isEmpty(), complains);
    // Still plays.
    player.show();
    // Plays past 300 ms despite a bad file.
    QTRY_VERIFY_WITH_TIMEOUT(player.recordPlayer()->position() > 300, 60000);
    player.quit(false);
}

void TestRecordPlayerObject::otherBookChangesNothing()
{
    QRecordPlayerObject player;
    player.open(m_videoCase);
    // Snapshot of the passcard of a player with no user or case set.
    const QString before = player.usageRecord().passcardText();
    // No textbook was opened from a checkpoint: a closing reader is not ours.
    player.HandleBookReaderClose(QUuid::createUuid(), 3);
    // The passcard text and the scene's passed set stay as they were.
    QCOMPARE(player.usageRecord().passcardText(), before);
    QCOMPARE(player.callScene("passedCheckpoints").toMap().size(), 0);
}

void TestRecordPlayerObject::openQuestionsNeedsPairs()
{
    QRecordPlayerObject player;
    // Two question guids against one second guid: unequal lists are refused, no view opens, and
    // the user id stays -1.
    player.OpenQuestions(1001,
                         QUuid::createUuid(),
                         {QUuid::createUuid(), QUuid::createUuid()},
                         {QUuid::createUuid()});
    QVERIFY(!player.questionView());
    QCOMPARE(player.userID(), -1);

    // Pairs open the view for the teacher's statistics; closing it just lets it go.
    player.OpenQuestions(1001, QUuid::createUuid(), {QUuid(kQuestion)}, {QUuid::createUuid()});
    // One guid in each list: the view opens and the player takes the user id passed in.
    QVERIFY(player.questionView());
    QCOMPARE(player.userID(), 1001);
    QVERIFY(QMetaObject::invokeMethod(player.questionView(), "OnCloseClicked"));
    QTRY_VERIFY(!player.questionView());
}

void TestRecordPlayerObject::quitSubmitsTheWatch_data()
{
    // Closing without submitting sends nothing; finishing sends the submission, and sends the
    // message only when it is not empty.
    QTest::addColumn<bool>("submit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<bool>("messageSent");
    QTest::newRow("close without submitting")
        << false << QStringLiteral("老师好") << false << false;
    QTest::newRow("finished with a message")
        << true << QStringLiteral("第二题不会") << true << true;
    QTest::newRow("finished without a message") << true << QString() << true << false;
}

void TestRecordPlayerObject::quitSubmitsTheWatch()
{
    QFETCH(bool, submit);
    QFETCH(QString, message);
    QFETCH(bool, submitted);
    QFETCH(bool, messageSent);

    const QUuid delivery = publishToStudent();
    QVERIFY(!delivery.isNull());
    QRecordPlayerObject player;
    player.setUserID(DemoSchool::kFirstStudent);
    player.setSendUserId(DemoSchool::kTeacherWang);
    player.setClassID(DemoSchool::kClassOne);
    player.setCaseID(delivery);
    player.open(m_videoCase);
    // Played 0-2.5 s, then 1-2.5 s again: 4 s of play (a started second counts) over 3 s.
    player.usageRecord().addSegment(0, 2500);
    player.usageRecord().addSegment(1000, 2500);
    // The message is saved even when it is empty or not submitted, and the usage file is checked
    // for it either way.
    player.saveMessage(message);
    // The checkpoint's question was answered in the question view.
    UniqueKey key;
    // A local answer, option 1 with text "A", for kQuestion at position 1, for the submission to
    // pick up.
    key.questionGuid = QUuid(kQuestion);
    key.position = 1;
    QVERIFY(QuestionAnswersLocalDbOperator::UpdateOptions(DemoSchool::kFirstStudent, key, 1, "A")
            > 0);
    QSignalSpy submitSpy(&player, &QRecordPlayerObject::guidanceSubmit);
    QSignalSpy messageSpy(&player, &QRecordPlayerObject::sendBusinessMessageAdd);
    player.quit(submit);

    // The usage file is written either way.
    const QJsonObject usage = usageOnDisk(player.usageRecord().path());
    // The usage file holds the summed play time, 2500 + 1500 = 4000 ms, whether submitted or not.
    QCOMPARE(usage.value("duration").toDouble(), 4000.0);
    QCOMPARE(usage.value("message").toString(), message);

    if (submitted)
        QTRY_COMPARE_WITH_TIMEOUT(submitSpy.count(), 1, 15000);
    // Waits for the data worker and for queued events, so the server has every write before it is
    // read.
    DataWorker::instance().drain();
    QCoreApplication::processEvents();
    TeachingCaseSubmitItemPtr stored;
    const qint32 found =
        GuidanceData(DemoSchool::kTeacherWang).GetUserSubmission(delivery, 2001, stored);
    QCOMPARE(found, submitted ? 1 : 0);
    if (submitted) {
        QCOMPARE(stored->playSeconds, 4);
        QCOMPARE(stored->coveredSeconds, 3);
        // The two overlapping segments are stored as their union.
        const QVector<PlayedStretch> stretches{{0, 2500}};
        QCOMPARE(stored->stretches, stretches);
        QCOMPARE(stored->answers.size(), 1);
        QCOMPARE(stored->answers.first().questionGuid, QUuid(kQuestion));
        QCOMPARE(stored->answers.first().answerText, QStringLiteral("A"));
        // Filed as the statistics look it up: a question of its own, to be compared.
        QCOMPARE(stored->answers.first().subIndex, -1);
        QCOMPARE(stored->answers.first().resultCode, 4);
    }
    if (messageSent)
        QTRY_COMPARE_WITH_TIMEOUT(messageSpy.count(), 1, 15000);
    // Exactly one message signal, or none when the text was empty or nothing was submitted.
    QCOMPARE(messageSpy.count(), messageSent ? 1 : 0);
    int rows = -1;
    // Counts the server's message rows for this case directly.
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare("SELECT COUNT(*) FROM messages WHERE case_guid = ?");
        query.addBindValue(delivery.toString());
        if (!query.exec() || !query.next())
            return false;
        rows = query.value(0).toInt();
        return true;
    });
    QCOMPARE(rows, messageSent ? 1 : 0);
}

void TestRecordPlayerObject::answersOfEveryBoardAreHandedIn()
{
    // A checkpoint with a question of the bank and a composite one.
    QString single, composite, part;
    // Finds the three bank questions by name; the chained conditional stores each guid in the
    // variable its name selects, with the third name landing in part.
    QVERIFY(DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec("SELECT guid, name, parent_guid FROM questions WHERE name IN "
                        "('负数的识别', '气温问题', '气温比较')"))
            return false;
        while (query.next()) {
            const QString name = query.value(1).toString();
            (name == QStringLiteral("负数的识别") ? single
             : name == QStringLiteral("气温问题") ? composite
                                                  : part) = query.value(0).toString();
        }
        return true;
    }));
    QVERIFY(!single.isEmpty() && !composite.isEmpty() && !part.isEmpty());
    // Only the single and the composite questions are listed; the part is answered under the
    // composite.
    const QJsonArray points{QJsonObject{{"id", kExercise},
                                        {"time", 2000},
                                        {"type", 5},
                                        {"questions",
                                         QJsonArray{QJsonObject{{"questionguid", single}},
                                                    QJsonObject{{"questionguid", composite}}}},
                                        {"bookpages", QJsonArray{}}}};
    const QString folder = m_cases.path() + "/composite/";
    QDir().mkpath(folder);
    // Removed first because QFile::copy does not overwrite.
    QFile::remove(folder + CaseFiles::kMedia);
    QVERIFY(QFile::copy(m_videoCase + CaseFiles::kMedia, folder + CaseFiles::kMedia));
    QVERIFY(writeFile(folder + CaseFiles::kCheckpoints, QJsonDocument(points).toJson()));

    const QUuid delivery = publishToStudent();
    QVERIFY(!delivery.isNull());
    QRecordPlayerObject player;
    player.setUserID(DemoSchool::kFirstStudent);
    player.setSendUserId(DemoSchool::kTeacherWang);
    player.setClassID(DemoSchool::kClassOne);
    player.setCaseID(delivery);
    QVERIFY(player.open(folder));
    // In the question view: C on the first question, "8" in the second part of the other.
    UniqueKey plain;
    plain.questionGuid = QUuid(single);
    plain.position = 1;
    // Option 1, text "C", on the single question.
    QVERIFY(QuestionAnswersLocalDbOperator::UpdateOptions(DemoSchool::kFirstStudent, plain, 1, "C")
            > 0);
    UniqueKey second;
    second.questionGuid = QUuid(composite);
    second.subGuid = QUuid(part);
    second.position = 2;
    // Option 2, text "8", on the part, at position 2 under the composite.
    QVERIFY(QuestionAnswersLocalDbOperator::UpdateOptions(DemoSchool::kFirstStudent, second, 2, "8")
            > 0);
    QSignalSpy submitSpy(&player, &QRecordPlayerObject::guidanceSubmit);
    player.quit(true);
    QTRY_COMPARE_WITH_TIMEOUT(submitSpy.count(), 1, 15000);
    DataWorker::instance().drain();
    TeachingCaseSubmitItemPtr stored;
    QCOMPARE(GuidanceData(DemoSchool::kTeacherWang).GetUserSubmission(delivery, 2001, stored), 1);
    QCOMPARE(stored->answers.size(), 2);
    // A question under its guid with part -1, a part under its question with its index.
    QCOMPARE(stored->answers[0].questionGuid, QUuid(single));
    QCOMPARE(stored->answers[0].subIndex, -1);
    // Answer C is stored as the third bit, 1 << 2 = 4.
    QCOMPARE(stored->answers[0].answerMask, 1 << 2);
    QCOMPARE(stored->answers[1].questionGuid, QUuid(composite));
    // Position 2 becomes the zero-based part index 1.
    QCOMPARE(stored->answers[1].subIndex, 1);
    QCOMPARE(stored->answers[1].answerText, QStringLiteral("8"));
    QCOMPARE(stored->answers[1].resultCode, 4);
}

void TestRecordPlayerObject::attachmentsDownloadAndOpen()
{
    const QUuid delivery = publishToStudent();
    QVERIFY(!delivery.isNull());
    const QString source = m_cases.path() + "/附件/学习单.txt";
    // A text file goes into the school store, and the second attachment gets a guid the store
    // never had.
    QVERIFY(writeFile(source, "一张学习单"));
    QUuid stored;
    QString error;
    QVERIFY2(SchoolFileStore::addFile(source, &stored, nullptr, {}, &error), qPrintable(error));
    const QUuid missing = QUuid::createUuid();

    QRecordPlayerObject player;
    player.setUserID(DemoSchool::kFirstStudent);
    player.setCaseID(delivery);
    player.open(m_videoCase);
    // The missing attachment must log one "download failed" warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download failed"));
    player.pushDownloadResources(
        {{QStringLiteral("学习单.txt"), stored}, {QStringLiteral("丢失的.pdf"), missing}});
    // Reads an attachment's status from the scene's resourcesModel by braced guid string; empty
    // when it is not listed.
    auto statusOf = [&](const QUuid &guid) {
        for (const QVariant &entry : player.rootObject()->property("resourcesModel").toList())
            if (entry.toMap().value("guid").toString() == guid.toString())
                return entry.toMap().value("status").toString();
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(stored), QStringLiteral("complate"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(missing), QStringLiteral("error"), 30000);

    // Locked desktop: nothing opens.
    VirtualDesktop::SetLocked(true);
    player.openAttachments(stored.toString(), QStringLiteral("学习单.txt"));
    QVERIFY(m_opened.isEmpty());
    VirtualDesktop::SetLocked(false);

    player.openAttachments(stored.toString(), QStringLiteral("学习单.txt"));
    // Unlocked, the single open reaches recordOpened with a file under coursewareFolder() that
    // holds the stored text.
    QCOMPARE(m_opened.size(), 1);
    const QString opened = m_opened.first().toLocalFile();
    QVERIFY(opened.startsWith(player.coursewareFolder()));
    QFile file(opened);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("一张学习单"));

    // The click is counted for the teacher's statistics.
    QVector<AttachmentClickRecord> clicks;
    // Polls until the server holds the click for this delivery.
    QTRY_COMPARE_WITH_TIMEOUT(
        GuidanceData(DemoSchool::kTeacherWang).GetAttachmentClicks(delivery, clicks), 1, 15000);
    QCOMPARE(clicks.first().fileGuid, stored);
    player.quit(false);
}

void TestRecordPlayerObject::usageSurvivesAKill()
{
    // The child's usage file, derived from the media path, user 2001 and case kExercise.
    const QString usagePath =
        CaseFiles::usageFile(m_videoCase + CaseFiles::kMedia, 2001, QUuid(kExercise));
    QFile::remove(usagePath);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The same test binary, started with --play-child, so main runs runPlayingChild.
    child.start(QCoreApplication::applicationFilePath(), {"--play-child", m_videoCase});
    QVERIFY(child.waitForStarted());
    // Wait until it has played a while and written it down, then kill it outright.
    QTRY_VERIFY_WITH_TIMEOUT(usageOnDisk(usagePath).value("duration").toDouble() >= 2000, 60000);
    // Read just before the kill; SIGKILL cannot be caught, so the child writes nothing on the way
    // out, and the file holds only what its autosave wrote.
    const double before = usageOnDisk(usagePath).value("duration").toDouble();
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));

    // The file is whole and holds the watch up to shortly before the kill.
    const QJsonObject usage = usageOnDisk(usagePath);
    // Unbroken play from 0 gives a single segment starting at 0.
    QVERIFY(usage.value("duration").toDouble() >= before);
    const QJsonArray segments = usage.value("segments").toArray();
    QCOMPARE(segments.size(), 1);
    QCOMPARE(segments.first().toObject().value("start").toDouble(), 0.0);
    QVERIFY(segments.first().toObject().value("end").toDouble() >= 2000);

    UsageRecord reread;
    // UsageRecord reads the killed child's file back.
    reread.load(usagePath);
    QVERIFY(reread.coveredMs() >= 2000);
}

void TestRecordPlayerObject::screenshots()
{
    QRecordPlayerObject player;
    player.setUserID(DemoSchool::kFirstStudent);
    player.setTitle(QStringLiteral("正数和负数"));
    player.setAdventureMode(true);
    player.setCaseID(QUuid::createUuid());
    player.open(m_videoCase);
    // One attachment the school has, one it lost.
    const QString source = m_cases.path() + "/附件/课堂练习.pdf";
    // A 64 KiB file goes into the store, next to a random guid the store lacks.
    QVERIFY(writeFile(source, QByteArray(64 * 1024, 'x')));
    QUuid stored;
    QString error;
    QVERIFY2(SchoolFileStore::addFile(source, &stored, nullptr, {}, &error), qPrintable(error));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download failed"));
    player.pushDownloadResources({{QStringLiteral("课堂练习.pdf"), stored},
                                  {QStringLiteral("学习单.pdf"), QUuid::createUuid()}});
    player.show();
    QObject *tips = sceneChild(player, "anchorTipsWindow");
    // Waits for the checkpoint at 2 s to pause and show its tips before the first shot.
    QTRY_VERIFY_WITH_TIMEOUT(tips->property("visible").toBool(), 60000);
    QTest::qWait(500);
    // saveScreen writes the named image.
    saveScreen("player-tips.png");
    tips->setProperty("visible", false);
    player.callScene("popupBars", {true});
    QTest::qWait(400);
    saveScreen("player-video.png");

    QObject *resources = sceneChild(player, "resourceWindow");
    resources->setProperty("visible", true);
    QTest::qWait(400);
    saveScreen("player-attachments.png");
    resources->setProperty("visible", false);

    player.callScene("openMessage");
    QObject *message = sceneChild(player, "messageWindow");
    QVERIFY(message->property("visible").toBool());
    message->setProperty("text", QStringLiteral("老师，负数的第二题我没看懂。"));
    QTest::qWait(400);
    saveScreen("player-message.png");
    QObject *remaining = sceneChild(player, "messageRemaining");
    // The typed text is 14 characters, so with a 200-character limit the counter shows 186.
    QCOMPARE(remaining->property("text").toString(), QString::number(200 - 14));
    player.quit(false);
}

void TestRecordPlayerObject::boardCase()
{
    // A short whiteboard lesson: strokes put in a little apart, with a textbook checkpoint.
    const QString folder = m_cases.path() + "/board/";
    QDir().mkpath(folder);
    QVantorRecorder recorder;
    // Generated audio, so recording needs no input device.
    recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
    // create and start return 0 on success.
    QCOMPARE(recorder.create(folder + CaseFiles::kMedia, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    LessonPhases phases(&recorder);
    // Board background set at time 0.
    recorder.putBoardDataStream(R"({"bg":"3.jpg"})", 0);
    // Twelve strokes, each shifted by 60, 20, 40 and 25 from the one before, with colour 0x2040 *
    // n.
    for (int n = 0; n < 12; ++n)
        phases.put(QStringLiteral(R"({"x":[%1,%2,%3,%4],"t":0,"w":6,"c":%5})")
                       .arg(150 + 60 * n)
                       .arg(200 + 20 * n)
                       .arg(900 + 40 * n)
                       .arg(500 + 25 * n)
                       .arg(0x2040 * n));
    // The voice runs on past the last stroke, as a teacher's does.
    QTest::qWait(2500);
    QCOMPARE(recorder.stop(), 0L);
    // A book checkpoint at 300 ms whose pages are listed out of order, and a remark checkpoint at
    // 900 ms.
    const QJsonArray points{
        QJsonObject{{"id", "{33333333-0000-4000-8000-000000000003}"},
                    {"time", 300},
                    {"type", 2},
                    {"bookpages",
                     QJsonArray{QJsonObject{{"bookguid", "{b}"},
                                            {"bookname", QStringLiteral("数学七上")},
                                            {"bookpage", QJsonArray{5, 3, 4, 6}}}}}},
        QJsonObject{
            {"id", kExercise}, {"time", 900}, {"type", 1}, {"remark", QStringLiteral("注意符号")}}};
    QVERIFY(writeFile(folder + CaseFiles::kCheckpoints, QJsonDocument(points).toJson()));
    // The description file gives the case's guidance_type and a 1920 by 1080 screen; with it,
    // open() is expected to load the board, as boardOpend() checks next.
    QVERIFY(writeFile(folder + CaseFiles::kDescription,
                      R"({"guidance_type": 1, "screen_width": 1920, "screen_height": 1080})"));

    QRecordPlayerObject player;
    player.setUserID(DemoSchool::kFirstStudent);
    player.setCaseID(QUuid::createUuid());
    player.setTitle(QStringLiteral("有理数的加法"));
    QVERIFY(player.open(folder));
    QVERIFY(player.boardOpend());
    player.show();
    // The page loads, then the lesson plays on it.
    QTRY_VERIFY_WITH_TIMEOUT(player.recordPlayer()->position() > 600, 60000);
    // Board mode: the scene is the control bar along the bottom, over the page.
    QCOMPARE(player.rootObject()->property("height").toInt(), 100);
    player.callScene("popupBars", {true});
    QTest::qWait(500);
    saveScreen("player-board.png");
    // The book checkpoint's tips: pages in order, three to a row.
    player.pause();
    const QVariantList parsed = player.rootObject()->property("checkpoints").toList();
    QCOMPARE(parsed.size(), 2);
    // Pages 5, 3, 4, 6 come back sorted as 3, 4, 5, 6.
    QCOMPARE(parsed.first().toMap().value("bookpages").toList().first().toMap().value("bookpage"),
             QVariant(QVariantList{3, 4, 5, 6}));
    player.quit(false);

    // Played again: the page still loaded is used again, cleared, and the lesson plays on it.
    QVERIFY(player.open(folder));
    player.show();
    QTRY_VERIFY_WITH_TIMEOUT(player.recordPlayer()->isPlaying(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(player.recordPlayer()->position() > 300, 30000);
    player.quit(false);
}

void TestRecordPlayerObject::playFromTheModule_data()
{
    // Only a starting student gets adventure mode; a closed cover page leaves the player hidden.
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<bool>("start"); // the cover page's start button, else its close button
    QTest::addColumn<bool>("adventure");
    QTest::newRow("student starts in level mode") << false << true << true;
    QTest::newRow("teacher never plays in level mode") << true << true << false;
    QTest::newRow("cover page closed") << false << false << false;
}

void TestRecordPlayerObject::playFromTheModule()
{
    QFETCH(bool, teacher);
    QFETCH(bool, start);
    QFETCH(bool, adventure);

    GuidanceImplement *module = GuidanceImplement::instance();
    // Init before getPlayer; Fini at the end undoes it for the next row.
    QCOMPARE(module->Init(), 0);
    QRecordPlayerObject *player = module->getPlayer();
    QVERIFY(player);
    // Answer the cover page as the student would.
    QTimer::singleShot(0, this, [start] {
        const auto answer = [start] {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                if (window->objectName() == "CoverPagePreview" && window->isVisible()) {
                    QMetaObject::invokeMethod(window,
                                              start ? "startWatching" : "closeCoverPreview");
                    return true;
                }
            }
            return false;
        };
        // Answered once: the macro looks again after the last try.
        bool answered = false;
        QTRY_VERIFY_WITH_TIMEOUT(answered || (answered = answer()), 20000);
    });
    const QUuid delivery = QUuid::createUuid();
    const long result = module->play(teacher ? 1001 : 2001,
                                     1001,
                                     701,
                                     teacher,
                                     false,
                                     delivery,
                                     QUuid::createUuid(),
                                     QStringLiteral("正数和负数"),
                                     m_videoCase,
                                     1,
                                     {{4, QUuid::createUuid(), QStringLiteral("学习单.pdf")},
                                      {1, QUuid::createUuid(), QStringLiteral("不是附件")}});
    // play() returns 0 whether the cover was started or closed; the scene's visibility shows
    // which.
    QCOMPARE(result, 0L);
    QCOMPARE(player->rootObject()->property("visible").toBool(), start);
    if (start) {
        QCOMPARE(player->caseID(), delivery);
        QCOMPARE(player->isTeacher(), teacher);
        QCOMPARE(player->adventureMode(), adventure);
        QCOMPARE(player->title(), QStringLiteral("正数和负数"));
        // Only the attached file is fetched.
        QCOMPARE(player->rootObject()->property("resourcesModel").toList().size(), 1);
        player->quit(false);
    }
    QCOMPARE(module->Fini(), 0);
}

// A double click on a row opens the case twice: the second open must not stack a second cover
// page over the first one waiting for its answer.
void TestRecordPlayerObject::secondOpenWhileTheCoverWaits()
{
    GuidanceImplement *module = GuidanceImplement::instance();
    QCOMPARE(module->Init(), 0);
    // Lists the visible cover page windows.
    const auto covers = [] {
        QList<QWindow *> shown;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == "CoverPagePreview" && window->isVisible())
                shown.append(window);
        }
        return shown;
    };
    const auto open = [&] {
        return module->play(2001,
                            1001,
                            701,
                            false,
                            false,
                            QUuid::createUuid(),
                            QUuid::createUuid(),
                            QStringLiteral("正数和负数"),
                            m_videoCase,
                            1,
                            {});
    };
    // The most covers seen at once, which must stay 1.
    int most = 0;
    QTimer watch;
    // Every 20 ms the watch records the count and closes any second cover, so a failing run still
    // ends.
    connect(&watch, &QTimer::timeout, this, [&] {
        const QList<QWindow *> shown = covers();
        most = qMax(most, shown.size());
        // A second cover would wait for an answer of its own: closed, so the test ends.
        if (shown.size() > 1)
            QMetaObject::invokeMethod(shown.last(), "closeCoverPreview");
    });
    watch.start(20);
    long second = -1;
    // Runs inside the first play(): waits for its cover, opens again, samples the covers after 200
    // ms, then closes the remaining cover.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(QTest::qWaitFor([&] { return !covers().isEmpty(); }, 20000));
        second = open();
        QTest::qWait(200);
        most = qMax(most, covers().size());
        QTRY_VERIFY(!covers().isEmpty());
        QMetaObject::invokeMethod(covers().first(), "closeCoverPreview");
    });
    // Both opens return 0, and the closed cover leaves the player hidden.
    QCOMPARE(open(), 0L);
    QCOMPARE(second, 0L);
    QVERIFY2(most == 1, qPrintable(QString::number(most)));
    QVERIFY(!module->getPlayer()->rootObject()->property("visible").toBool());
    QCOMPARE(module->Fini(), 0);
}

void TestRecordPlayerObject::textbookPageIsReadThroughTheReader()
{
    // Registers the host modules so the textbook reader can be reached.
    registerHostModules();
    BookResourceInfosPtr books;
    // The first book of the student's list serves as a real textbook.
    CommonData(DemoSchool::kFirstStudent).GetBookList("07", "SX", books);
    QVERIFY(books && !books->isEmpty());
    const QUuid book = books->first().guid;

    GuidanceImplement *module = GuidanceImplement::instance();
    QCOMPARE(module->Init(), 0);
    QRecordPlayerObject *player = module->getPlayer();
    player->setUserID(DemoSchool::kFirstStudent);
    player->setCaseID(QUuid::createUuid());
    player->open(m_videoCase);

    // A book the school does not have: the reader refuses, nothing is pending.
    player->readBook(QUuid::createUuid().toString(), 2);
    // A close for another random book passes nothing.
    player->HandleBookReaderClose(QUuid::createUuid(), 2);
    QCOMPARE(player->callScene("passedCheckpoints").toMap().size(), 0);

    // The reader opens on the page; closing it counts the page as read, by the notification
    // the textbook module sends.
    player->readBook(book.toString(), 2);
    QWidget *reader = nullptr;
    // Polls the top-level widgets for a visible BookPageViewer.
    QTRY_VERIFY([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("BookPageViewer") && widget->isVisible())
                reader = widget;
        return reader != nullptr;
    }());
    reader->close();
    // Closing the reader marks the page, keyed as the book id plus "#2".
    QTRY_VERIFY(
        player->callScene("passedCheckpoints").toMap().value(book.toString() + "#2").toBool());
    player->quit(false);
    // After quit, the passed page is in the usage record's passcard.
    QVERIFY(player->usageRecord().passcard().value(book.toString() + "#2").toBool());
    QCOMPARE(module->Fini(), 0);
}

void TestRecordPlayerObject::schoolDownKeepsTheWatch()
{
    const QUuid delivery = publishToStudent();
    QVERIFY(!delivery.isNull());
    QRecordPlayerObject player;
    player.setUserID(DemoSchool::kFirstStudent);
    player.setSendUserId(DemoSchool::kTeacherWang);
    player.setClassID(DemoSchool::kClassOne);
    player.setCaseID(delivery);
    player.open(m_videoCase);
    // 3000 ms played, later submitted as 3 s.
    player.usageRecord().addSegment(0, 3000);
    player.saveMessage(QStringLiteral("老师，我学会了"));

    // The school's folder is gone (an unplugged share) when the student finishes.
    QTemporaryDir elsewhere;
    // A regular file stands where the school folder's parent should be, so the school folder
    // cannot be created or reached.
    QFile blocker(elsewhere.path() + "/not-a-folder");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    SchoolSettings::setSchoolDir(blocker.fileName() + "/school");
    // A short retry interval, so the queued items are retried soon once the school is back.
    Outbox::instance().setRetryIntervalMs(200);
    player.quit(true);

    // The student is told, in both messages, that nothing is lost.
    const auto shown = [](const QString &part) {
        for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
            if (box->title() == QStringLiteral("提示") && box->text().contains(part)
                && box->text().contains(QStringLiteral("保存在本机")))
                return true;
        return false;
    };
    // Each check needs a visible message box with that title whose text holds both the given part
    // and the text both messages share.
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("完成观看时，数据未能上云。")), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("完成观看时，留言未能上云。")), 15000);
    // The submission and the message both wait in the outbox.
    QCOMPARE(Outbox::pendingCount(DemoSchool::kFirstStudent), 2);

    // The school is back: both arrive.
    m_school->use();
    // use() points the settings back at the fixture's school, and the outbox empties on a retry.
    QTRY_COMPARE_WITH_TIMEOUT(Outbox::pendingCount(DemoSchool::kFirstStudent), 0, 15000);
    TeachingCaseSubmitItemPtr stored;
    QCOMPARE(GuidanceData(DemoSchool::kTeacherWang)
                 .GetUserSubmission(delivery, DemoSchool::kFirstStudent, stored),
             1);
    QCOMPARE(stored->playSeconds, 3);
}

void TestRecordPlayerObject::modes_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<bool>("review");
    QTest::addColumn<bool>("onlyWatch");
    QTest::addColumn<QString>("buttons"); // message, finish, publish, attachments: 1 shown
    QTest::addColumn<bool>("checkpointsStop");
    // Students stop at checkpoints unless re-watching, teachers never do, and only-watching shows
    // none of the four buttons.
    QTest::newRow("student") << false << false << false << "1101" << true;
    QTest::newRow("student re-watching") << false << true << false << "1001" << false;
    QTest::newRow("teacher") << true << false << false << "0011" << false;
    QTest::newRow("only watching") << true << false << true << "0000" << false;
}

void TestRecordPlayerObject::modes()
{
    QFETCH(bool, teacher);
    QFETCH(bool, review);
    QFETCH(bool, onlyWatch);
    QFETCH(QString, buttons);
    QFETCH(bool, checkpointsStop);

    QRecordPlayerObject player;
    player.setIsTeacher(teacher);
    player.setReviewMode(review);
    player.setOnlyWatchMode(onlyWatch);
    // Students watch in adventure mode, teachers do not.
    player.setAdventureMode(!teacher);
    player.setUserID(teacher ? 1001 : 2001);
    // A case of its own: nothing passed yet.
    player.setCaseID(QUuid::createUuid());
    player.open(m_videoCase);
    const char *names[] = {"messageButton", "finishButton", "publishButton", "attachmentsButton"};
    for (int i = 0; i < 4; ++i) {
        QObject *button = sceneChild(player, names[i]);
        QVERIFY2(button, names[i]);
        // One character per button, in the order of names.
        QCOMPARE(button->property("visible").toBool(), buttons.at(i) == '1');
    }
    // A non-empty nextId means the player will stop at the checkpoint.
    QCOMPARE(!player.rootObject()->property("nextId").toString().isEmpty(), checkpointsStop);
    // The message can be read when re-watching, not changed.
    player.callScene("openMessage");
    QObject *message = sceneChild(player, "messageEditor");
    // The editor is read-only exactly when re-watching.
    QCOMPARE(message->property("readOnly").toBool(), review);
    player.quit(false);
}

void TestRecordPlayerObject::barsHideAfterThreeSeconds()
{
    QRecordPlayerObject player;
    player.setUserID(2001);
    player.open(m_videoCase);
    player.show();
    QObject *root = player.rootObject();
    // The bars show when playing starts.
    QVERIFY(root->property("barsShown").toBool());
    QElapsedTimer shown;
    shown.start();
    QTRY_VERIFY_WITH_TIMEOUT(!root->property("barsShown").toBool(), 10000);
    // Hiding no earlier than 2.9 s leaves a little timer slack under the three seconds.
    QVERIFY(shown.elapsed() >= 2900);
    // A click on the board or the video brings them back; the message window keeps them.
    player.callScene("popupBars", {true});
    QVERIFY(root->property("barsShown").toBool());
    player.callScene("openMessage");
    // 3.6 s with the message window open, past the hide delay, and the bars stay.
    QTest::qWait(3600);
    QVERIFY(root->property("barsShown").toBool());
    player.quit(false);
}

void TestRecordPlayerObject::unplayableLessonsAreNamed_data()
{
    QTest::addColumn<QByteArray>("media"); // null: no media file at all
    QTest::addColumn<QString>("says");
    // No media file at all, versus 4096 bytes of one repeated value that are not playable media;
    // each must show its own error text.
    QTest::newRow("no media in the folder") << QByteArray() << QStringLiteral("缺少微课文件");
    QTest::newRow("media that does not decode")
        << QByteArray(4096, '\x5a') << QStringLiteral("微课无法播放");
}

void TestRecordPlayerObject::unplayableLessonsAreNamed()
{
    QFETCH(QByteArray, media);
    QFETCH(QString, says);
    const QString folder = m_cases.path() + "/unplayable/";
    // Cleared for each row, so the first row's folder keeps no media from before.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!media.isNull())
        QVERIFY(writeFile(folder + CaseFiles::kMedia, media));

    QRecordPlayerObject player;
    player.setUserID(2001);
    // A 5 s load timeout, so media that never loads reports within the 20 s poll.
    player.recordPlayer()->setLoadTimeout(5000);
    player.open(folder);
    player.show();
    QTRY_VERIFY_WITH_TIMEOUT(player.rootObject()->property("errorText").toString().contains(says),
                             20000);
    // The player stays usable: it can be left, and the watch (none) is kept.
    player.callScene("quitPlayer", {false});
    // quitPlayer still hides the scene after a load failure.
    QVERIFY(!player.rootObject()->property("visible").toBool());
}

int main(int argc, char **argv)
{
    // A QApplication, since the question view and the book reader are widgets.
    QApplication app(argc, argv);
    // Exactly two arguments after the program, the first being --play-child, turn the process into
    // the playing child; anything else runs the tests with QTest's own arguments.
    if (argc == 3 && QByteArray(argv[1]) == "--play-child")
        return runPlayingChild(QString::fromLocal8Bit(argv[2]));
    TestRecordPlayerObject test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordplayerobject.moc"

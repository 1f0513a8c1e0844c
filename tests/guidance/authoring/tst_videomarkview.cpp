/*
 * Tests the guidance module's video marking window, from choosing a video through marking it to
 * handing it to the save step, plus reopening a stored video case for preview. initTestCase builds
 * a demo school in a temporary folder and swaps in ChoosingQuestionStore for the question bank. It
 * also creates and initialises the module and replaces the file dialog with a lambda, so
 * startMarking only sets m_chosenVideo and calls startMark. init closes leftover message boxes and
 * the marking window and resets the shared GuidanceContext, so each test starts with no active
 * view. The module, the 20 s test video and the temporary folder are shared by all tests.
 */
#include "authoring/guidancesaveview.h"
#include "authoring/videomarkview.h"
#include "datastore.h"
#include "demoschool.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "choosingquestionstore.h"
#include "hostmodule.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "modulelog.h"
#include "modulemanager.h"
#include "qquickmessagebox.h"
#include "questionstoreinterface.h"
#include "record/auxresourcemanager.h"
#include "casefiles.h"
#include "record/guidancecontext.h"
#include "schoolsettings.h"
#include "testdatalocation.h"
#include "testmedia.h"
#include "testpictures.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QVideoProbe>
#include <QWindow>
#include <QtTest>

namespace {

// Upper bound for every wait on the media backend: loading, reporting a duration, decoding a
// frame.
constexpr int kMediaTimeoutMs = 30000;

// Runs a script function of the scene through FloatViewBase::callScene and returns its result as a
// QVariant.
QVariant call(QObject *object, const char *function, const QVariantList &args = {})
{
    return FloatViewBase::callScene(object, function, args);
}

// A scene property as plain lists and maps (script values come back wrapped).
QVariant sceneProperty(QObject *object, const char *name)
{
    // A null object gives an invalid QVariant, which later converts to an empty list or map, so
    // checks fail instead of crashing.
    const QVariant value = object ? object->property(name) : QVariant();
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

QVariantList marksOf(QObject *footer)
{
    // The footer keeps its marks in "points"; a missing property reads as an empty list.
    return sceneProperty(footer, "points").toList();
}

QString readLog()
{
    // The log keeps lines from earlier tests, so callers note its size before an action and search
    // only the part after it.
    QFile log(ModuleLog::instance().filePath());
    // An unreadable log reads as empty, which makes any contains check report that nothing was
    // logged.
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only when the file opens and every byte is written; empty content writes zero bytes and
    // still succeeds.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QJsonArray readMarks(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    // A missing file, invalid JSON or a top-level object all give an empty array, so the size
    // check fails cleanly.
    return QJsonDocument::fromJson(file.readAll()).array();
}

} // namespace

class TestVideoMarkView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void userAnchorPresetsTheFooter_data();
    void userAnchorPresetsTheFooter();
    void cancelledFileDialogKeepsTheCase();
    void playsTheCommonFormats_data();
    void playsTheCommonFormats();
    void unplayableVideoIsReportedAndTheWindowStays();
    void cancelAsksAndLeavesNothingOpen();
    void doneWritesTheMarksAndKeepsWhatWasChosen();
    void previewReopensAStoredVideoCase();

private:
    // The view is owned by the module and exists only after initTestCase has run Init.
    VideoMarkView *view() const { return m_module->getVideoMarkView(); }
    void startMarking(const QString &video);
    QUuid bankQuestion();

    TestDataLocation m_data;
    QTemporaryDir m_dir;
    GuidanceImplement *m_module = nullptr;
    // Returned by the installed file chooser on each call; an empty string acts as a cancelled
    // dialog.
    QString m_chosenVideo;
    // Tests that use it wait for a duration above 19000 ms, just under its 20 s length.
    QString m_video; // 20 s, H.264/AAC in MP4
};

void TestVideoMarkView::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_dir.isValid());
    // The school folder lies inside the temporary directory, so the demo school and its data are
    // created fresh on each run.
    SchoolSettings::setSchoolDir(m_dir.filePath(QStringLiteral("school")));
    QString error;
    QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
    // The host modules are registered first so that two of them can then be removed and one
    // replaced by the test store.
    registerHostModules();
    // The bank answers a prepared choice; no textbook window opens on the request for pages (its
    // answer is sent as the notification the textbook module would send).
    ModuleManager::instance().unregisterModule(QStringLiteral("QuestionStoreInterface"));
    ModuleManager::instance().unregisterModule(QStringLiteral("BookInterface"));
    RegisterModule(QStringLiteral("QuestionStoreInterface"), &ChoosingQuestionStore::factory);
    // init sets the context's userId to this same teacher before every test.
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));

    ModuleInterface *module = nullptr;
    // The factory returns 0 on success and hands the module out through the pointer; the
    // dynamic_cast confirms its concrete type.
    QCOMPARE(GuidanceImplement::factory(&module), 0);
    m_module = dynamic_cast<GuidanceImplement *>(module);
    QVERIFY(m_module);
    QCOMPARE(m_module->Init(), 0);
    // Every test reaches into these four objects, so all of them must exist before any test runs.
    QVERIFY(view() && view()->rootObject() && view()->footer() && view()->videoPlayer());
    // The lambda captures this, not the value, so it returns whatever startMarking stored last.
    view()->setVideoFileChooser([this] { return m_chosenVideo; });

    m_video = m_dir.filePath(QStringLiteral("lesson.mp4"));
    // A skip in initTestCase skips every test of the class.
    if (!makeTestVideo(m_video, 20))
        QSKIP("ffmpeg with libx264 is needed to make the test videos");
}

void TestVideoMarkView::init()
{
    // A box left open by an earlier test, such as the unplayable report, would otherwise count in
    // later checks of visibleMessages.
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    // The window is closed only when it is visible, through the same call the module uses to close
    // it.
    if (view()->rootObject()->property("visible").toBool())
        view()->onCloseVideoMark();
    GuidanceContext::instance().activeView = GuidanceContext::NoView;
    GuidanceContext::instance().userId = DemoSchool::kTeacherWang;
}

void TestVideoMarkView::cleanupTestCase()
{
    // If initTestCase failed before the module was created, there is nothing to shut down.
    if (!m_module)
        return;
    // Fini comes before Release; the sign-out undoes initTestCase's signIn.
    m_module->Fini();
    m_module->Release();
    HostUserModule::instance()->signOut();
}

void TestVideoMarkView::startMarking(const QString &video)
{
    // This must be set before startMark, because the chooser is asked for the file inside that
    // call.
    m_chosenVideo = video;
    view()->startMark();
}

QUuid TestVideoMarkView::bankQuestion()
{
    // Takes the first top-level question by sort order, then guid. A failed query or an empty
    // table gives a null QUuid, which the caller rejects.
    QSqlQuery query(DataStore::server());
    if (!query.exec(QStringLiteral(
            "SELECT guid FROM questions WHERE parent_guid IS NULL ORDER BY sort, guid LIMIT 1"))
        || !query.next())
        return QUuid();
    return QUuid(query.value(0).toString());
}

void TestVideoMarkView::userAnchorPresetsTheFooter_data()
{
    // marks is the expected mark count, note the expected footer note, and logged whether a parse
    // failure must appear in the log.
    QTest::addColumn<QByteArray>("anchor"); // null: no anchor file
    QTest::addColumn<int>("marks");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("logged");
    QTest::newRow("no anchor file") << QByteArray() << 0 << QString() << false;
    QTest::newRow("anchor with a mark") << QByteArray(
        R"({"note":"第一节","auxdata":[{"time":3000,"id":"{a}","type":1,"remark":"看这里"}]})")
                                        << 1 << QStringLiteral("第一节") << false;
    QTest::newRow("anchor without marks")
        << QByteArray(R"({"note":"只有说明"})") << 0 << QStringLiteral("只有说明") << false;
    // Truncated JSON and a valid array that is not an object both log the failure and leave the
    // footer with no marks and no note.
    QTest::newRow("broken anchor") << QByteArray("{\"note\":") << 0 << QString() << true;
    QTest::newRow("anchor not an object") << QByteArray("[1,2]") << 0 << QString() << true;
}

void TestVideoMarkView::userAnchorPresetsTheFooter()
{
    QFETCH(QByteArray, anchor);
    QFETCH(int, marks);
    QFETCH(QString, note);
    QFETCH(bool, logged);
    // Each row has its own video, so one row's anchor file is not the next row's.
    const QString video =
        m_dir.filePath(QStringLiteral("anchor-%1.mp4").arg(QTest::currentDataTag()));
    QVERIFY(QFile::copy(m_video, video));
    // The anchor file sits beside the video, with the video's extension replaced by .useranchor,
    // as the comparison shows.
    const QString anchorFile = VideoMarkView::userAnchorFile(video);
    QCOMPARE(anchorFile,
             m_dir.filePath(QStringLiteral("anchor-%1.useranchor").arg(QTest::currentDataTag())));
    // A null row writes no file at all, which is not the same as an empty file.
    if (!anchor.isNull())
        QVERIFY(writeFile(anchorFile, anchor));
    // Only log lines written after this point belong to this row.
    const int logSize = readLog().size();

    startMarking(video);
    QObject *footer = view()->footer();
    QVERIFY(view()->rootObject()->property("visible").toBool());
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::VideoMarkViewActive));
    QCOMPARE(marksOf(footer).size(), marks);
    const QVariantMap userAnchor = sceneProperty(footer, "userAnchor").toMap();
    QCOMPARE(userAnchor.value(QStringLiteral("note")).toString(), note);
    QCOMPARE(readLog().mid(logSize).contains(QLatin1String("parse useranchor file failed. errno:")),
             logged);
    // The video plays where it lies; nothing is copied into the temporary folder.
    QCOMPARE(QUrl(call(view()->rootObject(), "getVideoPath").toString()).toLocalFile(), video);
    // The marks are counted again once the duration is known, so the anchor's 3000 ms mark must
    // survive that update.
    QTRY_VERIFY_WITH_TIMEOUT(footer->property("duration").toInt() > 19000, kMediaTimeoutMs);
    QCOMPARE(marksOf(footer).size(), marks);
    QDir temp(GuidanceContext::instance().tempDir);
    QCOMPARE(temp.entryList(QDir::Files), QStringList());
}

void TestVideoMarkView::cancelledFileDialogKeepsTheCase()
{
    GuidanceContext &context = GuidanceContext::instance();
    // Sets up a working folder with checkpoints and one question id; a cancelled dialog must leave
    // all of it as it was.
    context.createGuidanceTempDir();
    const QString tempDir = context.tempDir;
    QVERIFY(writeFile(tempDir + CaseFiles::kCheckpoints, "[]"));
    AuxResourceManager::instance()->setQuestionIds(QVariantList{QUuid::createUuid().toString()});

    // An empty path stands for a dialog the teacher cancelled; the window must stay closed and no
    // view may become active.
    startMarking(QString());
    QCOMPARE(context.tempDir, tempDir);
    QVERIFY(QFile::exists(tempDir + CaseFiles::kCheckpoints));
    QCOMPARE(AuxResourceManager::instance()->questionIds().size(), 1);
    QVERIFY(!view()->rootObject()->property("visible").toBool());
    QCOMPARE(context.activeView, int(GuidanceContext::NoView));
}

void TestVideoMarkView::playsTheCommonFormats_data()
{
    QTest::addColumn<QString>("container");
    QTest::newRow("H.264/AAC in MP4") << QStringLiteral("mp4");
    QTest::newRow("H.264/AAC in Matroska") << QStringLiteral("mkv");
    QTest::newRow("VP9/Opus in WebM") << QStringLiteral("webm");
}

void TestVideoMarkView::playsTheCommonFormats()
{
    QFETCH(QString, container);
    const QString video = m_dir.filePath(QStringLiteral("format.") + container);
    // A 4 s clip, so a duration above 3500 ms shows the container was read.
    if (!makeTestVideo(video, 4, container))
        QSKIP("ffmpeg cannot encode this format here");
    // The spy is created before startMark, because the signal may be emitted during that call.
    QSignalSpy unplayable(view(), &VideoMarkView::videoUnplayable);
    startMarking(video);
    QTRY_VERIFY_WITH_TIMEOUT(view()->footer()->property("duration").toInt() > 3500,
                             kMediaTimeoutMs);
    // A time above zero shows that playback advanced, not merely that the file loaded.
    QTRY_VERIFY_WITH_TIMEOUT(view()->videoPlayer()->property("time").toLongLong() > 0,
                             kMediaTimeoutMs);
    QCOMPARE(unplayable.count(), 0);
    QVERIFY(QQuickMessageBox::visibleMessages().isEmpty());
}

void TestVideoMarkView::unplayableVideoIsReportedAndTheWindowStays()
{
    const QString video = m_dir.filePath(QStringLiteral("broken.mp4"));
    QByteArray garbage;
    // 200000 bytes from a fixed formula, the same on every run; the test expects the player to
    // reject them.
    for (int i = 0; i < 200000; ++i)
        garbage.append(char((i * 7919) % 251));
    QVERIFY(writeFile(video, garbage));
    QSignalSpy unplayable(view(), &VideoMarkView::videoUnplayable);

    QElapsedTimer clock;
    clock.start();
    startMarking(video);
    // The report must come within the view's load timeout plus a 2 s margin, and the elapsed clock
    // confirms this from the moment marking started.
    QTRY_COMPARE_WITH_TIMEOUT(unplayable.count(), 1, VideoMarkView::kLoadTimeoutMs + 2000);
    QVERIFY(clock.elapsed() <= VideoMarkView::kLoadTimeoutMs + 2000);
    const QList<QQuickMessageBox *> messages = QQuickMessageBox::visibleMessages();
    QCOMPARE(messages.size(), 1);
    // The message names the file, so the teacher can tell which video failed.
    QVERIFY(messages.first()->text().contains(QLatin1String("broken.mp4")));
    // The window stays, and the teacher can leave it.
    QVERIFY(view()->rootObject()->property("visible").toBool());
    // Invoking "clicked" emits the QML signal as a press would; even without a loaded video,
    // cancel asks first.
    QMetaObject::invokeMethod(view()->rootObject()->findChild<QObject *>("cancelButton"),
                              "clicked");
    QObject *confirm = view()->rootObject()->findChild<QObject *>(QStringLiteral("cancelConfirm"));
    QVERIFY(confirm);
    QTRY_VERIFY(confirm->property("visible").toBool());
    QMetaObject::invokeMethod(confirm->findChild<QObject *>(QStringLiteral("confirmOk")),
                              "clicked");
    QTRY_VERIFY(!view()->rootObject()->property("visible").toBool());
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::NoView));
}

void TestVideoMarkView::cancelAsksAndLeavesNothingOpen()
{
    startMarking(m_video);
    QObject *root = view()->rootObject();
    QObject *confirm = root->findChild<QObject *>(QStringLiteral("cancelConfirm"));
    QVERIFY(confirm);
    QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("cancelButton")),
                              "clicked");
    QTRY_VERIFY(confirm->property("visible").toBool());
    // The confirmation text is compared exactly.
    QCOMPARE(confirm->property("text").toString(), QStringLiteral("您是否确认要取消本次编辑？"));
    // Saying no keeps the marking going.
    QMetaObject::invokeMethod(confirm->findChild<QObject *>(QStringLiteral("confirmCancel")),
                              "clicked");
    QVERIFY(root->property("visible").toBool());
    QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("cancelButton")),
                              "clicked");
    QMetaObject::invokeMethod(confirm->findChild<QObject *>(QStringLiteral("confirmOk")),
                              "clicked");
    QTRY_VERIFY(!root->property("visible").toBool());
    // After the confirmed cancel, the window is hidden and the player is no longer playing.
    QVERIFY(!view()->videoPlayer()->property("playing").toBool());
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::NoView));
}

void TestVideoMarkView::doneWritesTheMarksAndKeepsWhatWasChosen()
{
    const QUuid question = bankQuestion();
    QVERIFY(!question.isNull());
    // The test store answers the footer's bank request with this question.
    ChoosingQuestionStore::choice = {question};
    // A material outside the working folder, with a non-ASCII name; after done it must keep its
    // original path.
    const QString material = m_dir.filePath(QStringLiteral("讲义.pdf"));
    QVERIFY(writeFile(material, "%PDF-1.4 study material"));

    startMarking(m_video);
    QObject *root = view()->rootObject();
    QObject *footer = view()->footer();
    QTRY_VERIFY_WITH_TIMEOUT(footer->property("duration").toInt() > 19000, kMediaTimeoutMs);
    GuidanceContext &context = GuidanceContext::instance();
    // Taken before done, which switches the context to a new working folder.
    const QString markingFolder = context.tempDir;
    // What the previous folder holds must survive done's switch to a new one: a re-saved case's
    // cover and a material kept there.
    QVERIFY(writeFile(markingFolder + CaseFiles::kCover, "cover picture"));
    QVERIFY(writeFile(markingFolder + QStringLiteral("板书.png"), "kept material"));

    // A bank question at 5 s, through the footer as the checkpoint panel asks for it.
    QVERIFY(QMetaObject::invokeMethod(footer, "insertQuestionFromDBSystem", Q_ARG(int, 5000)));
    // QTRY lets the mark appear after the call returns.
    QTRY_COMPARE(marksOf(footer).size(), 1);
    // Textbook pages at 12 s: the request goes out, the answer comes back as a notification.
    QVERIFY(QMetaObject::invokeMethod(footer, "insertBook", Q_ARG(int, 12000)));
    // The notification payload: one book with its guid, name and page numbers 12 and 13.
    QVariant pages(QVariantList{QVariantMap{{"bookguid", "{7d1b0c8a-0000-4000-8000-00000000b001}"},
                                            {"bookname", QStringLiteral("数学 七年级上册")},
                                            {"bookpage", QVariantList{12, 13}}}});
    // Notify returns 0 when the module handles the notification; the second mark lands at 12000
    // ms.
    QCOMPARE(m_module->Notify(GuidanceConst::kNotifyBookPagesInserted, &pages), 0);
    QTRY_COMPARE(marksOf(footer).size(), 2);
    // One material from outside the working folder and one from inside it; only the inside one
    // should move with the folder.
    view()->setStudyMaterials(
        QVariantList{material, QString(markingFolder + QStringLiteral("板书.png"))});
    // The marks on the slider, with a picture of the video behind them. The player reports a
    // seek's target at once, long before the picture there is decoded, so the frames themselves
    // are watched.
    auto *media = qobject_cast<QMediaPlayer *>(
        view()->videoPlayer()->property("mediaObject").value<QObject *>());
    QVERIFY(media);
    // The probe reports each decoded frame's start time in microseconds, so a seek to 6000 ms is
    // confirmed at 6 000 000 µs.
    QVideoProbe probe;
    QVERIFY(probe.setSource(media));
    qint64 frameUs = -1;
    connect(&probe, &QVideoProbe::videoFrameProbed, this, [&frameUs](const QVideoFrame &frame) {
        frameUs = frame.startTime();
    });
    QVERIFY(QMetaObject::invokeMethod(footer, "seekTo", Q_ARG(QVariant, 6000)));
    QTRY_VERIFY_WITH_TIMEOUT(frameUs >= 6000 * 1000, kMediaTimeoutMs);
    auto *window = qobject_cast<QQuickWindow *>(root);
    auto *surface = root->findChild<QQuickItem *>(QStringLiteral("videoSurface"));
    QVERIFY(surface);
    // The surface's rectangle in window coordinates, so only that area of the grabbed window is
    // checked for a picture.
    const QRect surfaceArea =
        surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height())).toRect();
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(window->grabWindow(), surfaceArea), 10000);
    window->grabWindow().save(screenshotPath(QStringLiteral("video-mark-window.png")));

    QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("doneButton")), "clicked");
    QTRY_VERIFY(!root->property("visible").toBool());

    // Done moved the case into a new working folder.
    QVERIFY(context.tempDir != markingFolder);
    // The marks come back in time order: the question at 5000 ms, then the book pages at 12000 ms.
    const QJsonArray marks = readMarks(context.tempDir + CaseFiles::kCheckpoints);
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(0)[QStringLiteral("time")].toInt(), 5000);
    QCOMPARE(marks.at(0)[QStringLiteral("questions")][0][QStringLiteral("questionguid")].toString(),
             question.toString());
    QCOMPARE(marks.at(1)[QStringLiteral("time")].toInt(), 12000);
    QCOMPARE(marks.at(1)[QStringLiteral("bookpages")][0][QStringLiteral("bookpage")].toArray(),
             QJsonArray({12, 13}));
    // The stored duration must lie within 500 ms of the 20 s video.
    QVERIFY(qAbs(context.duration - 20000) < 500);
    AuxResourceManager *aux = AuxResourceManager::instance();
    QCOMPARE(aux->questionIds(), QVector<QUuid>{question});
    // The material from the old folder is now listed at the new folder's path; the outside one
    // keeps its own.
    QCOMPARE(aux->attachments(),
             QStringList({material, context.tempDir + QStringLiteral("板书.png")}));
    QVERIFY(QFile::exists(context.tempDir + CaseFiles::kCover));
    QVERIFY(QFile::exists(context.tempDir + QStringLiteral("板书.png")));
    // The video goes to the save step as it is, never copied here.
    QCOMPARE(m_module->markedVideoFile(), m_video);
    // The save view takes over, as a video case.
    QObject *saveScene = m_module->getSaveView()->rootObject();
    QVERIFY(saveScene && saveScene->property("visible").toBool());
    m_module->getSaveView()->hide();
    // No media copy exists in the working folder, and the log has no save entry from the marking
    // view.
    QVERIFY(!QFile::exists(context.tempDir + CaseFiles::kMedia));
    QVERIFY(!readLog().contains(QLatin1String("video_mark_view: save")));
    // The context still names the save view after hide, because hiding it does not reset the
    // active view.
    QCOMPARE(context.activeView, int(GuidanceContext::SaveViewActive));
}

void TestVideoMarkView::previewReopensAStoredVideoCase()
{
    const QUuid caseGuid = QUuid::createUuid();
    // The case folder is named by the braced guid string and ends with a slash, so file names can
    // be appended directly.
    const QString folder = teachingCaseRootDir() + caseGuid.toString() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(m_video, folder + CaseFiles::kMedia));
    const QString question = QUuid::createUuid().toString();
    // Two stored marks, at 5 s with a question and at 12 s with a book page, both inside the 20 s
    // video.
    const QJsonArray marks{
        QJsonObject{{"time", 5000},
                    {"id", "{m1}"},
                    {"type", 4},
                    {"questions", QJsonArray{QJsonObject{{"questionguid", question}}}}},
        QJsonObject{{"time", 12000},
                    {"id", "{m2}"},
                    {"type", 2},
                    {"bookpages",
                     QJsonArray{QJsonObject{{"bookguid", "{b}"}, {"bookpage", QJsonArray{12}}}}}}};
    QVERIFY(writeFile(folder + CaseFiles::kCheckpoints, QJsonDocument(marks).toJson()));
    QVERIFY(writeFile(folder + CaseFiles::kCover, "cover picture"));
    const QString material = m_dir.filePath(QStringLiteral("练习.docx"));
    QVERIFY(writeFile(material, "material"));
    // The description names a null folder and lists one appendix, which must come back as the only
    // study material.
    const QJsonObject description{{"guidance_type", 2},
                                  {"cover_img", "3"},
                                  {"remark", QStringLiteral("视频课")},
                                  {"folderguid", QUuid().toString()},
                                  {"appendix", QJsonArray{material}}};
    QVERIFY(writeFile(folder + CaseFiles::kDescription, QJsonDocument(description).toJson()));

    // Only the case guid and its title are given; the remaining arguments are empty.
    m_module->preview(caseGuid, QStringLiteral("视频课"), QString(), QString(), QString(), QUuid());
    QObject *root = view()->rootObject();
    QVERIFY(root->property("visible").toBool());
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::VideoMarkViewActive));
    QCOMPARE(GuidanceContext::instance().guidanceId, caseGuid);
    QCOMPARE(marksOf(view()->footer()).size(), 2);
    // The question ids are rebuilt from the stored checkpoints.
    QCOMPARE(AuxResourceManager::instance()->questionIds(), QVector<QUuid>{QUuid(question)});
    QCOMPARE(call(root, "getStudyMaterials").toList().size(), 1);
    QCOMPARE(QUrl(call(root, "getVideoPath").toString()).toLocalFile(), folder + CaseFiles::kMedia);
    QTRY_VERIFY_WITH_TIMEOUT(view()->footer()->property("duration").toInt() > 19000,
                             kMediaTimeoutMs);
    // Both marks lie inside the video, so knowing its length drops none.
    QCOMPARE(marksOf(view()->footer()).size(), 2);
    // The stored cover comes along into the working folder.
    QVERIFY(QFile::exists(GuidanceContext::instance().tempDir + CaseFiles::kCover));
}

// QTEST_MAIN creates the application object and runs every private slot in declaration order.
QTEST_MAIN(TestVideoMarkView)
#include "tst_videomarkview.moc"

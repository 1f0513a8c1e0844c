/*
 * Runs a teacher's recorded lesson through the guidance module against a populated school fixture,
 * from recording to saving, publishing and previewing. QtTest runs the private slots in the order
 * they are declared, and each slot builds on what the one before left behind: the working folder,
 * the open save window, and the local and school case ids kept in members. Interaction with the
 * save form goes through `item`, which looks up scene items by objectName, and through synthesized
 * mouse clicks. `waitForResult` polls until the save view is idle and a message box shows. The
 * same executable also serves as a child process: `main` detects the `--print-list` form and then
 * only prints a user's case list, so one slot can read the school from a separate process.
 */
#include "authoring/guidancecreateview.h"
#include "authoring/guidancesaveview.h"
#include "board/learncasebrowswer.h"
#include "board/playoperator.h"
#include "boardtesting.h"
#include "commondata.h"
#include "filezip.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "modulemanager.h"
#include "qquickmessagebox.h"
#include "qrecordplayer.h"
#include "questionstoremodule.h"
#include "record/guidancecontext.h"
#include "record/recordingfooterview.h"
#include "record/recordingheaderview.h"
#include "record/recordingview.h"
#include "schoolbank.h"
#include "schoolfilestore.h"
#include "schoolfixture.h"
#include "testmouse.h"
#include "testpictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file shows up as a failed
// parse or comparison rather than an error.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Run as a child process: a user's list of a kind, read by the data layer of that process from
// the school named by the fixture's arguments, one case per line.
int printList(int argc, char **argv)
{
    // `main` calls this only when there are exactly six arguments: argv[1] is the flag, argv[2]
    // the user id, argv[3] the list kind, and argv[4] and argv[5] the fixture's two arguments. A
    // value that is not numeric becomes 0 through `toInt`.
    QCoreApplication app(argc, argv);
    const int userId = QString::fromLocal8Bit(argv[2]).toInt();
    const int kind = QString::fromLocal8Bit(argv[3]).toInt();
    // The fixture arguments are applied before `GuidanceData` is built, so the data layer of this
    // process opens the same school as the parent.
    SchoolFixture::useArguments(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    GuidanceData data(userId);
    TeachCaseLocalItemListPtr list;
    // A negative result from the data layer becomes exit code 1, which the parent's exit-code
    // check turns into a failure.
    if (data.GetUserGuidanceList(kind, list) < 0)
        return 1;
    // Each row has the form guid|readMode|name. The parent splits rows on '|' and reads field 1 as
    // the read mode and field 2 as the name.
    for (const TeachCaseLocalItemPtr &item : qAsConst(*list))
        std::printf("%s|%d|%s\n",
                    qPrintable(item->caseGuid.toString()),
                    item->readMode,
                    item->name.toUtf8().constData());
    return 0;
}

} // namespace

// A teacher's whole road through the real module object and host modules: record a lesson with
// a checkpoint holding a bank question and an attachment, finish, and keep it locally, in the
// school and published to a class, which a student's process on the same school then receives.
class TestSavePublishEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordAndFinishOpensTheSaveView();
    void saveLocally();
    void saveToTheSchool();
    void classesChangeReachesThePublishPanel();
    void publishInLevelMode();
    void studentOfAnotherProcessReceivesIt();
    void previewOfTheLocalCaseReopensIt();

private:
    QQuickWindow *saveWindow() const;
    QQuickItem *item(const QString &name) const;
    void click(const QString &name);
    void clickAt(QQuickItem *target, QPointF at);
    QString waitForResult();
    void finishAndOpenSaveView();
    RecordingView *recording() const { return m_module->getRecordingView(); }
    GuidanceSaveView *saving() const { return m_module->getSaveView(); }

    // Populated in `initTestCase`. Its `arguments()` are handed to the child process so that the
    // student reads the same school.
    SchoolFixture m_school;
    // Holds the attachment and the cover picture. Both are deleted with the directory when the
    // test object goes away.
    QTemporaryDir m_files;
    // The module singleton. It stays null if setup fails before it is fetched, and
    // `cleanupTestCase` then skips `Fini` and `Release`.
    GuidanceImplement *m_module = nullptr;
    // The first question of the school's bank. It is ticked in the question chooser and later
    // looked for in the bookmark file.
    QUuid m_question;
    QString m_attachment;
    // Set from the `guidanceOnLocalCreated` signal in `saveLocally`. The last slot previews this
    // case.
    QUuid m_localCase;
    // Set in `saveToTheSchool`. The student's received case must carry a different guid.
    QUuid m_cloudCase;
    // The folder guid chosen in the folder chooser during `saveLocally`.
    QUuid m_chapter;
};

// The order matters: the fixture is populated, the host modules are registered and the teacher
// signs in before the guidance module is created, initialized and told of the sign-in.
void TestSavePublishEndToEnd::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(m_school.populate());
    registerHostModules();
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
    ModuleInterface *module = nullptr;
    // `factory` reports success with 0. The object under test is then taken from `instance()`.
    QCOMPARE(GuidanceImplement::factory(&module), 0);
    m_module = GuidanceImplement::instance();
    QCOMPARE(m_module->Init(), 0);
    QVariant none;
    QCOMPARE(m_module->Notify(GuidanceConst::kNotifyUserSignIn, &none), 0);

    const QuestionItemList bank = SchoolBank::questions(QString(), QString());
    QVERIFY(!bank.isEmpty());
    m_question = bank.first()->guid;
    m_attachment = m_files.filePath(QStringLiteral("学习资料.pdf"));
    QFile attachment(m_attachment);
    QVERIFY(attachment.open(QIODevice::WriteOnly));
    // 4096 bytes of 'a' make the attachment non-empty, so size checks on copied files can pass.
    attachment.write(QByteArray(4096, 'a'));
    attachment.close();
}

void TestSavePublishEndToEnd::cleanupTestCase()
{
    // After `Fini` the save view must already be gone; this is checked before `Release`.
    if (m_module) {
        m_module->Fini();
        QVERIFY(!m_module->getSaveView());
        m_module->Release();
    }
}

QQuickWindow *TestSavePublishEndToEnd::saveWindow() const
{
    // The save view's root object is the window itself. `qobject_cast` yields null if it is not a
    // `QQuickWindow`.
    return qobject_cast<QQuickWindow *>(saving()->rootObject());
}

QQuickItem *TestSavePublishEndToEnd::item(const QString &name) const
{
    // Delegates of repeaters are found through the item tree only; the confirmation has a
    // window of its own.
    std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *from) -> QQuickItem * {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child))
                return found;
        }
        return nullptr;
    };
    auto *window = qobject_cast<QQuickWindow *>(saving()->rootObject());
    if (QQuickItem *found = find(window->contentItem()))
        return found;
    // Reached only when the visual tree has no match. This returns null if `findChild` finds
    // nothing either, and callers such as `click` check for that.
    return window->findChild<QQuickItem *>(name);
}

// Fails with the missing name in the message, then waits until the target is visible and its
// window exposed before pressing its centre in scene coordinates. For example, a 100×40 item whose
// top-left sits at scene (10, 20) is clicked at (60, 40).
void TestSavePublishEndToEnd::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    QTRY_VERIFY(target->isVisible());
    // Positioners place their items when the scene is next drawn.
    QVERIFY(QTest::qWaitForWindowExposed(target->window()));
    QTest::qWait(50);
    const QPoint at =
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(target->window(), Qt::LeftButton, Qt::NoModifier, at);
}

// `at` is given in the target's own coordinates. Nothing is awaited here, so the caller must make
// sure the item is already laid out, as `saveLocally` does with the tree.
void TestSavePublishEndToEnd::clickAt(QQuickItem *target, QPointF at)
{
    QTest::mouseClick(
        target->window(), Qt::LeftButton, Qt::NoModifier, target->mapToScene(at).toPoint());
}

// Polls every 20 ms for up to 60 s and returns the text of the newest visible message box once the
// save view is no longer busy. Callers close older boxes first so that a message from an earlier
// step is not mistaken for the result. On timeout it returns "<no result>", which makes the
// caller's QCOMPARE fail with a readable value.
QString TestSavePublishEndToEnd::waitForResult()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (!saving()->isBusy() && !QQuickMessageBox::visibleMessages().isEmpty())
            return QQuickMessageBox::visibleMessages().last()->text();
        QTest::qWait(20);
    }
    return QStringLiteral("<no result>");
}

void TestSavePublishEndToEnd::finishAndOpenSaveView()
{
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    // The window may have been closed by an earlier step, for example after publishing. `save()`
    // opens it again only in that case.
    if (!saveWindow()->isVisible())
        m_module->save();
    QVERIFY(QTest::qWaitForWindowExposed(saveWindow()));
    QTest::qWait(100);
}

void TestSavePublishEndToEnd::recordAndFinishOpensTheSaveView()
{
    // The host's "新建导学案", then the chooser's recorded lesson.
    QSignalSpy loaded(recording()->board(), &VantorWebBrowser2::DocumentComplete);
    QVariant none;
    m_module->Notify(GuidanceConst::kNotifyCreateGuidance, &none);
    QVERIFY(m_module->getCreateView());
    QTRY_VERIFY(m_module->getCreateView()->isShowRequested());
    m_module->getCreateView()->createGuidanceByRecord();
    QVERIFY(loaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(recording()->board()->isVisible(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(recording()->board()));
    QTest::qWait(300);

    // The recording toggle is called by name on the footer's scene object.
    QVERIFY(QMetaObject::invokeMethod(recording()->footer()->recordFooter(), "toggleRecord"));
    // Without a microphone the teacher is asked once whether to record silence.
    auto *question = recording()->header()->rootObject()->findChild<QWindow *>("question");
    if (question && question->isVisible())
        QVERIFY(QMetaObject::invokeMethod(question->findChild<QObject *>("confirmOk"), "clicked"));
    QCOMPARE(recording()->state(), RecordingView::Recording);
    // The two strokes are 2.5 s apart, so the recorded duration exceeds 2500 ms; `saveLocally`
    // asserts exactly that.
    QVERIFY(!drawStroke(recording()->board(), line({200, 200}, {700, 400})).isEmpty());
    QTest::qWait(2500);
    QVERIFY(!drawStroke(recording()->board(), line({200, 500}, {900, 300})).isEmpty());
    QTest::qWait(500);

    // Previewed: a checkpoint at 1 s gets a question of the school's bank.
    QSignalSpy previewLoaded(recording()->board(), &VantorWebBrowser2::DocumentComplete);
    emit recording()->footer()->preview();
    QCOMPARE(recording()->state(), RecordingView::Previewing);
    QVERIFY(previewLoaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(recording()->player()->player()->isLoaded(), 60000);
    QObject *preview = recording()->footer()->previewFooter();
    // The checkpoint sits at 1000 ms, which is the same time the bank insertion below is aimed at.
    const QVariantList checkpoints{QVariantMap{{"time", 1000},
                                               {"id", QUuid::createUuid().toString()},
                                               {"type", 1},
                                               {"remark", QStringLiteral("看这里")}}};
    QVERIFY(
        QMetaObject::invokeMethod(preview, "setAuxData", Q_ARG(QVariant, QVariant(checkpoints))));
    QuestionStoreModule *store = QuestionStoreModule::instance();
    // The handler answers the bank's chooser by ticking `m_question` and accepting. It is
    // disconnected right after the insertion, so later chooser openings are not answered
    // automatically.
    auto answer =
        connect(store, &QuestionStoreModule::chooserOpened, this, [this](QuestionChooser *chooser) {
            QVERIFY(chooser->checkQuestions({m_question}));
            chooser->accept();
        });
    emit recording()->footer()->insertQuestionFromDBSystem(1000);
    disconnect(answer);
    recording()->setStudyMaterials(QVariantList{QUrl::fromLocalFile(m_attachment).toString()});

    // Kept so the test can check that finishing goes on using the same working folder.
    const QString temp = GuidanceContext::instance().tempDir;
    emit recording()->header()->doneRecord();
    QCOMPARE(recording()->state(), RecordingView::Idle);
    QVERIFY(QTest::qWaitForWindowExposed(saveWindow()));
    QCOMPARE(GuidanceContext::instance().activeView, 3);
    QCOMPARE(GuidanceContext::instance().tempDir, temp);
    QCOMPARE(saving()->guidanceType(), 1);
    QVERIFY(QFileInfo::exists(temp + "teacher_head.jpg"));
    // The bookmark must hold exactly one checkpoint, and the guid of its first question must equal
    // `m_question`.
    const QJsonArray bookmark =
        QJsonDocument::fromJson(readAll(temp + "guidance_record.bookmark")).array();
    QCOMPARE(bookmark.size(), 1);
    QCOMPARE(bookmark.first()["questions"].toArray().first()["questionguid"].toString(),
             m_question.toString());
}

void TestSavePublishEndToEnd::saveLocally()
{
    finishAndOpenSaveView();
    // The form fields are filled by setting their `text` property directly instead of typing.
    item("saveName")->setProperty("text", QStringLiteral("勾股定理"));
    item("saveRemark")->setProperty("text", QStringLiteral("第一课时"));
    // The chapter, chosen in the folder chooser as a teacher would.
    click("folderEdit");
    QTRY_VERIFY(item("folderOverlay")->isVisible());
    click("typeTab0");
    click("gradeRowChip0");
    click("subjectRowChip1");
    QQuickItem *tree = item("folderTree");
    // The wait makes sure the tree is taller than 34 pixels before the click. The point at y = 34
    // + 17 = 51 then lies half a 34-pixel row below that mark.
    QTRY_VERIFY(tree->property("contentHeight").toReal() > 34);
    QTest::qWait(100);
    clickAt(tree, {200, 34 + 17}); // the first chapter of the first book
    click("confirmButton");
    QTRY_VERIFY(!item("folderOverlay")->isVisible());
    // The chosen folder is read back from the scene's root and must not be the null guid.
    m_chapter = QUuid(saving()->rootObject()->property("folderGuid").toString());
    QVERIFY(!m_chapter.isNull());
    QVERIFY(item("folderPath")
                ->property("text")
                .toString()
                .startsWith(QStringLiteral("章节树 >> 七年级 >> 数学 >> ")));
    const QString picture =
        writePicture(m_files.filePath("cover.png"), {480, 270}, QColor("#e67e22"));
    QVariant accepted;
    // `setCustomCover` reports through its return value whether the picture was taken. The 480×270
    // picture written above is the one offered.
    QMetaObject::invokeMethod(saving()->rootObject(),
                              "setCustomCover",
                              Q_RETURN_ARG(QVariant, accepted),
                              Q_ARG(QVariant, 6),
                              Q_ARG(QVariant, QUrl::fromLocalFile(picture).toString()));
    QVERIFY(accepted.toBool());
    QSignalSpy created(saving(), &GuidanceSaveView::guidanceOnLocalCreated);
    click("saveLocalButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
    QCOMPARE(created.size(), 1);
    // The signal's first argument carries the new local item, and its guid names the case folder.
    m_localCase = created.first().first().value<TeachCaseLocalItemPtr>()->guid;

    const QString folder = teachingCaseRootDir() + m_localCase.toString() + '/';
    for (const char *file : {"guidance_record.mp4",
                             "guidance_record.mp4.board",
                             "guidance_record.other",
                             "guidance_record.bookmark",
                             "cover"})
        QVERIFY2(QFileInfo(folder + file).size() > 0, file);
    // The keys are pulled out with a regular expression in the order they appear in the text.
    // Parsing into a `QJsonObject` would lose the file's key order, because `QJsonObject` keeps
    // its keys sorted.
    const QByteArray text = readAll(folder + "guidance_record.other");
    QStringList keys;
    auto it = QRegularExpression("\"([a-z_]+)\":").globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        keys.append(it.next().captured(1));
    // Together the two comparisons require exactly twelve lowercase keys, in this order.
    QCOMPARE(keys.mid(0, 6),
             (QStringList{"guidance_type",
                          "folderguid",
                          "guidance_name",
                          "teacher_name",
                          "cover_img",
                          "remark"}));
    QCOMPARE(keys.mid(6),
             (QStringList{"grade_name",
                          "subject_name",
                          "appendix",
                          "duration",
                          "screen_width",
                          "screen_height"}));
    const QJsonObject description = QJsonDocument::fromJson(text).object();
    QCOMPARE(description["duration"].toInt(), GuidanceContext::instance().duration);
    // This follows from the 2.5 s wait between the two strokes during recording.
    QVERIFY(description["duration"].toInt() > 2500);
    QCOMPARE(description["screen_width"].toInt(),
             QGuiApplication::primaryScreen()->geometry().width());
    QCOMPARE(description["screen_height"].toInt(),
             QGuiApplication::primaryScreen()->geometry().height());
    QCOMPARE(description["appendix"].toArray(), QJsonArray{m_attachment});

    // Reads the teacher's local list through the data layer to confirm that the case is registered
    // under its name.
    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserLocalGuidanceList(list);
    QVERIFY(std::any_of(list->cbegin(), list->cend(), [this](const TeachCaseLocalItemPtr &i) {
        return i->guid == m_localCase && i->name == QStringLiteral("勾股定理");
    }));
}

void TestSavePublishEndToEnd::saveToTheSchool()
{
    finishAndOpenSaveView();
    // The name entered in `saveLocally` is still in the form when it opens again.
    QCOMPARE(item("saveName")->property("text").toString(), QStringLiteral("勾股定理"));
    QSignalSpy created(saving(), &GuidanceSaveView::guidanceOnCloudCreated);
    click("saveCloudButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到云成功"));
    QCOMPARE(created.size(), 1);

    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list);
    // Exactly one unpublished case in the school means the earlier local save did not also create
    // a school case.
    QCOMPARE(list->size(), 1);
    const TeachCaseLocalItemPtr own = list->first();
    m_cloudCase = own->caseGuid;
    QCOMPARE(own->name, QStringLiteral("勾股定理"));
    QUuid package;
    QVector<int> kinds;
    for (const TeachCaseResourceEntry &resource : own->resources) {
        kinds.append(resource.kind);
        if (resource.kind == 1)
            package = resource.guid;
    }
    // Sorting makes the comparison independent of the order in which resources are returned.
    std::sort(kinds.begin(), kinds.end());
    QCOMPARE(kinds, (QVector<int>{1, 3, 4}));
    // The package in the school's file store holds the lesson's files.
    const QString stored = SchoolFileStore::filePath(package);
    QCOMPARE(QFileInfo(stored).fileName(), QStringLiteral("guidance_record.guidance"));
    QTemporaryDir unpacked;
    FileZip zip;
    QVERIFY(zip.Unzip(stored, unpacked.path()));
    for (const char *file : {"guidance_record.mp4",
                             "guidance_record.mp4.board",
                             "guidance_record.bookmark",
                             "guidance_record.other",
                             "cover",
                             "teacher_head.jpg"})
        QVERIFY2(QFileInfo::exists(unpacked.filePath(file)), file);
}

void TestSavePublishEndToEnd::classesChangeReachesThePublishPanel()
{
    {
        // The school gains a class of the teacher's (in a folder or on a server alike).
        QSqlDatabase db = DataStore::server();
        QVERIFY(db.isOpen());
        QSqlQuery query(db);
        QVERIFY(query.exec("INSERT INTO classes(id, name, school_name, grade_code) "
                           "VALUES(703, '七年级（3）班', '实验中学', '07')"));
        QVERIFY(query.exec("INSERT INTO class_members(class_id, user_id) VALUES(703, 1001)"));
    }
    QVariant none;
    m_module->Notify(GuidanceConst::kNotifyClassesChanged, &none);
    const QVariantList classes = saving()->rootObject()->property("classesModel").toList();
    // The model must hold three classes afterwards, with the one just inserted last.
    QCOMPARE(classes.size(), 3);
    QCOMPARE(classes.last().toMap().value("class_name").toString(),
             QStringLiteral("七年级（3）班"));
}

void TestSavePublishEndToEnd::publishInLevelMode()
{
    finishAndOpenSaveView();
    click("publishButton");
    // The panel may be created only when the button is pressed, so the lookup is retried until it
    // succeeds.
    QTRY_VERIFY(item("publishPanel"));
    // The class entry's objectName is built from the fixture's class id.
    click(QStringLiteral("publishClass_%1").arg(DemoSchool::kClassOne));
    click("publishModeLevel");
    QSignalSpy published(saving(), &GuidanceSaveView::guidancePublished);
    click("publishConfirm");
    QCOMPARE(waitForResult(), QStringLiteral("发布成功"));
    QCOMPARE(published.size(), 1);
    // A successful publish closes the save window.
    QTRY_VERIFY(!saveWindow()->isVisible());
}

void TestSavePublishEndToEnd::studentOfAnotherProcessReceivesIt()
{
    QProcess student;
    // Starts this same executable in its child mode. Because `main` requires exactly six
    // arguments, `m_school.arguments()` must supply exactly two.
    student.start(QCoreApplication::applicationFilePath(),
                  QStringList{"--print-list",
                              QString::number(DemoSchool::kFirstStudent),
                              QString::number(TeachingCaseListKind::StudentUnviewed)}
                      + m_school.arguments());
    QVERIFY(student.waitForFinished(30000));
    QCOMPARE(student.exitCode(), 0);
    const QStringList rows =
        QString::fromUtf8(student.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Published in level mode once; the case saved to the school without publishing is the
    // teacher's alone.
    QCOMPARE(rows.size(), 1);
    const QStringList fields = rows.first().split('|');
    QCOMPARE(fields.at(1), QStringLiteral("1"));
    QCOMPARE(fields.at(2), QStringLiteral("勾股定理"));
    QVERIFY(QUuid(fields.at(0)) != m_cloudCase);
}

void TestSavePublishEndToEnd::previewOfTheLocalCaseReopensIt()
{
    QSignalSpy loaded(recording()->board(), &VantorWebBrowser2::DocumentComplete);
    // Previewing the local case must set the context's guidance id and restore the remark entered
    // in `saveLocally`.
    m_module->preview(m_localCase, QStringLiteral("勾股定理"), QString(), "07", "SX", QUuid());
    QCOMPARE(recording()->state(), RecordingView::Previewing);
    QCOMPARE(GuidanceContext::instance().guidanceId, m_localCase);
    QCOMPARE(GuidanceContext::instance().detail.remark, QStringLiteral("第一课时"));
    QVERIFY(loaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(recording()->player()->player()->isLoaded(), 60000);
    // The board must show whiteboard content again once the player has loaded, not merely open.
    QTRY_VERIFY_WITH_TIMEOUT(!recording()->board()->isEmpty("whiteboard"), 30000);
    // The recording view is closed by calling its slot by name.
    QMetaObject::invokeMethod(recording(), "onClose");
}

int main(int argc, char **argv)
{
    // The child mode is chosen before any application object exists, so the child runs only a
    // `QCoreApplication` and never the tests.
    if (argc == 6 && std::strcmp(argv[1], "--print-list") == 0)
        return printList(argc, argv);
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSavePublishEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savepublish_e2e.moc"

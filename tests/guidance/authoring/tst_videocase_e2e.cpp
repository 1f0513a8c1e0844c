/*
 * Runs a teacher's video case through the guidance module, the host modules, the scenes and the
 * school store. The slots run in declaration order: the first places the marks and reaches the
 * save form, the next two store the case locally and in the school, and the last reopens the local
 * case. `initTestCase` generates a 20-second video and replaces the mark view's file chooser with
 * a function returning that path. If the video cannot be made, the whole class is skipped.
 * `markHere` drives pausing, seeking and checkpoint creation in the mark window. `checkCaseFiles`
 * applies one set of checks to any stored copy of the case, whether the local folder or the
 * unpacked school package.
 */
#include "authoring/guidancecreateview.h"
#include "authoring/guidancesaveview.h"
#include "authoring/videomarkview.h"
#include "bookmodule.h"
#include "filezip.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "qquickmessagebox.h"
#include "questionstoremodule.h"
#include "record/auxresourcemanager.h"
#include "record/guidancecontext.h"
#include "schoolbank.h"
#include "schoolfilestore.h"
#include "schoolfixture.h"
#include "testmedia.h"
#include "testpictures.h"
#include "testquick.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// Used for waits that depend on the video loading, seeking or drawing a frame.
constexpr int kMediaTimeoutMs = 30000;

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A scene property as plain lists and maps (script values come back wrapped).
QVariantList marksOf(QObject *footer)
{
    // Returns an empty list when the property is neither a script value nor a list.
    const QVariant value = footer->property("points");
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant().toList();
    return value.toList();
}

// A mark without a "time" entry contributes 0.
QList<int> markTimes(const QVariantList &marks)
{
    QList<int> times;
    for (const QVariant &mark : marks)
        times.append(mark.toMap().value(QStringLiteral("time")).toInt());
    return times;
}

} // namespace

// A teacher's road with a video of their own, through the real module object, host modules,
// scenes and school store: choose "导入视频" in the chooser, put a bank question at 5 s and
// textbook pages at 12 s on a 20-second H.264 video, add a study material, finish, keep the case
// locally and in the school, and open the local case again.
class TestVideoCaseEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void markAVideoChosenInTheChooser();
    void saveLocally();
    void saveToTheSchool();
    void previewOfTheLocalCaseReopensItsMarks();

private:
    VideoMarkView *marking() const { return m_module->getVideoMarkView(); }
    GuidanceSaveView *saving() const { return m_module->getSaveView(); }
    QQuickWindow *markWindow() const;
    QQuickWindow *saveWindow() const;
    void markHere(int ms, const char *insertButton);
    QString waitForResult();
    void checkCaseFiles(const QString &folder, const QString &what);

    SchoolFixture m_school;
    QTemporaryDir m_files;
    // The module singleton. It stays null if setup fails early, and `cleanupTestCase` then skips
    // `Fini` and `Release`.
    GuidanceImplement *m_module = nullptr;
    QString m_video;
    QString m_material;
    QUuid m_question;
    // The first book of the school's bank. Its pages 2 and 3 are ticked at the 12 s mark.
    BookResourceInfo m_book;
    // Set from the `guidanceOnLocalCreated` signal in `saveLocally` and used for the preview and
    // for the local folder path.
    QUuid m_localCase;
};

void TestVideoCaseEndToEnd::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(m_school.populate());
    // As the host starts: its modules exist before the guidance module broadcasts to them.
    registerHostModules();
    loadHostModules();
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
    ModuleInterface *module = nullptr;
    QCOMPARE(GuidanceImplement::factory(&module), 0);
    m_module = GuidanceImplement::instance();
    QCOMPARE(m_module->Init(), 0);
    QVariant none;
    QCOMPARE(m_module->Notify(GuidanceConst::kNotifyUserSignIn, &none), 0);

    const QuestionItemList bank = SchoolBank::questions(QString(), QString());
    QVERIFY(!bank.isEmpty());
    m_question = bank.first()->guid;
    const BookResourceInfos books = SchoolBank::books();
    QVERIFY(!books.isEmpty());
    m_book = books.first();
    // At least three pages are needed because pages 2 and 3 are ticked later.
    QVERIFY(m_book.pageCount >= 3);
    m_material = m_files.filePath(QStringLiteral("课后练习.pdf"));
    QFile material(m_material);
    QVERIFY(material.open(QIODevice::WriteOnly));
    // The file begins with a PDF header followed by 4096 filler bytes.
    material.write("%PDF-1.4 " + QByteArray(4096, 'm'));
    material.close();

    m_video = m_files.filePath(QStringLiteral("勾股定理.mp4"));
    // A `QSKIP` in `initTestCase` skips every test of the class.
    if (!makeTestVideo(m_video, 20))
        QSKIP("ffmpeg with libx264 is needed to make the test video");
    // Every time the mark view asks for a video file, this function hands it the generated video.
    marking()->setVideoFileChooser([this] { return m_video; });
}

void TestVideoCaseEndToEnd::cleanupTestCase()
{
    if (m_module) {
        m_module->Fini();
        m_module->Release();
    }
}

QQuickWindow *TestVideoCaseEndToEnd::markWindow() const
{
    return qobject_cast<QQuickWindow *>(marking()->rootObject());
}

QQuickWindow *TestVideoCaseEndToEnd::saveWindow() const
{
    return qobject_cast<QQuickWindow *>(saving()->rootObject());
}

// Pauses at `ms` (where a slider drag would leave it), makes a checkpoint there with "插关键点"
// and presses one of the insertions of its panel.
void TestVideoCaseEndToEnd::markHere(int ms, const char *insertButton)
{
    QObject *footer = marking()->footer();
    QObject *player = marking()->videoPlayer();
    // The play button toggles playback, so it is pressed only while the player is playing.
    if (player->property("playing").toBool())
        QVERIFY(clickQuickItem(findQuickItem(markWindow(), QStringLiteral("playButton"))));
    QTRY_VERIFY(!player->property("playing").toBool());
    QVERIFY(QMetaObject::invokeMethod(footer, "seekTo", Q_ARG(QVariant, ms)));
    // Both the player's time and the footer's position must land exactly on `ms`, so the
    // checkpoint is made at the requested time.
    QTRY_COMPARE_WITH_TIMEOUT(player->property("time").toLongLong(), qint64(ms), kMediaTimeoutMs);
    QCOMPARE(footer->property("position").toInt(), ms);
    QVERIFY(clickQuickItem(findQuickItem(markWindow(), QStringLiteral("addCheckpointButton"))));
    // The checkpoint panel is a window that is a child of the footer.
    auto *detail = footer->findChild<QQuickWindow *>(QStringLiteral("checkpointDetail"));
    QVERIFY(detail);
    QTRY_VERIFY(detail->isVisible());
    QVERIFY(clickQuickItem(findQuickItem(detail, QString::fromLatin1(insertButton))));
}

// Polls every 20 ms for up to 60 s and returns the newest visible message text once the save view
// is idle. On timeout it returns "<no result>", so the caller's comparison fails with a readable
// value.
QString TestVideoCaseEndToEnd::waitForResult()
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

// What a stored video case holds, wherever it lies: the teacher's video byte for byte under the
// recorded media name, both marks and a description of a video case with the study material.
void TestVideoCaseEndToEnd::checkCaseFiles(const QString &folder, const QString &what)
{
    // `what` is added to failure messages so they show whether the local folder or the package
    // failed.
    QVERIFY2(readAll(folder + QStringLiteral("guidance_record.mp4")) == readAll(m_video),
             qPrintable(what + QStringLiteral(": the video is not the teacher's")));
    // A video case has no board time line.
    QVERIFY2(!QFileInfo::exists(folder + QStringLiteral("guidance_record.mp4.board")),
             qPrintable(what));

    const QJsonArray marks =
        QJsonDocument::fromJson(readAll(folder + QStringLiteral("guidance_record.bookmark")))
            .array();
    // The marks must come in time order: the bank question at 5000 ms, then pages 2 and 3 of
    // `m_book` at 12000 ms.
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(0)[QStringLiteral("time")].toInt(), 5000);
    QCOMPARE(marks.at(0)[QStringLiteral("questions")][0][QStringLiteral("questionguid")].toString(),
             m_question.toString());
    QCOMPARE(marks.at(1)[QStringLiteral("time")].toInt(), 12000);
    const QJsonObject pages = marks.at(1)[QStringLiteral("bookpages")][0].toObject();
    QCOMPARE(pages[QStringLiteral("bookguid")].toString(), m_book.guid.toString());
    QCOMPARE(pages[QStringLiteral("bookpage")].toArray(), QJsonArray({2, 3}));

    const QJsonObject description =
        QJsonDocument::fromJson(readAll(folder + QStringLiteral("guidance_record.other"))).object();
    // 2 is the same type value the save view reports for this case in
    // `markAVideoChosenInTheChooser`.
    QCOMPARE(description[QStringLiteral("guidance_type")].toInt(), 2);
    QCOMPARE(description[QStringLiteral("guidance_name")].toString(), QStringLiteral("勾股定理"));
    QCOMPARE(description[QStringLiteral("appendix")].toArray(), QJsonArray{m_material});
    // The duration may differ from 20000 ms by less than 500 ms.
    QVERIFY(qAbs(description[QStringLiteral("duration")].toInt() - 20000) < 500);
}

void TestVideoCaseEndToEnd::markAVideoChosenInTheChooser()
{
    // The host's "新建导学案", then the chooser's "导入视频".
    QVariant none;
    QCOMPARE(m_module->Notify(GuidanceConst::kNotifyCreateGuidance, &none), 0);
    auto *chooser = qobject_cast<QQuickWindow *>(m_module->getCreateView()->rootObject());
    QVERIFY(chooser);
    // Choosing the chooser's "kind1" entry must hide the chooser and show the mark window.
    QVERIFY(clickQuickItem(findQuickItem(chooser, QStringLiteral("kind1"))));
    QTRY_VERIFY(!chooser->isVisible());
    QVERIFY(markWindow()->isVisible());
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::VideoMarkViewActive));
    QObject *footer = marking()->footer();
    // A duration above 19000 ms shows that the 20-second video has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(footer->property("duration").toInt() > 19000, kMediaTimeoutMs);

    // 5 s: a question of the school's bank, chosen in the bank's own window.
    QuestionStoreModule *store = QuestionStoreModule::instance();
    // The handler ticks `m_question` and accepts the bank's chooser. It is disconnected after the
    // insertion so that it answers only this one.
    auto answer =
        connect(store, &QuestionStoreModule::chooserOpened, this, [this](QuestionChooser *chooser) {
            QVERIFY(chooser->checkQuestions({m_question}));
            chooser->accept();
        });
    markHere(5000, "insertBankQuestion");
    disconnect(answer);
    QTRY_COMPARE(marksOf(footer).size(), 1);
    QCOMPARE(marksOf(footer).first().toMap().value("questions").toList().size(), 1);

    // 12 s: two pages of a textbook, ticked in the textbook module's chooser.
    markHere(12000, "insertBookPage");
    // The textbook chooser may not exist yet, so the test waits for it before using it.
    QTRY_VERIFY(BookModule::instance()->pageChooser());
    BookPageChooser *pages = BookModule::instance()->pageChooser();
    QTRY_VERIFY(pages->isVisible());
    QVERIFY(pages->checkPages(m_book.guid, {2, 3}));
    pages->accept();
    QTRY_COMPARE(marksOf(footer).size(), 2);
    QTRY_COMPARE(marksOf(footer).last().toMap().value("bookpages").toList().size(), 1);
    QCOMPARE(markTimes(marksOf(footer)), (QList<int>{5000, 12000}));

    // A study material, as the panel's file dialog hands it over.
    QVERIFY(clickQuickItem(findQuickItem(markWindow(), QStringLiteral("materialButton"))));
    auto *materials = markWindow()->findChild<QQuickWindow *>(QStringLiteral("studyMaterials"));
    QVERIFY(materials);
    QTRY_VERIFY(materials->isVisible());
    QVERIFY(QMetaObject::invokeMethod(
        materials,
        "addFiles",
        Q_ARG(QVariant, QVariantList{QUrl::fromLocalFile(m_material).toString()})));
    // The scene's own list must hold exactly the one added material.
    QCOMPARE(FloatViewBase::callScene(markWindow(), "getStudyMaterials").toList().size(), 1);

    // "完成": the marks go into a new working folder and the save form takes over as a video
    // case, with the video still where the teacher keeps it.
    QVERIFY(clickQuickItem(findQuickItem(markWindow(), QStringLiteral("doneButton"))));
    QTRY_VERIFY(!markWindow()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(saveWindow()));
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::SaveViewActive));
    QCOMPARE(saving()->guidanceType(), 2);
    // Finishing leaves the video where the teacher keeps it: the module points at the original
    // file and the working folder gets no copy.
    QCOMPARE(m_module->markedVideoFile(), m_video);
    const QString temp = GuidanceContext::instance().tempDir;
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("guidance_record.mp4")));
    QCOMPARE(QJsonDocument::fromJson(readAll(temp + QStringLiteral("guidance_record.bookmark")))
                 .array()
                 .size(),
             2);
    // The attachment manager holds the material's local path, not its URL.
    QCOMPARE(AuxResourceManager::instance()->attachments(), QStringList{m_material});
}

void TestVideoCaseEndToEnd::saveLocally()
{
    QVERIFY(saveWindow()->isVisible());
    findQuickItem(saveWindow(), QStringLiteral("saveName"))
        ->setProperty("text", QStringLiteral("勾股定理"));
    findQuickItem(saveWindow(), QStringLiteral("saveRemark"))
        ->setProperty("text", QStringLiteral("视频导学"));
    // A chapter, chosen in the folder chooser as a teacher would; the school needs one.
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("folderEdit"))));
    QTRY_VERIFY(findQuickItem(saveWindow(), QStringLiteral("folderOverlay"))->isVisible());
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("typeTab0"))));
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("gradeRowChip0"))));
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("subjectRowChip1"))));
    QQuickItem *tree = findQuickItem(saveWindow(), QStringLiteral("folderTree"));
    // The click below lands at y = 34 + 17 = 51 in the tree, which must first grow past 34 pixels;
    // the short pause lets the rows settle.
    QTRY_VERIFY(tree->property("contentHeight").toReal() > 34);
    QTest::qWait(100);
    // The first chapter of the first book.
    QTest::mouseClick(
        saveWindow(), Qt::LeftButton, Qt::NoModifier, tree->mapToScene({200, 34 + 17}).toPoint());
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("confirmButton"))));
    QTRY_VERIFY(!findQuickItem(saveWindow(), QStringLiteral("folderOverlay"))->isVisible());
    // A chapter must have been chosen, shown by a non-null folder guid on the scene's root.
    QVERIFY(!QUuid(saving()->rootObject()->property("folderGuid").toString()).isNull());

    QSignalSpy created(saving(), &GuidanceSaveView::guidanceOnLocalCreated);
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("saveLocalButton"))));
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
    QCOMPARE(created.size(), 1);
    m_localCase = created.first().first().value<TeachCaseLocalItemPtr>()->guid;
    // The local case folder is named by the case guid and must pass the same checks as the school
    // package.
    checkCaseFiles(teachingCaseRootDir() + m_localCase.toString() + QLatin1Char('/'),
                   QStringLiteral("local case"));
    // The teacher's video stays where it was.
    QVERIFY(QFileInfo(m_video).size() > 0);
}

void TestVideoCaseEndToEnd::saveToTheSchool()
{
    // Old message boxes are closed so that `waitForResult` reads only this save's message.
    // `saveVideoMark` reopens the form only if it has been hidden.
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    if (!saveWindow()->isVisible())
        m_module->saveVideoMark(m_video);
    QVERIFY(QTest::qWaitForWindowExposed(saveWindow()));
    QSignalSpy created(saving(), &GuidanceSaveView::guidanceOnCloudCreated);
    QVERIFY(clickQuickItem(findQuickItem(saveWindow(), QStringLiteral("saveCloudButton"))));
    QCOMPARE(waitForResult(), QStringLiteral("保存到云成功"));
    QCOMPARE(created.size(), 1);

    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list);
    // Exactly one unpublished school case means the local save did not also create one.
    QCOMPARE(list->size(), 1);
    const TeachCaseLocalItemPtr own = list->first();
    QCOMPARE(own->name, QStringLiteral("勾股定理"));
    QUuid package;
    QVector<int> kinds;
    for (const TeachCaseResourceEntry &resource : own->resources) {
        kinds.append(resource.kind);
        if (resource.kind == TeachingCaseResourceKind::Lesson)
            package = resource.guid;
    }
    std::sort(kinds.begin(), kinds.end());
    // The expected list is compared with the sorted kinds, so these three constants must be in
    // ascending order for the comparison to hold.
    QCOMPARE(kinds,
             (QVector<int>{TeachingCaseResourceKind::Lesson,
                           TeachingCaseResourceKind::Questions,
                           TeachingCaseResourceKind::Attachment}));
    const QString stored = SchoolFileStore::filePath(package);
    QCOMPARE(QFileInfo(stored).fileName(), QStringLiteral("guidance_record.guidance"));
    QTemporaryDir unpacked;
    FileZip zip;
    QVERIFY(zip.Unzip(stored, unpacked.path()));
    // The unpacked package must hold the same files as the local folder.
    checkCaseFiles(unpacked.path() + QLatin1Char('/'), QStringLiteral("package"));
}

void TestVideoCaseEndToEnd::previewOfTheLocalCaseReopensItsMarks()
{
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    // The save form is hidden so that the preview window is the one shown.
    saving()->hide();
    const QString folder = teachingCaseRootDir() + m_localCase.toString() + QLatin1Char('/');
    m_module->preview(m_localCase, QStringLiteral("勾股定理"), QString(), "07", "SX", QUuid());
    QVERIFY(QTest::qWaitForWindowExposed(markWindow()));
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::VideoMarkViewActive));
    QCOMPARE(GuidanceContext::instance().guidanceId, m_localCase);
    QCOMPARE(GuidanceContext::instance().detail.remark, QStringLiteral("视频导学"));
    // The preview plays the copy stored in the case folder rather than the teacher's original
    // file.
    QCOMPARE(QUrl(FloatViewBase::callScene(markWindow(), "getVideoPath").toString()).toLocalFile(),
             folder + QStringLiteral("guidance_record.mp4"));

    QObject *footer = marking()->footer();
    QTRY_VERIFY_WITH_TIMEOUT(footer->property("duration").toInt() > 19000, kMediaTimeoutMs);
    const QVariantList marks = marksOf(footer);
    QCOMPARE(markTimes(marks), (QList<int>{5000, 12000}));
    QCOMPARE(marks.first()
                 .toMap()
                 .value("questions")
                 .toList()
                 .first()
                 .toMap()
                 .value("questionguid")
                 .toString(),
             m_question.toString());
    QCOMPARE(marks.last().toMap().value("bookpages").toList().size(), 1);
    // Reopening the case also restores the attachment manager's question list to just
    // `m_question`.
    QCOMPARE(AuxResourceManager::instance()->questionIds(), QVector<QUuid>{m_question});
    const QVariantList materials =
        FloatViewBase::callScene(markWindow(), "getStudyMaterials").toList();
    QCOMPARE(materials.size(), 1);
    QCOMPARE(QUrl(materials.first().toString()).toLocalFile(), m_material);
    // The stored video plays again in the window.
    auto *surface = findQuickItem(markWindow(), QStringLiteral("videoSurface"));
    QVERIFY(surface);
    const QRect area =
        surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height())).toRect();
    // Grabs the window until the video surface's area shows a picture, proving the stored video
    // plays again.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(markWindow()->grabWindow(), area), kMediaTimeoutMs);
    // The mark view is closed by calling its slot by name.
    QMetaObject::invokeMethod(marking(), "onCloseVideoMark");
}

int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestVideoCaseEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videocase_e2e.moc"

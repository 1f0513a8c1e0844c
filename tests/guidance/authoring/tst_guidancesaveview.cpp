/*
 * Tests GuidanceSaveView, where a teacher names, files and saves or publishes a recorded case,
 * together with its helpers CoverChoice and CaseDescription. The tests run against a populated
 * SchoolFixture in temporary folders and the real upload, packing and copy workers. One view,
 * m_view, is shared by the test functions: most call recordedCase for a fresh temporary folder of
 * fake media, then show the view, fill the form, click items by object name, and let waitForResult
 * poll for the message the run ended with. cleanup waits until no run is busy. Later functions
 * rely on earlier ones: publishLocalCase uses the case saveLocalNewCase stored, and upload probes
 * need the FileUploadManager child made by the first cloud save.
 */
#include "authoring/casedescription.h"
#include "authoring/coverchoice.h"
#include "authoring/guidancesaveview.h"
#include "commondata.h"
#include "fileuploadmanager.h"
#include "guidanceutils.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "qquickmessagebox.h"
#include "record/auxresourcemanager.h"
#include "record/compresser.h"
#include "record/copier.h"
#include "record/guidancecontext.h"
#include "schoolbank.h"
#include "schoolfilestore.h"
#include "schoolfixture.h"
#include "testpictures.h"

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include <functional>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The path goes into the failure message, so a failed write names the file it could not open.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QStringList moduleLogLines()
{
    QStringList lines;
    // Collects every non-empty line of all matching log files in entryList's name order, so last()
    // is the newest line of the last file by name.
    const QDir logs(TestDataLocation::dataLocation() + "/log/guidance");
    for (const QString &name : logs.entryList({"guidance{*}.log"}))
        lines += QString::fromUtf8(readAll(logs.filePath(name))).split('\n', Qt::SkipEmptyParts);
    return lines;
}

// The files the school's store holds (one folder per stored file).
int storedFileCount()
{
    // Counts the subfolders only, one per stored file, so a successful upload raises the count by
    // one.
    return QDir(SchoolSettings::filesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QStringList messages()
{
    QStringList texts;
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        texts.append(box->text());
    return texts;
}

// Every file of a folder, hidden ones too, with its bytes: a temporary left behind or a file
// replaced shows.
QMap<QString, QByteArray> folderBytes(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Hidden and System entries are included so dotfiles and leftover temporaries show. Keys are
    // relative to dir, so snapshots taken at different moments compare directly.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), readAll(path));
    }
    return files;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    // Returns 0 when stat fails, so a comparison with a real inode then differs.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QVector<TeachCaseResourceEntry> sortedResources(QVector<TeachCaseResourceEntry> resources)
{
    // Sorts by the order field ascending, so positions can be checked by index whatever order the
    // store returns.
    std::sort(resources.begin(), resources.end(), [](const auto &a, const auto &b) {
        return a.order < b.order;
    });
    return resources;
}

} // namespace

// The save view over its real scene, a real school in a temporary folder and the real upload,
// packing and copy workers: what a teacher sees and what lands in the stores.
class TestGuidanceSaveView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void coverResolution_data();
    void coverResolution();
    void descriptionKeepsItsKeyOrder();
    void unwritableFolderKeepsTheDescription();
    void metadataFilesAreReplacedWhole_data();
    void metadataFilesAreReplacedWhole();

    void showFillsTheForm();
    void refusedInput_data();
    void refusedInput();
    void saveLocalNewCase();
    void resaveLocalCase_data();
    void resaveLocalCase();
    void resavedVideoCaseLostItsVideo_data();
    void resavedVideoCaseLostItsVideo();
    void localStoreUnwritable();
    void cancelKeepsTheTemporaryFolder();
    void saveCloudWithoutAttachments();
    void uploadProgressIsTheMeanOfAllFiles();
    void uploadFailingHalfWay();
    void cancelHalfWay_data();
    void cancelHalfWay();
    void progressReportOutsideARunChangesNothing_data();
    void progressReportOutsideARunChangesNothing();
    void secondSaveWhileOneRuns();
    void schoolStoreUnwritable();
    void publishNewCaseInLevelMode();
    void publishWithoutNameOrGuidSendsNothing_data();
    void publishWithoutNameOrGuidSendsNothing();
    void showPublishOfACloudCase();
    void publishLocalCase();

private:
    // Null if the view's root object is not a QQuickWindow.
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_view->rootObject()); }
    QQuickItem *item(const QString &name) const;
    void click(const QString &name);
    // The progress window's "取消", pressed at once: callers may be inside a report.
    void pressCancel();
    QVariant scene(const char *function, const QVariantList &args = {});
    void waitShown();
    // A fresh temporary folder holding what the recording window leaves at "done".
    void recordedCase(int durationMs);
    void fillForm(const QString &name, const QString &remark);
    void chooseChapter();
    QString sceneMessage() const;
    int localCaseCount() const;
    int cloudCaseCount() const;
    // Waits for the run to end; the message it ended with.
    QString waitForResult();

    SchoolFixture m_school;
    QTemporaryDir m_files;
    GuidanceSaveView *m_view = nullptr;
    QUuid m_chapter;
    QUuid m_chapterBook;
    QString m_chapterName;
    QUuid m_localCase;
    QVector<QUuid> m_questions;
};

void TestGuidanceSaveView::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(m_school.populate());
    registerHostModules();
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
    GuidanceContext::instance().userId = DemoSchool::kTeacherWang;

    // A chapter of the teacher's grade and subject to file cases under.
    BookResourceInfosPtr books;
    CommonData common(DemoSchool::kTeacherWang);
    QVERIFY(common.GetBookList("07", "SX", books) > 0);
    ChapterInfosPtr chapters;
    QVERIFY(common.GetChapterList("07", "SX", books->first().guid, chapters) > 0);
    m_chapterBook = books->first().guid;
    m_chapter = chapters->first().guid;
    m_chapterName = chapters->first().name;
    // Two questions of the school's bank.
    const QuestionItemList bank = SchoolBank::questions(QString(), QString());
    for (int i = 0; i < 2 && i < bank.size(); ++i)
        m_questions.append(bank.at(i)->guid);
    QCOMPARE(m_questions.size(), 2);

    m_view = new GuidanceSaveView;
    QVERIFY(window());
}

void TestGuidanceSaveView::init()
{
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
}

void TestGuidanceSaveView::cleanup()
{
    // No test leaves a run going for the next one.
    QTRY_VERIFY(!m_view->isBusy());
    m_view->hide();
}

void TestGuidanceSaveView::cleanupTestCase()
{
    delete m_view;
}

QQuickItem *TestGuidanceSaveView::item(const QString &name) const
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
    auto *window = qobject_cast<QQuickWindow *>(m_view->rootObject());
    if (QQuickItem *found = find(window->contentItem()))
        return found;
    // Falls back to the QObject tree beneath the window, which reaches items outside the content
    // item's tree.
    return window->findChild<QQuickItem *>(name);
}

void TestGuidanceSaveView::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    // Waits until the item is visible and its window exposed, then 50 ms more, before computing
    // the centre in scene coordinates and clicking there.
    QTRY_VERIFY(target->isVisible());
    // Positioners place their items when the scene is next drawn.
    QVERIFY(QTest::qWaitForWindowExposed(target->window()));
    QTest::qWait(50);
    const QPoint at =
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(target->window(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestGuidanceSaveView::pressCancel()
{
    // Unlike click, this waits for nothing and spins no event loop, so it can run inside a
    // direct-connection slot while a report is being delivered.
    QQuickItem *cancel = item("progressCancel");
    QVERIFY(cancel);
    QVERIFY(cancel->isVisible() && item("saveProgress")->isVisible());
    const QPoint at =
        cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint();
    QTest::mouseClick(cancel->window(), Qt::LeftButton, Qt::NoModifier, at);
}

QVariant TestGuidanceSaveView::scene(const char *function, const QVariantList &args)
{
    bool ok = false;
    // callScene reports failure through ok. A failure only warns, so the test goes on and its
    // later checks show the outcome.
    const QVariant result = m_view->callScene(function, args, &ok);
    if (!ok)
        qWarning("scene function %s failed", function);
    return result;
}

void TestGuidanceSaveView::waitShown()
{
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // The extra 100 ms lets the first frame be drawn after the window is exposed.
    QTest::qWait(100);
}

void TestGuidanceSaveView::recordedCase(int durationMs)
{
    GuidanceContext &context = GuidanceContext::instance();
    // Each call makes a new temporary folder and clears guidanceId and detail, so the next save is
    // treated as a new case rather than a resave.
    context.createGuidanceTempDir();
    context.guidanceId = QUuid();
    context.duration = durationMs;
    context.detail = GuidanceCaseDetail();
    // Fixed sizes of repeated bytes let later reads compare copies byte for byte; resaveLocalCase
    // changes the size and byte to tell versions apart.
    writeBytes(context.tempDir + "guidance_record.mp4", QByteArray(200000, 'm'));
    writeBytes(context.tempDir + "guidance_record.mp4.board", QByteArray(5000, 'b'));
    // One checkpoint at time 1000 refers to the first question only; publishLocalCase later
    // expects exactly that question to be read back from this file.
    writeBytes(context.tempDir + "guidance_record.bookmark",
               R"([{"time":1000,"questions":[{"questionguid":")"
                   + m_questions.first().toString().toUtf8() + R"("}]}])");
    AuxResourceManager::instance()->reset();
    // Both questions are registered with the resource manager; saveCloudWithoutAttachments expects
    // them as the kind-3 resources at orders 1 and 2.
    AuxResourceManager::instance()->setQuestionIds(
        QVariantList{m_questions.at(0).toString(), m_questions.at(1).toString()});
    // Type 1 is the default here; resaveLocalCase and resavedVideoCaseLostItsVideo override it
    // after this call.
    m_view->setGuidanceType(1);
}

void TestGuidanceSaveView::fillForm(const QString &name, const QString &remark)
{
    // Sets the text properties directly instead of typing, so no key events are involved.
    item("saveName")->setProperty("text", name);
    item("saveRemark")->setProperty("text", remark);
}

void TestGuidanceSaveView::chooseChapter()
{
    // What the folder chooser reports when the teacher confirms a chapter.
    scene("chooseFolder", {0, 1, "数学", 0, "七年级", m_chapter.toString(), "第一章"});
}

QString TestGuidanceSaveView::sceneMessage() const
{
    QQuickItem *message = item("shortMessage");
    // Empty when the short message is hidden, so callers can test for no message with isEmpty.
    return message->isVisible() ? item("shortMessageText")->property("text").toString() : QString();
}

int TestGuidanceSaveView::localCaseCount() const
{
    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserLocalGuidanceList(list);
    return list->size();
}

int TestGuidanceSaveView::cloudCaseCount() const
{
    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list);
    return list->size();
}

QString TestGuidanceSaveView::waitForResult()
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms for up to 60 s. A result counts only once the view is no longer busy and a
    // message box is visible; the text of the last visible box is returned.
    while (timer.elapsed() < 60000) {
        if (!m_view->isBusy() && !QQuickMessageBox::visibleMessages().isEmpty())
            return QQuickMessageBox::visibleMessages().last()->text();
        QTest::qWait(20);
    }
    // On timeout the returned text fails the caller's comparison with a readable value.
    return QStringLiteral("<no result>");
}

void TestGuidanceSaveView::coverResolution_data()
{
    // shown selects the source picture, expectedValue is the resolved value, where "url" stands
    // for the destination's file URL, and copied says whether the destination must hold the
    // source's bytes.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expectedValue");
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<bool>("copied");

    // The application folder's name holds the characters a pattern would take for operators.
    QTest::newRow("built-in cover is its digit") << "app:2"
                                                 << "2"
                                                 << "" << false;
    QTest::newRow("custom cover is copied as cover") << "custom"
                                                     << "url"
                                                     << "" << true;
    // This path differs from the application folder only where "." would match "z" as a pattern
    // wildcard, so it must be handled as a custom picture and copied.
    QTest::newRow("look-alike of the application folder is custom") << "lookalike"
                                                                    << "url"
                                                                    << "" << true;
    // An empty URL falls back to built-in 0 without an error.
    QTest::newRow("no url keeps the first built-in") << ""
                                                     << "0"
                                                     << "" << false;
    QTest::newRow("not a picture") << "text"
                                   << "0"
                                   << "所选文件不是图片，请重新选择" << false;
    // The picture exceeds the limit named in the message, so the value falls back to 0 and nothing
    // is copied.
    QTest::newRow("50 MB picture") << "huge"
                                   << "0"
                                   << "封面图片不能大于10MB" << false;
    // The source already is the destination, so the value is the destination URL and the file
    // stays as it was.
    QTest::newRow("the case's own cover stays") << "own"
                                                << "url"
                                                << "" << false;
}

void TestGuidanceSaveView::coverResolution()
{
    QFETCH(QString, shown);
    QFETCH(QString, expectedValue);
    QFETCH(QString, expectedError);
    QFETCH(bool, copied);

    QTemporaryDir dir;
    // "+", "(", ")" and "." all carry special meaning in a regular expression, so a pattern built
    // from this name would misbehave.
    const QString appDir = dir.filePath("bin+1 (x).y");
    QDir().mkpath(appDir + "/LearnCaseHtml/image");
    // Four built-in covers, at the paths CoverChoice::builtInPath gives for indices 0 to 3.
    for (int i = 0; i < 4; ++i)
        writePicture(CoverChoice::builtInPath(appDir, i), {64, 36}, Qt::blue);
    // Where "." in the folder name would match any character.
    const QString lookalike = dir.filePath("bin+1 (x)zy/LearnCaseHtml/image/cover1.jpg");
    QDir().mkpath(QFileInfo(lookalike).path());
    writePicture(lookalike, {64, 36}, Qt::green);
    const QString custom = writePicture(dir.filePath("我的封面.png"), {64, 36}, Qt::red);
    const QString text = dir.filePath("notes.png");
    writeBytes(text, "not a picture");
    const QString huge = dir.filePath("huge.jpg");
    // A real picture copied and then resized to 50 MiB keeps its leading picture bytes but exceeds
    // the size limit, so only the size check can refuse it.
    QFile::copy(custom, huge);
    QFile hugeFile(huge);
    QVERIFY(hugeFile.open(QIODevice::ReadWrite));
    QVERIFY(hugeFile.resize(50 * 1024 * 1024));
    hugeFile.close();
    const QString destination = dir.filePath("case/cover");
    QDir().mkpath(dir.filePath("case"));

    QString source;
    if (shown.startsWith("app:"))
        source = CoverChoice::builtInPath(appDir, shown.mid(4).toInt());
    else if (shown == "custom")
        source = custom;
    else if (shown == "lookalike")
        source = lookalike;
    else if (shown == "text")
        source = text;
    else if (shown == "huge")
        source = huge;
    else if (shown == "own")
        QVERIFY(QFile::rename(writePicture(dir.filePath("own.png"), {64, 36}, Qt::yellow),
                              source = destination));
    // Read before resolve runs, because for "own" the source is the destination and its bytes must
    // be known before any possible overwrite.
    const QByteArray sourceBytes = readAll(source);
    const QVariant url =
        source.isEmpty() ? QVariant(QString()) : QVariant(QUrl::fromLocalFile(source).toString());

    const CoverChoice::Resolved resolved = CoverChoice::resolve(url, appDir, destination);
    QCOMPARE(resolved.error, expectedError);
    QCOMPARE(resolved.value,
             expectedValue == "url" ? QUrl::fromLocalFile(destination).toString() : expectedValue);
    // copied requires the destination to hold the source's bytes. Otherwise the destination must
    // not exist, except for "own", where it must be left unchanged.
    if (copied)
        QCOMPARE(readAll(destination), sourceBytes);
    else if (shown != "own")
        QVERIFY(!QFileInfo::exists(destination));
    else
        QCOMPARE(readAll(destination), sourceBytes);
}

void TestGuidanceSaveView::descriptionKeepsItsKeyOrder()
{
    CaseDescription description;
    description.guidanceType = 2;
    description.folderGuid = m_chapter.toString();
    description.name = QStringLiteral("勾股定理 \"复习\"/二");
    description.teacherName = QStringLiteral("王老师");
    description.coverImg = "3";
    description.remark = QStringLiteral("第一行\n第二行");
    description.gradeName = QStringLiteral("七年级");
    description.subjectName = QStringLiteral("数学");
    description.appendix = QStringList{"/tmp/a.pdf", "/tmp/b c.docx"};
    description.durationMs = 61500;
    description.screen = {1920, 1080};

    // toJson must produce a single compact line. Keys are taken in text order by the pattern and
    // compared with a fixed order, and parsing back shows the quotes, slash and newline in the
    // values survived.
    const QByteArray text = description.toJson();
    QVERIFY2(!text.contains('\n'), text);
    QStringList keys;
    QRegularExpressionMatchIterator it =
        QRegularExpression("\"([a-z_]+)\":").globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        keys.append(it.next().captured(1));
    QCOMPARE(keys,
             (QStringList{"guidance_type",
                          "folderguid",
                          "guidance_name",
                          "teacher_name",
                          "cover_img",
                          "remark",
                          "grade_name",
                          "subject_name",
                          "appendix",
                          "duration",
                          "screen_width",
                          "screen_height"}));
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    QCOMPARE(object["guidance_name"].toString(), description.name);
    QCOMPARE(object["remark"].toString(), description.remark);
    QCOMPARE(object["appendix"].toArray().size(), 2);
    // The duration must be stored as a number, not as a string.
    QVERIFY(object["duration"].isDouble());
    QCOMPARE(object["duration"].toInt(), 61500);
}

void TestGuidanceSaveView::unwritableFolderKeepsTheDescription()
{
    CaseDescription description;
    description.name = QStringLiteral("写不进去");
    // A description that cannot be written leaves the earlier one whole.
    const QString path = m_files.filePath("guidance_record.other");
    // A null error pointer is accepted on success; this first write gives the later failed write
    // an earlier file to preserve.
    QVERIFY(description.write(path, nullptr));
    const QByteArray before = readAll(path);
    // The folder becomes read and search only for its owner. Permissions are restored before any
    // check, so a failed check still leaves the folder removable.
    QFile::setPermissions(m_files.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool written = description.write(path, &error);
    QFile::setPermissions(m_files.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A superuser can write regardless of folder permissions, so the refusal cannot be produced
    // and the case is skipped.
    if (written)
        QSKIP("running as root: a read-only folder does not stop this user writing "
              "(metadataFilesAreReplacedWhole shows the file is replaced whole)");
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), before);
}

void TestGuidanceSaveView::metadataFilesAreReplacedWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("description") << "guidance_record.other";
    QTest::newRow("checkpoints") << "guidance_record.bookmark";
}

void TestGuidanceSaveView::metadataFilesAreReplacedWhole()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file);
    // Each version is large and its own, so a truncated or mixed file shows.
    const auto write = [&](int version) {
        const QString text = QStringLiteral("第%1版 ").arg(version).repeated(8000);
        if (file == "guidance_record.other") {
            CaseDescription description;
            description.name = QStringLiteral("第%1版").arg(version);
            description.remark = text;
            QString error;
            return description.write(path, &error);
        }
        const QVariantList checkpoints{QVariantMap{{"time", version * 1000}, {"note", text}}};
        return AuxResourceManager::instance()->writeBookmark(checkpoints, path) == 0;
    };
    // Returns -1 for unparsable bytes. For a description, mid(1).chopped(1) drops the label's
    // first and last characters, leaving the number, so "第2版" gives 2; for checkpoints, time 2000
    // gives 2.
    const auto versionOf = [&](const QByteArray &bytes) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            return -1;
        if (document.isObject())
            return document.object()["guidance_name"].toString().mid(1).chopped(1).toInt();
        return document.array().first().toObject()["time"].toInt() / 1000;
    };

    QVERIFY(write(1));
    const QByteArray first = readAll(path);
    QCOMPARE(versionOf(first), 1);
    // A reader that has the file open while the case is saved again.
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    // The inode is taken while the reader holds the first version open.
    const ino_t firstInode = inodeOf(path);

    QVERIFY(write(2));
    // Written in place, the open file would now read the new bytes, or a cut mix of both.
    QCOMPARE(reader.readAll(), first);
    QVERIFY(inodeOf(path) != firstInode);
    const QByteArray second = readAll(path);
    QCOMPARE(versionOf(second), 2);
    QVERIFY(second.size() > 8000);
    // Nothing but the file itself is left in its folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{file});
}

void TestGuidanceSaveView::showFillsTheForm()
{
    recordedCase(4200);
    GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    detail.name = QStringLiteral("一元一次方程");
    detail.remark = QStringLiteral("课前预习");
    detail.coverValue = "2";
    // A case filed under a chapter comes back with its chapter chosen.
    detail.folderGuid = m_chapter;
    detail.gradeCode = "07";
    detail.folderKind = "SX";
    m_view->show();
    waitShown();

    // The view claims the shared activeView slot when shown, with the value this check expects.
    QCOMPARE(GuidanceContext::instance().activeView, 3);
    QCOMPARE(item("saveName")->property("text").toString(), detail.name);
    QCOMPARE(item("saveRemark")->property("text").toString(), detail.remark);
    const QString appDir = QCoreApplication::applicationDirPath();
    QCOMPARE(scene("getCoverImgSrc").toString(),
             QUrl::fromLocalFile(CoverChoice::builtInPath(appDir, 2)).toString());
    const QStringList covers = m_view->rootObject()->property("coverModel").toStringList();
    // Eight cover slots: the first four hold the built-in URLs and the last four start empty for
    // custom pictures.
    QCOMPARE(covers.size(), 8);
    QCOMPARE(covers.mid(0, 4), CoverChoice::builtInUrls(appDir));
    QCOMPARE(covers.mid(4), (QStringList{"", "", "", ""}));
    // The teacher's picture goes beside the case's files, where packing finds it.
    const QString head = GuidanceContext::instance().tempDir + "teacher_head.jpg";
    // The teacher's picture must be a readable image inside the case's temporary folder.
    QVERIFY(!QImage(head).isNull());
    QCOMPARE(m_view->rootObject()->property("teacherHead").toString(),
             QUrl::fromLocalFile(head).toString());
    QCOMPARE(m_view->rootObject()->property("teacherName").toString(), QStringLiteral("王老师"));
    const QVariantList classes = m_view->rootObject()->property("classesModel").toList();
    // The teacher has two classes, and the first one is kClassOne at the fixture's school.
    QCOMPARE(classes.size(), 2);
    QCOMPARE(classes.first().toMap().value("class_id").toInt(), DemoSchool::kClassOne);
    QCOMPARE(classes.first().toMap().value("school_name").toString(), QStringLiteral("实验中学"));
    // The folder path is built from the grade, the subject and the chapter's name, restored from
    // the detail set above.
    QCOMPARE(item("folderPath")->property("text").toString(),
             QStringLiteral("章节树 >> 七年级 >> 数学 >> ") + m_chapterName);
    QCOMPARE(m_view->rootObject()->property("folderGuid").toString(), m_chapter.toString());
    QVERIFY(window()->grabWindow().save(screenshotPath("save-form.png")));

    // A custom picture in a free slot; a file that is no picture is refused with a message.
    const QString notes = m_files.filePath("notes.jpg");
    writeBytes(notes, "just text");
    // Slot 5 is among the free slots; a file with picture extension but text content is refused
    // and leaves a message.
    QVERIFY(!scene("setCustomCover", {5, QUrl::fromLocalFile(notes).toString()}).toBool());
    QCOMPARE(sceneMessage(), QStringLiteral("所选文件不是图片，请重新选择"));
    const QString picture =
        writePicture(m_files.filePath("黑板.png"), {320, 180}, QColor("#8e44ad"));
    QVERIFY(scene("setCustomCover", {5, QUrl::fromLocalFile(picture).toString()}).toBool());
    QCOMPARE(scene("getCoverImgSrc").toString(), QUrl::fromLocalFile(picture).toString());
    // The refusal's message has gone by the time the picture is taken; only this window shows.
    QTRY_VERIFY_WITH_TIMEOUT(!item("shortMessage")->isVisible(), 10000);
    QTest::qWait(100);
    QVERIFY(window()->grabWindow().save(screenshotPath("save-cover-grid.png")));
}

void TestGuidanceSaveView::refusedInput_data()
{
    QTest::addColumn<QString>("name");
    // "chapter" uses the test chapter's guid, "removed" a random guid that never existed, and ""
    // no guid at all.
    QTest::addColumn<QString>("folder"); // "chapter", "removed" or ""
    QTest::addColumn<int>("folderType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");

    QTest::newRow("name of only spaces, local") << "   "
                                                << "chapter" << 0 << "saveLocalButton"
                                                << "导学案名字不能为空！";
    QTest::newRow("name of only spaces, cloud") << " \t "
                                                << "chapter" << 0 << "saveCloudButton"
                                                << "导学案名字不能为空！";
    // 200 copies of a single character exceed the 50-character limit named in the message.
    QTest::newRow("200 characters")
        << QString(200, QChar(0x5b57)) << "chapter" << 0 << "saveLocalButton"
        << "导学案名字不能超过50个字！";
    QTest::newRow("no chapter chosen") << "方程"
                                       << "" << 0 << "saveCloudButton"
                                       << "请到章或节";
    QTest::newRow("no own folder chosen") << "方程"
                                          << "" << 1 << "publishButton"
                                          << "未指定目录";
    QTest::newRow("folder removed meanwhile") << "方程"
                                              << "removed" << 1 << "saveLocalButton"
                                              << "所选目录已不存在，请重新选择";
}

void TestGuidanceSaveView::refusedInput()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(int, folderType);
    QFETCH(QString, button);
    QFETCH(QString, message);

    recordedCase(3000);
    m_view->show();
    waitShown();
    fillForm(name, QString());
    QString guid;
    if (folder == "chapter") {
        guid = m_chapter.toString();
    } else if (folder == "removed") {
        // An own folder no longer there (removed in another window after it was chosen).
        guid = QUuid::createUuid().toString();
    }
    // chooseFolder receives the folder type and the guid built above, so each row decides what the
    // form has chosen.
    scene("chooseFolder", {folderType, -1, "", 0, "七年级", guid, "我的目录"});
    // The chooser's tab the teacher left open decides what is asked for.
    item("FolderChoose")->setProperty("typeIndex", folderType);
    const int local = localCaseCount();
    const int cloud = cloudCaseCount();
    // Counts and folder names are taken before the click, so any case or folder made by a refused
    // save shows.
    const QStringList caseFolders =
        QDir(teachingCaseRootDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    click(button);
    // A refusal may appear as the scene's short message or as a message box, so either is
    // accepted.
    QTRY_VERIFY(!sceneMessage().isEmpty() || !messages().isEmpty());
    QVERIFY2(sceneMessage() == message || messages().contains(message),
             qPrintable(sceneMessage() + " | " + messages().join(',')));
    // After a refusal no progress window stays, no publish panel opens, and the form stays
    // visible.
    QTRY_VERIFY(!item("saveProgress")->isVisible());
    QVERIFY(!item("publishPanel"));
    QVERIFY(window()->isVisible());
    QCOMPARE(localCaseCount(), local);
    QCOMPARE(cloudCaseCount(), cloud);
    QCOMPARE(QDir(teachingCaseRootDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), caseFolders);
}

void TestGuidanceSaveView::saveLocalNewCase()
{
    recordedCase(61500);
    const QString temp = GuidanceContext::instance().tempDir;
    AuxResourceManager::instance()->setAttachments(QVariantList{"file:///tmp/讲义.pdf"});
    m_view->show();
    waitShown();
    // Slashes and quotes are part of the name only: the case's folder is named by its guid.
    const QString name = QStringLiteral("分数/小数 \"复习\" 'A'");
    fillForm(name, QStringLiteral("第二课时"));
    chooseChapter();
    const QString picture = writePicture(m_files.filePath("封面.png"), {320, 180}, Qt::darkCyan);
    // Slot 4 is a free custom slot; the saved cover must then hold this picture's bytes.
    QVERIFY(scene("setCustomCover", {4, QUrl::fromLocalFile(picture).toString()}).toBool());

    QSignalSpy created(m_view, &GuidanceSaveView::guidanceOnLocalCreated);
    click("saveLocalButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
    // Exactly one creation signal; its argument is the stored item, and its guid becomes the
    // folder name and the context's guidanceId.
    QCOMPARE(created.size(), 1);
    QTRY_VERIFY(!window()->isVisible());

    const TeachCaseLocalItemPtr item = created.first().first().value<TeachCaseLocalItemPtr>();
    // Kept for publishLocalCase, which publishes this stored case.
    m_localCase = item->guid;
    QCOMPARE(item->caseGuid, item->guid);
    QCOMPARE(GuidanceContext::instance().guidanceId, item->guid);
    const QString folder = teachingCaseRootDir() + item->guid.toString() + '/';
    for (const char *file : {"guidance_record.mp4",
                             "guidance_record.mp4.board",
                             "guidance_record.bookmark",
                             "guidance_record.other",
                             "cover"})
        QVERIFY2(QFileInfo::exists(folder + file), file);
    QCOMPARE(readAll(folder + "guidance_record.mp4"), readAll(temp + "guidance_record.mp4"));
    QCOMPARE(readAll(folder + "cover"), readAll(picture));

    const QJsonObject description =
        QJsonDocument::fromJson(readAll(folder + "guidance_record.other")).object();
    QCOMPARE(description["guidance_type"].toInt(), 1);
    QCOMPARE(description["folderguid"].toString(), m_chapter.toString());
    QCOMPARE(description["guidance_name"].toString(), name);
    QCOMPARE(description["teacher_name"].toString(), QStringLiteral("王老师"));
    QCOMPARE(description["cover_img"].toString(), QUrl::fromLocalFile(folder + "cover").toString());
    QCOMPARE(description["remark"].toString(), QStringLiteral("第二课时"));
    QCOMPARE(description["appendix"].toArray(), QJsonArray{"/tmp/讲义.pdf"});
    // The duration stays in milliseconds in the description, 61500 as given to recordedCase.
    QCOMPARE(description["duration"].toInt(), 61500);
    // The description records the primary screen's size.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(description["screen_width"].toInt(), screen.width());
    QCOMPARE(description["screen_height"].toInt(), screen.height());

    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserLocalGuidanceList(list);
    auto stored = std::find_if(list->cbegin(), list->cend(), [&](const TeachCaseLocalItemPtr &i) {
        return i->guid == item->guid;
    });
    QVERIFY(stored != list->cend());
    QCOMPARE((*stored)->name, name);
    QCOMPARE((*stored)->gradeCode, QStringLiteral("07"));
    QCOMPARE((*stored)->subjectText, QStringLiteral("数学"));
    QCOMPARE((*stored)->resources.size(), 1);
    QCOMPARE((*stored)->resources.first().guid, item->guid);
    // A local case lists one resource, of kind 1, whose guid is the case's own.
    QCOMPARE((*stored)->resources.first().kind, 1);
}

void TestGuidanceSaveView::resaveLocalCase_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("mediaCopiedAgain");
    // Row 1 copies the media from the temporary folder again; row 2 keeps the video the first save
    // copied.
    QTest::newRow("board lesson copies its media again") << 1 << true;
    QTest::newRow("video case keeps its video") << 2 << false;
}

void TestGuidanceSaveView::resaveLocalCase()
{
    QFETCH(int, type);
    QFETCH(bool, mediaCopiedAgain);

    // A new case first: a video case's video comes from where the teacher picked it.
    recordedCase(5000);
    const QString video = m_files.filePath("课堂.mp4");
    writeBytes(video, QByteArray(100000, 'v'));
    // Set after recordedCase, which had set type 1, so this row's type is used.
    m_view->setGuidanceType(type);
    m_view->setVideoPath(video);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("再次保存"), QString());
    click("saveLocalButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
    const QUuid guid = GuidanceContext::instance().guidanceId;
    const QString folder = teachingCaseRootDir() + guid.toString() + '/';
    const QByteArray firstMedia = readAll(folder + "guidance_record.mp4");
    QCOMPARE(firstMedia,
             type == 2 ? readAll(video)
                       : readAll(GuidanceContext::instance().tempDir + "guidance_record.mp4"));
    const int cases = localCaseCount();

    // Saved again, after the lesson changed and with the video gone from where it was.
    writeBytes(GuidanceContext::instance().tempDir + "guidance_record.mp4",
               QByteArray(300000, 'n'));
    QFile::remove(video);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("再次保存（二）"), QString());
    click("saveLocalButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
    // The resave keeps the same guid and adds no local case.
    QCOMPARE(GuidanceContext::instance().guidanceId, guid);
    QCOMPARE(localCaseCount(), cases);
    const QByteArray media = readAll(folder + "guidance_record.mp4");
    // The media is unchanged exactly when the row says it is not copied again.
    QCOMPARE(media == firstMedia, !mediaCopiedAgain);
}

void TestGuidanceSaveView::resavedVideoCaseLostItsVideo_data()
{
    QTest::addColumn<bool>("pickedVideoThere");
    QTest::newRow("the picked video is still there") << true;
    QTest::newRow("the picked video went too") << false;
}

void TestGuidanceSaveView::resavedVideoCaseLostItsVideo()
{
    QFETCH(bool, pickedVideoThere);
    recordedCase(5000);
    const QString video = m_files.filePath("失而复得.mp4");
    writeBytes(video, QByteArray(100000, 'v'));
    m_view->setGuidanceType(2);
    m_view->setVideoPath(video);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("视频没了"), QString());
    click("saveLocalButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
    const QString media = teachingCaseRootDir() + GuidanceContext::instance().guidanceId.toString()
                          + "/guidance_record.mp4";
    const int cases = localCaseCount();

    // The case's own video is removed meanwhile (by hand, or a disk clean-up).
    QVERIFY(QFile::remove(media));
    if (!pickedVideoThere)
        QVERIFY(QFile::remove(video));
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("视频没了（二）"), QString());
    click("saveLocalButton");
    QCOMPARE(waitForResult(),
             pickedVideoThere ? QStringLiteral("保存到本地成功") : QStringLiteral("保存到本地失败"));
    QCOMPARE(localCaseCount(), cases);
    // On success the case folder holds the picked video's 100000 bytes again; on failure no media
    // file is left there.
    if (pickedVideoThere)
        QCOMPARE(readAll(media), QByteArray(100000, 'v'));
    else
        QVERIFY(!QFileInfo::exists(media));
}

void TestGuidanceSaveView::localStoreUnwritable()
{
    recordedCase(3000);
    // The case store's folder is a file: no case folder can be made there.
    const QString root = teachingCaseRootDir();
    // The store root ends with a slash, so chopped(1) gives the folder's own name for the rename
    // and for the file put in its way.
    const QString aside = root.chopped(1) + ".aside";
    QVERIFY(QDir().rename(root, aside));
    writeBytes(root.chopped(1), "in the way");
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("写不进去"), QString());
    const int cases = localCaseCount();
    click("saveLocalButton");
    const QString result = waitForResult();
    // The store is restored before any check, so a failed check still leaves it usable for the
    // tests that follow.
    QFile::remove(root.chopped(1));
    QVERIFY(QDir().rename(aside, root));
    QCOMPARE(result, QStringLiteral("保存到本地失败"));
    // The last log line names the failing mkpath in save2Local.
    QVERIFY(moduleLogLines().last().endsWith("GuidanceSaveView::save2Local, mkpath failed."));
    QTRY_VERIFY(!item("saveProgress")->isVisible());
    QVERIFY(window()->isVisible());
    QCOMPARE(localCaseCount(), cases);
}

void TestGuidanceSaveView::cancelKeepsTheTemporaryFolder()
{
    recordedCase(3000);
    const QString temp = GuidanceContext::instance().tempDir;
    m_view->show();
    waitShown();
    click("saveCancelButton");
    QQuickItem *ok = item("confirmOk");
    QVERIFY(ok);
    QVERIFY(QTest::qWaitForWindowExposed(ok->window()));
    // The confirmation is its own window, found through the QObject fallback in item().
    QCOMPARE(ok->window()->property("text").toString(),
             QStringLiteral("您是否确认要抛弃此导学案？"));
    click("confirmOk");
    QTRY_VERIFY(!window()->isVisible());
    // Discarding keeps the same temporary folder and its media, so the same lesson can be saved
    // afterwards.
    QCOMPARE(GuidanceContext::instance().tempDir, temp);
    QVERIFY(QFileInfo::exists(temp + "guidance_record.mp4"));

    // The teacher changes her mind: the same lesson is still there to save.
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("第二次机会"), QString());
    click("saveLocalButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
}

void TestGuidanceSaveView::saveCloudWithoutAttachments()
{
    recordedCase(12345);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("云端导学案"), QStringLiteral("备注"));
    chooseChapter();
    const int stored = storedFileCount();
    QSignalSpy created(m_view, &GuidanceSaveView::guidanceOnCloudCreated);
    click("saveCloudButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到云成功"));
    QCOMPARE(created.size(), 1);
    QTRY_VERIFY(!window()->isVisible());
    // Exactly one upload: the package.
    QCOMPARE(storedFileCount(), stored + 1);

    GuidanceData data(DemoSchool::kTeacherWang);
    TeachCaseLocalItemListPtr list;
    data.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list);
    auto found = std::find_if(list->cbegin(), list->cend(), [](const TeachCaseLocalItemPtr &i) {
        return i->name == QStringLiteral("云端导学案");
    });
    QVERIFY(found != list->cend());
    // 12345 ms is stored as 13: the duration is kept in whole seconds, with the partial second
    // counted.
    QCOMPARE((*found)->duration, 13);
    QCOMPARE((*found)->folderGuid, m_chapter);
    // Order 0 is the package, of kind 1, stored under its file name; orders 1 and 2 are the two
    // questions, of kind 3, in the order they were registered.
    const QVector<TeachCaseResourceEntry> resources = sortedResources((*found)->resources);
    QCOMPARE(resources.size(), 3);
    QCOMPARE(resources.at(0).kind, 1);
    QCOMPARE(resources.at(0).order, 0);
    QVERIFY(SchoolFileStore::contains(resources.at(0).guid));
    QCOMPARE(QFileInfo(SchoolFileStore::filePath(resources.at(0).guid)).fileName(),
             QStringLiteral("guidance_record.guidance"));
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(resources.at(i).kind, 3);
        QCOMPARE(resources.at(i).order, i);
        QCOMPARE(resources.at(i).guid, m_questions.at(i - 1));
    }
}

void TestGuidanceSaveView::uploadProgressIsTheMeanOfAllFiles()
{
    recordedCase(3000);
    const QString attachment = m_files.filePath("练习.pdf");
    writeBytes(attachment, QByteArray(1000, 'p'));
    AuxResourceManager::instance()->setAttachments(QVariantList{attachment});
    // Exists only after an earlier cloud save, which makes the uploader as a child of the view.
    auto *uploader = m_view->findChild<FileUploadManager *>();
    QVERIFY2(uploader, "made by the first cloud save");
    const QString package = GuidanceContext::instance().tempDir + "guidance_record.guidance";
    QVariant shownAtPackageEnd;
    // Right after the package is up and before the attachment starts: package 100, attachment 0.
    auto probe = connect(
        uploader,
        &FileUploadManager::uploaderState,
        this,
        [&](QString path, UploadState state) {
            if (path != package || state != UploadFinished)
                return;
            emit uploader->uploaderState(attachment, UploadProgressing, 0, {}, {});
            shownAtPackageEnd = item("progressValue")->property("text");
        },
        Qt::DirectConnection);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("进度"), QString());
    chooseChapter();
    click("saveCloudButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到云成功"));
    disconnect(probe);
    QCOMPARE(shownAtPackageEnd.toString(), QStringLiteral("50%"));
}

void TestGuidanceSaveView::uploadFailingHalfWay()
{
    recordedCase(3000);
    const QString attachment = m_files.filePath("会消失.pdf");
    writeBytes(attachment, QByteArray(1000, 'p'));
    AuxResourceManager::instance()->setAttachments(QVariantList{attachment});
    auto *uploader = m_view->findChild<FileUploadManager *>();
    QVERIFY(uploader);
    const QString package = GuidanceContext::instance().tempDir + "guidance_record.guidance";
    // The package is up; the attachment goes before its turn, so its upload fails.
    auto probe = connect(
        uploader,
        &FileUploadManager::uploaderState,
        this,
        [&](QString path, UploadState state) {
            if (path == package && state == UploadFinished)
                QFile::remove(attachment);
        },
        Qt::DirectConnection);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("传了一半"), QString());
    chooseChapter();
    const int cases = cloudCaseCount();
    QSignalSpy created(m_view, &GuidanceSaveView::guidanceOnCloudCreated);
    click("saveCloudButton");
    QCOMPARE(waitForResult(), QStringLiteral("上传到云失败"));
    disconnect(probe);
    QTRY_VERIFY(!item("saveProgress")->isVisible());
    QVERIFY(window()->isVisible());
    QTest::qWait(300);
    // The 300 ms wait gives a late creation signal time to arrive before its absence is checked.
    QCOMPARE(created.size(), 0);
    QCOMPARE(cloudCaseCount(), cases);
}

void TestGuidanceSaveView::cancelHalfWay_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("resave");
    // "mid-run": the copy or the pack is held half-way while cancel is pressed;
    // "package just up": cancel comes right after the package's upload ended.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("message");

    QTest::newRow("new local save, mid-copy") << "saveLocalButton" << false << "mid-run"
                                              << "保存到本地失败";
    QTest::newRow("local re-save, mid-copy") << "saveLocalButton" << true << "mid-run"
                                             << "保存到本地失败";
    QTest::newRow("save to the school, mid-pack") << "saveCloudButton" << false << "mid-run"
                                                  << "打包导学案失败";
    QTest::newRow("save to the school, just after the package is up")
        << "saveCloudButton" << false << "package just up"
        << "上传到云失败";
}

void TestGuidanceSaveView::cancelHalfWay()
{
    QFETCH(QString, button);
    QFETCH(bool, resave);
    QFETCH(QString, when);
    QFETCH(QString, message);

    // With resave, a local save is made first, and its folder's bytes are kept to show that a
    // cancelled resave leaves them untouched.
    recordedCase(3000);
    const QString temp = GuidanceContext::instance().tempDir;
    QString caseFolder;
    QMap<QString, QByteArray> caseBefore;
    if (resave) {
        m_view->show();
        waitShown();
        fillForm(QStringLiteral("取消重存"), QString());
        click("saveLocalButton");
        QCOMPARE(waitForResult(), QStringLiteral("保存到本地成功"));
        caseFolder =
            teachingCaseRootDir() + GuidanceContext::instance().guidanceId.toString() + '/';
        caseBefore = folderBytes(caseFolder);
        QVERIFY(caseBefore.contains("guidance_record.mp4"));
    }
    // The lesson as it stands now: long enough that copying or packing it takes many pieces,
    // and with a cover of the teacher's own.
    constexpr qint64 kMediaBytes = 96 * 1024 * 1024;
    writeBytes(temp + "guidance_record.mp4", QByteArray(kMediaBytes, 'l'));
    writeBytes(temp + "guidance_record.mp4.board", QByteArray(7000, 'c'));
    const QMap<QString, QByteArray> tempBefore = folderBytes(temp);
    const QString attachment = m_files.filePath("取消时的附件.pdf");
    if (when == "package just up") {
        writeBytes(attachment, QByteArray(2000, 'a'));
        AuxResourceManager::instance()->setAttachments(QVariantList{attachment});
    }
    m_view->show();
    waitShown();
    fillForm(resave ? QStringLiteral("取消重存（二）") : QStringLiteral("半路取消"), QString());
    chooseChapter();
    const QString picture = writePicture(m_files.filePath("取消封面.png"), {320, 180}, Qt::darkRed);
    QVERIFY(scene("setCustomCover", {6, QUrl::fromLocalFile(picture).toString()}).toBool());
    const int localCases = localCaseCount();
    const int cloudCases = cloudCaseCount();
    const QStringList caseFolders =
        QDir(teachingCaseRootDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QSignalSpy localCreated(m_view, &GuidanceSaveView::guidanceOnLocalCreated);
    QSignalSpy cloudCreated(m_view, &GuidanceSaveView::guidanceOnCloudCreated);

    // The worker is held on its thread until cancel has been pressed: a copy once the media is
    // in (the files after it are the ones a stop must not leave behind), a pack once a share
    // above 0 is on the screen.
    const bool copying = button == "saveLocalButton";
    QSemaphore reached;
    QSemaphore resume;
    // Releases resume on any way out, so a worker held in hold does not wait its full 60 s when a
    // check fails.
    const auto letGo = qScopeGuard([&resume] { resume.release(); });
    qint64 heldAt = -1;
    qint64 heldOf = -1;
    bool percentShown = false;
    // Called on the worker's thread by a direct connection, and holds at most once and never on
    // the final report. A copy is held once more bytes than the media are done; a pack is held at
    // the report after one showing at least 1%, since percentShown is updated only after now is
    // computed. It then signals reached and waits up to 60 s for resume.
    const auto hold = [&](qint64 done, qint64 total) {
        if (heldAt >= 0 || done >= total)
            return;
        const bool now = copying ? done > kMediaBytes : percentShown;
        percentShown = percentShown || done * 100 / total > 0;
        if (!now)
            return;
        heldAt = done;
        heldOf = total;
        reached.release();
        resume.tryAcquire(1, 60000);
    };
    QMetaObject::Connection probe;
    const auto unhook = qScopeGuard([&probe] { QObject::disconnect(probe); });
    bool pressedAfterUpload = false;
    const QString package = temp + "guidance_record.guidance";
    if (when == "package just up") {
        auto *uploader = m_view->findChild<FileUploadManager *>();
        QVERIFY2(uploader, "made by the first cloud save");
        // Inside the package's last report: the attachment still waits its turn.
        probe = connect(
            uploader,
            &FileUploadManager::uploaderState,
            this,
            [&](QString path, UploadState state) {
                if (path != package || state != UploadFinished || pressedAfterUpload)
                    return;
                pressedAfterUpload = true;
                pressCancel();
            },
            Qt::DirectConnection);
    }

    click(button);
    if (when == "mid-run") {
        // The worker exists only once the run has started, so the hold is connected after the
        // click.
        if (copying) {
            auto *copier = m_view->findChild<Copier *>();
            QVERIFY(copier && copier->worker());
            connect(copier->worker(),
                    &CopierWorker::bytesCopied,
                    copier->worker(),
                    hold,
                    Qt::DirectConnection);
        } else {
            auto *packer = m_view->findChild<Compresser *>();
            QVERIFY(packer && packer->worker());
            connect(packer->worker(),
                    &CompresserWorker::bytesPacked,
                    packer->worker(),
                    hold,
                    Qt::DirectConnection);
        }
        // Fails if the run finished before any report met the hold condition.
        QVERIFY2(reached.tryAcquire(1, 60000), "the run ended before it was held half-way");
        QTRY_VERIFY(item("progressValue")->property("text").toString().endsWith('%'));
        QTRY_VERIFY(item("progressValue")->property("text").toString() != "0%");
        if (button == "saveCloudButton") {
            // What the teacher sees while a case is packed.
            QTRY_VERIFY(!item("shortMessage")->isVisible());
            QVERIFY(window()->grabWindow().save(screenshotPath("save-progress.png")));
        }
        pressCancel();
        // While the worker is held, the cancel button shows the pending state.
        QCOMPARE(item("progressCancel")->property("text").toString(),
                 QStringLiteral("正在取消..."));
        // Lets the worker continue, so it can notice the cancel and stop.
        resume.release();
    }
    QCOMPARE(waitForResult(), message);
    // A held position strictly between 0 and the total shows the cancel came mid-run.
    if (when == "mid-run")
        QVERIFY2(heldAt > 0 && heldAt < heldOf, qPrintable(QString::number(heldAt)));
    else
        QVERIFY(pressedAfterUpload);
    // The progress window goes; the form stays for another try.
    QTRY_VERIFY(!item("saveProgress")->isVisible());
    QVERIFY(window()->isVisible());
    QTest::qWait(300);
    QCOMPARE(localCreated.size(), 0);
    QCOMPARE(cloudCreated.size(), 0);
    QCOMPARE(localCaseCount(), localCases);
    QCOMPARE(cloudCaseCount(), cloudCases);
    // No new case folder, and a resaved folder is byte-for-byte as before, hidden files included.
    QCOMPARE(QDir(teachingCaseRootDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), caseFolders);
    if (resave)
        QCOMPARE(folderBytes(caseFolder), caseBefore);
    // The lesson is still there to save again.
    QCOMPARE(GuidanceContext::instance().tempDir, temp);
    const QMap<QString, QByteArray> tempAfter = folderBytes(temp);
    // Only the two media files are compared; other files of the temporary folder may change during
    // a run.
    for (const QString &name : {"guidance_record.mp4", "guidance_record.mp4.board"})
        QVERIFY2(tempAfter.value(name) == tempBefore.value(name), qPrintable(name));
    // Clears the attachment so later tests start without one.
    AuxResourceManager::instance()->setAttachments(QVariantList());
}

void TestGuidanceSaveView::progressReportOutsideARunChangesNothing_data()
{
    QTest::addColumn<bool>("afterFailedRun");
    QTest::newRow("no run yet") << false;
    QTest::newRow("after a failed run") << true;
}

void TestGuidanceSaveView::progressReportOutsideARunChangesNothing()
{
    QFETCH(bool, afterFailedRun);
    // A fresh view has never run; otherwise m_view is used after an upload failed because the
    // store's folder was replaced by a file, restored before the comparison.
    std::unique_ptr<GuidanceSaveView> fresh;
    GuidanceSaveView *view = m_view;
    QString path = m_files.filePath("nothing.guidance");
    if (!afterFailedRun) {
        fresh = std::make_unique<GuidanceSaveView>();
        view = fresh.get();
    } else {
        // A failed upload forgets its files.
        recordedCase(3000);
        path = GuidanceContext::instance().tempDir + "guidance_record.guidance";
        const QString files = SchoolSettings::filesDir();
        QVERIFY(QDir().rename(files, files + ".aside"));
        writeBytes(files, "in the way");
        m_view->show();
        waitShown();
        fillForm(QStringLiteral("失败之后"), QString());
        chooseChapter();
        click("saveCloudButton");
        const QString result = waitForResult();
        QFile::remove(files);
        QVERIFY(QDir().rename(files + ".aside", files));
        QCOMPARE(result, QStringLiteral("上传到云失败"));
    }
    auto *progress = view->rootObject()->findChild<QQuickItem *>("saveProgress");
    QVERIFY(progress);
    const QVariant valueBefore = progress->property("value");
    const bool shownBefore = progress->isVisible();

    // Reports for a path no run is tracking must leave the progress value and visibility unchanged
    // and the view not busy.
    view->onUploaderState(path, UploadProgressing, 40, QString(), QString());
    view->onUploaderState(path, UploadFinished, 100, QUuid::createUuid().toString(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(progress->property("value"), valueBefore);
    QCOMPARE(progress->isVisible(), shownBefore);
    QVERIFY(!view->isBusy());
}

void TestGuidanceSaveView::secondSaveWhileOneRuns()
{
    recordedCase(3000);
    auto *uploader = m_view->findChild<FileUploadManager *>();
    QVERIFY(uploader);
    const QString package = GuidanceContext::instance().tempDir + "guidance_record.guidance";
    QStringList shownMeanwhile;
    const int localCases = localCaseCount();
    // While the package is on its way, the scene asks for a local save as well.
    auto probe = connect(
        uploader,
        &FileUploadManager::uploaderState,
        this,
        [&](QString path, UploadState state) {
            if (path != package || state != UploadProgressing || !shownMeanwhile.isEmpty())
                return;
            m_view->save2Local(
                QString(), -1, QString(), -1, QString(), "王老师", "第二份", QString());
            shownMeanwhile = messages();
        },
        Qt::DirectConnection);
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("只保存一次"), QString());
    chooseChapter();
    click("saveCloudButton");
    QCOMPARE(waitForResult(), QStringLiteral("保存到云成功"));
    disconnect(probe);
    // The second request shows only the busy message and stores no local case.
    QCOMPARE(shownMeanwhile, QStringList{QStringLiteral("正在保存，请稍候")});
    QCOMPARE(localCaseCount(), localCases);
}

void TestGuidanceSaveView::schoolStoreUnwritable()
{
    recordedCase(3000);
    const QString files = SchoolSettings::filesDir();
    // A file put where the store's folder was makes the upload fail; the folder is restored before
    // the checks.
    QVERIFY(QDir().rename(files, files + ".aside"));
    writeBytes(files, "in the way");
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("学校存不下"), QString());
    chooseChapter();
    const int cases = cloudCaseCount();
    click("saveCloudButton");
    const QString result = waitForResult();
    QFile::remove(files);
    QVERIFY(QDir().rename(files + ".aside", files));
    QCOMPARE(result, QStringLiteral("上传到云失败"));
    QCOMPARE(cloudCaseCount(), cases);
    QVERIFY(window()->isVisible());
}

void TestGuidanceSaveView::publishNewCaseInLevelMode()
{
    recordedCase(8000);
    const QString attachment = m_files.filePath("学案.docx");
    writeBytes(attachment, QByteArray(3000, 'd'));
    AuxResourceManager::instance()->setAttachments(QVariantList{attachment});
    m_view->show();
    waitShown();
    fillForm(QStringLiteral("通关练习"), QString());
    chooseChapter();
    click("publishButton");
    QTRY_VERIFY(item("publishPanel"));
    // Two classes: none is chosen for the teacher.
    click("publishConfirm");
    QTRY_COMPARE(sceneMessage(), QStringLiteral("未选择分发班级！"));
    click(QStringLiteral("publishClass_%1").arg(DemoSchool::kClassOne));
    click("publishModeLevel");
    QTRY_VERIFY_WITH_TIMEOUT(!item("shortMessage")->isVisible(), 10000);
    QTest::qWait(100);
    QVERIFY(window()->grabWindow().save(screenshotPath("publish-panel.png")));
    const int stored = storedFileCount();
    QSignalSpy published(m_view, &GuidanceSaveView::guidancePublished);
    QSignalSpy cloudCreated(m_view, &GuidanceSaveView::guidanceOnCloudCreated);
    click("publishConfirm");
    QTRY_VERIFY(item("saveProgress")->isVisible());
    QCOMPARE(waitForResult(), QStringLiteral("发布成功"));
    QCOMPARE(published.size(), 1);
    QCOMPARE(cloudCreated.size(), 0);
    // The package and the attachment make two stored files; publishing emits guidancePublished but
    // not guidanceOnCloudCreated.
    QCOMPARE(storedFileCount(), stored + 2);

    const TeachCaseLocalItemPtr received = [] {
        GuidanceData data(DemoSchool::kFirstStudent);
        TeachCaseLocalItemListPtr list;
        data.GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, list);
        for (const TeachCaseLocalItemPtr &i : qAsConst(*list))
            if (i->name == QStringLiteral("通关练习"))
                return i;
        return TeachCaseLocalItemPtr();
    }();
    QVERIFY(received);
    // Level mode shows as readMode 1 for the student.
    QCOMPARE(received->readMode, 1);
    QCOMPARE(received->classId, DemoSchool::kClassOne);
    const QVector<TeachCaseResourceEntry> resources = sortedResources(received->resources);
    // Four resources: the package, the two questions and the attachment, which is kind 4 at order
    // 3.
    QCOMPARE(resources.size(), 4);
    QCOMPARE(resources.last().kind, 4);
    QCOMPARE(resources.last().order, 3);
    QCOMPARE(QFileInfo(SchoolFileStore::filePath(resources.last().guid)).fileName(),
             QStringLiteral("学案.docx"));
    // Nobody in class 702 got it.
    QVERIFY(!SchoolOps::received(
        DemoSchool::kFirstStudent + 3, received->caseGuid, TeachingCaseListKind::StudentUnviewed));
}

void TestGuidanceSaveView::publishWithoutNameOrGuidSendsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nullGuid");
    QTest::newRow("empty name") << "" << false;
    QTest::newRow("null guid") << "一个导学案" << true;
}

void TestGuidanceSaveView::publishWithoutNameOrGuidSendsNothing()
{
    QFETCH(QString, name);
    QFETCH(bool, nullGuid);
    GuidanceSaveView fresh;
    auto *window = qobject_cast<QQuickWindow *>(fresh.rootObject());
    QSignalSpy published(&fresh, &GuidanceSaveView::guidancePublished);
    // An empty name or a null guid leaves the view hidden.
    fresh.showPublish(name, nullGuid ? QUuid() : QUuid::createUuid());
    QVERIFY(!window->isVisible());
    // Straight from the scene too: nothing reaches the school, and no message is shown.
    fresh.publishDirectly(QVariantList{DemoSchool::kClassOne}, 0);
    // The wait gives any queued work time to reach the school before the absence of a publish is
    // checked.
    QTest::qWait(500);
    QCOMPARE(published.size(), 0);
    QVERIFY(messages().isEmpty());
    QVERIFY(!fresh.isBusy());
}

void TestGuidanceSaveView::showPublishOfACloudCase()
{
    GuidanceData data(DemoSchool::kTeacherWang);
    // The case is created in the school directly, so it is already in the cloud before publishing.
    const TeachingCaseItemPtr item = SchoolOps::newCase(DemoSchool::kTeacherWang, "已在云端");
    QVERIFY(SchoolOps::create(data, item) != 0);
    m_view->showPublish(item->name, item->guid);
    QTRY_VERIFY(window()->isVisible());
    QTRY_VERIFY(this->item("publishPanel"));
    QCOMPARE(m_view->rootObject()->property("directPublish").toBool(), true);
    click(QStringLiteral("publishClass_%1").arg(DemoSchool::kClassOne));
    QSignalSpy published(m_view, &GuidanceSaveView::guidancePublished);
    click("publishConfirm");
    QCOMPARE(waitForResult(), QStringLiteral("发布成功"));
    QCOMPARE(published.size(), 1);
    QTRY_VERIFY(!window()->isVisible());
    const TeachCaseLocalItemPtr received = SchoolOps::received(
        DemoSchool::kFirstStudent, item->guid, TeachingCaseListKind::StudentUnviewed);
    QVERIFY(received);
    // No mode was picked, so the student sees readMode 0.
    QCOMPARE(received->readMode, 0);

    // Closing the panel of a direct publish closes the whole view.
    m_view->showPublish(item->name, item->guid);
    QTRY_VERIFY(this->item("publishPanel"));
    click("publishClose");
    QTRY_VERIFY(!window()->isVisible());
}

void TestGuidanceSaveView::publishLocalCase()
{
    QVERIFY2(!m_localCase.isNull(), "saved by saveLocalNewCase");
    const QString folder = teachingCaseRootDir() + m_localCase.toString() + '/';
    // Publishing a stored local case loads its folder as the temporary folder, its duration from
    // the description and its question from the checkpoint file.
    m_view->publishOnLocal(QStringLiteral("本地发布"), m_localCase, "07", "SX", m_chapter);
    QTRY_VERIFY(window()->isVisible());
    QTRY_VERIFY(item("publishPanel"));
    QCOMPARE(GuidanceContext::instance().tempDir, folder);
    QCOMPARE(GuidanceContext::instance().duration, 61500);
    QCOMPARE(AuxResourceManager::instance()->questionIds(), QVector<QUuid>{m_questions.first()});
    QCOMPARE(m_view->rootObject()->property("directPublish").toBool(), false);
    click(QStringLiteral("publishClass_%1").arg(DemoSchool::kClassOne));
    click("publishConfirm");
    QCOMPARE(waitForResult(), QStringLiteral("发布成功"));
    // Publishing packs the case into its own folder, leaving the package file there.
    QVERIFY(QFileInfo::exists(folder + "guidance_record.guidance"));

    // A local case whose description is gone: logged, nothing opens.
    const QUuid broken = QUuid::createUuid();
    // A case folder with no description file inside.
    QDir().mkpath(teachingCaseRootDir() + broken.toString());
    m_view->hide();
    m_view->publishOnLocal(QStringLiteral("坏了"), broken, "07", "SX", QUuid());
    QVERIFY(moduleLogLines().last().endsWith(
        "GuidanceSaveView::publishOnLocal, parse .description file failed."));
    QTest::qWait(200);
    // The view stays hidden after the failed parse.
    QVERIFY(!window()->isVisible());
}

QTEST_MAIN(TestGuidanceSaveView)
#include "tst_guidancesaveview.moc"

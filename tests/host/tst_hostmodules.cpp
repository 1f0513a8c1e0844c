/*
 * Drives the host's book, question-store, image-process and desktop modules and checks what they
 * do and report back. initTestCase points the school settings at a temporary folder and fills it
 * with the demo school. It then registers the host modules and a listening module under the
 * guidance interface name, and creates all three so broadcasts reach them. Each test either
 * broadcasts a request by name or calls a module directly, answers the dialog the module opens,
 * then inspects the notifications the listener collected. That static list is emptied by init
 * before every test and again by request().
 */
#include "bookmodule.h"
#include "demoschool.h"
#include "desktopmodule.h"
#include "hostmodule.h"
#include "hostmodules.h"
#include "imageprocessmodule.h"
#include "modulemanager.h"
#include "pickpicture.h"
#include "questionstoremodule.h"
#include "schoolbank.h"
#include "schoolsettings.h"
#include "testdatalocation.h"
#include "testpictures.h"

#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Stands where the guided-learning module would be: it keeps what the host modules tell it.
class ListeningModule : public HostModule<ListeningModule, ModuleInterface>
{
public:
    // Shared by every instance and by the tests: Notify appends here, and init and request() clear
    // it, so a test sees only what was sent after its own request.
    static QList<QPair<QString, QVariant>> heard;
    ListeningModule()
        : HostModule(QStringLiteral("GuidanceInterface"))
    {}
    // Records the notification name with a copy of the payload, or an invalid QVariant when the
    // pointer is null, and returns 0 every time.
    int32_t Notify(const QString &name, QVariant *payload) override
    {
        heard.append({name, payload ? *payload : QVariant()});
        return 0;
    }
};
QList<QPair<QString, QVariant>> ListeningModule::heard;

// Names broadcast by request(); after the first, the book module's page chooser is expected to
// exist and become visible, and after the second its question chooser.
const char kRequestPages[] = "5d2f5f15-f3ef-1872-2535-1a47b047833a";
const char kRequestQuestions[] = "7950a538-5839-ab31-d851-a815810a5feb";

} // namespace

class TestHostModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pagesChosenFromTextbook_data();
    void pagesChosenFromTextbook();
    void questionsChosenFromTextbook();
    void readerShowsOnePage_data();
    void readerShowsOnePage();
    void readerClosingIsReported();
    void bankChooser_data();
    void bankChooser();
    void bankPreview();
    void cameraFallsBackToAFile_data();
    void cameraFallsBackToAFile();
    void desktopComesBackBelowOpenWindows();

private:
    void request(const char *name);
    TestDataLocation m_data;
    // Temporary folder the school settings point at for the whole run; it lives as long as the
    // test object.
    QTemporaryDir m_school;
    // Books of the demo school, read once; tests use the first and second, hence the check for at
    // least two.
    BookResourceInfos m_books;
};

void TestHostModules::initTestCase()
{
    QVERIFY(m_school.isValid());
    SchoolSettings::setSchoolDir(m_school.path());
    QString error;
    QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
    m_books = SchoolBank::books();
    QVERIFY(m_books.size() >= 2);
    registerHostModules();
    RegisterModule("GuidanceInterface", &ListeningModule::factory);
    // Broadcasts reach created modules only.
    for (const char *name : {"BookInterface", "QuestionStoreInterface", "GuidanceInterface"}) {
        ModuleInterface *module = nullptr;
        // Each query must return 0 for all three names, including the listener registered just
        // above.
        QCOMPARE(g_module_manager->QueryModule(name, &module), 0);
        module->Release();
    }
}

void TestHostModules::init()
{
    // Starts every test with an empty record, so counts such as size() == 1 refer to this test
    // alone.
    ListeningModule::heard.clear();
}

void TestHostModules::request(const char *name)
{
    // The payload names the requester, and every created module receives this same QVariant
    // pointer.
    QVariant requester(QStringLiteral("GuidancePreview"));
    g_module_manager->BroadcastNotify(name, &requester);
    // Every created module hears the broadcast, the listener too; only answers count.
    ListeningModule::heard.clear();
}

// Only the first row should produce an answer: ticking nothing and accepting, or ticking a page
// and cancelling, must both stay silent.
void TestHostModules::pagesChosenFromTextbook_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<bool>("accept");
    QTest::newRow("two pages") << QList<int>{2, 3} << true;
    QTest::newRow("nothing ticked") << QList<int>{} << true;
    QTest::newRow("cancelled") << QList<int>{1} << false;
}

void TestHostModules::pagesChosenFromTextbook()
{
    QFETCH(QList<int>, pages);
    QFETCH(bool, accept);
    request(kRequestPages);
    BookPageChooser *chooser = BookModule::instance()->pageChooser();
    QVERIFY(chooser);
    QTRY_VERIFY(chooser->isVisible());
    const BookResourceInfo book = m_books.at(1);
    // Pages are ticked in the second demo book; checkPages must succeed even for the empty list.
    QVERIFY(chooser->checkPages(book.guid, pages));
    if (QTest::currentDataTag() == QByteArray("two pages"))
        chooser->grab().save(screenshotPath("textbook-page-chooser.png"));
    accept ? chooser->accept() : chooser->reject();

    // For a cancelled chooser, or an accepted one with nothing ticked, any notification would fail
    // the test.
    if (!accept || pages.isEmpty()) {
        QVERIFY(ListeningModule::heard.isEmpty());
        return;
    }
    // Reached only by the "two pages" row, which is why the page list is compared with the literal
    // [2, 3]: one answer holding one map per book, with its guid as a string, its name and the
    // pages.
    QCOMPARE(ListeningModule::heard.size(), 1);
    QCOMPARE(ListeningModule::heard.first().first,
             QStringLiteral("f3c5733d-2076-26d8-a8e4-8c98e40f0143"));
    const QVariantList answer = ListeningModule::heard.first().second.toList();
    QCOMPARE(answer.size(), 1);
    const QVariantMap chosen = answer.first().toMap();
    QCOMPARE(chosen.value("bookguid").toString(), book.guid.toString());
    QCOMPARE(chosen.value("bookname").toString(), book.name);
    QCOMPARE(chosen.value("bookpage").toList(), (QVariantList{2, 3}));
}

void TestHostModules::questionsChosenFromTextbook()
{
    request(kRequestQuestions);
    BookQuestionChooser *chooser = BookModule::instance()->questionChooser();
    QVERIFY(chooser);
    // Questions of the first book's grade and subject; the first is ticked and must come back
    // paired with that book's guid.
    const QuestionItemList bank =
        SchoolBank::questions(m_books.first().gradeCode, m_books.first().subjectCode);
    QVERIFY(!bank.isEmpty());
    QVERIFY(chooser->checkQuestions({bank.first()->guid}));
    chooser->accept();
    QCOMPARE(ListeningModule::heard.size(), 1);
    QCOMPARE(ListeningModule::heard.first().first,
             QStringLiteral("49408c8c-70d9-1869-7e3f-9d0d87814aab"));
    // This answer carries a pointer-like vector of parameters rather than a QVariantList; value<>
    // gives an empty one if the stored type differs, which the next check catches.
    const auto params =
        ListeningModule::heard.first().second.value<BookMakeInteractiveQuestionParamVectPtr>();
    QVERIFY(params);
    QCOMPARE(params->size(), 1);
    QCOMPARE(params->first().questionId, bank.first()->guid);
    QCOMPARE(params->first().bookId, m_books.first().guid);
}

void TestHostModules::readerShowsOnePage_data()
{
    QTest::addColumn<bool>("knownBook");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("result");
    // A known book's page 1 succeeds with 0; page 9999, or a random uuid matching no book, gives
    // -1.
    QTest::newRow("first page") << true << 1 << 0;
    QTest::newRow("page past the end") << true << 9999 << -1;
    QTest::newRow("unknown book") << false << 1 << -1;
}

void TestHostModules::readerShowsOnePage()
{
    QFETCH(bool, knownBook);
    QFETCH(int, page);
    QFETCH(int, result);
    const QUuid book = knownBook ? m_books.first().guid : QUuid::createUuid();
    QCOMPARE(BookModule::instance()->ShowBookPage(book, page), result);
    // Only a successful call is expected to leave a visible viewer, and it must show exactly the
    // requested book and page.
    if (result == 0) {
        BookPageViewer *viewer = BookModule::instance()->pageViewer();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->page(), page);
        QCOMPARE(viewer->bookGuid(), book);
    }
}

void TestHostModules::readerClosingIsReported()
{
    // Page 2 is opened so the close report can be matched to the same book and page.
    QCOMPARE(BookModule::instance()->ShowBookPage(m_books.first().guid, 2), 0);
    BookModule::instance()->pageViewer()->grab().save(screenshotPath("textbook-reader.png"));
    BookModule::instance()->pageViewer()->close();
    QCOMPARE(ListeningModule::heard.size(), 1);
    QCOMPARE(ListeningModule::heard.first().first,
             QStringLiteral("81D9E4B5-7041-4CDF-8E55-F580D9C370AA"));
    // The close report is a map with the book id as a string and the page as an int.
    const QVariantMap closed = ListeningModule::heard.first().second.toMap();
    QCOMPARE(QUuid(closed.value("book_id").toString()), m_books.first().guid);
    QCOMPARE(closed.value("book_page").toInt(), 2);
    // The viewer pointer becomes null only some time after close, so the check retries.
    QTRY_VERIFY(!BookModule::instance()->pageViewer());
}

void TestHostModules::bankChooser_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestHostModules::bankChooser()
{
    QFETCH(bool, accept);
    QuestionStoreModule *store = QuestionStoreModule::instance();
    // Empty grade and subject codes select the whole bank; the chooser must show all of it, and at
    // least three questions are needed to tick the first and third.
    const QuestionItemList bank = SchoolBank::questions(QString(), QString());
    QVERIFY(bank.size() >= 3);
    const QVector<QUuid> wanted{bank.at(0)->guid, bank.at(2)->guid};
    // ChooseQuestions returns the result of a chooser the test must answer, so the answer is given
    // from the chooserOpened slot while the call is still running; captures by reference stay
    // valid because the connection is removed before returning.
    auto answerChooser =
        connect(store, &QuestionStoreModule::chooserOpened, this, [&](QuestionChooser *chooser) {
            QCOMPARE(chooser->shownCount(), bank.size());
            QVERIFY(chooser->checkQuestions(wanted));
            if (accept)
                chooser->grab().save(screenshotPath("question-bank-chooser.png"));
            accept ? chooser->accept() : chooser->reject();
        });
    const QVector<QUuid> chosen = store->ChooseQuestions(1001);
    disconnect(answerChooser);
    // Accepting returns the two ticked guids in order; cancelling returns an empty vector.
    QCOMPARE(chosen, accept ? wanted : QVector<QUuid>());
}

void TestHostModules::bankPreview()
{
    QuestionStoreModule *store = QuestionStoreModule::instance();
    // A uuid matching no question makes the preview return -1.
    QCOMPARE(store->PreviewQuestions({QUuid::createUuid()}), -1);
    const QuestionItemList bank = SchoolBank::questions(QString(), QString());
    QVector<QUuid> all;
    for (const QuestionItemPtr &question : bank)
        all << question->guid;
    QCOMPARE(store->PreviewQuestions(all), 0);
    QuestionPreviewWindow *window = store->previewWindow();
    QVERIFY(window && window->isVisible());
    const QString html = window->html();
    // Each name is looked for in its HTML-escaped form; a failure reports the raw name.
    for (const QuestionItemPtr &question : bank)
        QVERIFY2(html.contains(question->name.toHtmlEscaped()), qPrintable(question->name));
    QVERIFY(html.contains(QStringLiteral("参考答案")));
    window->grab().save(screenshotPath("question-preview.png"));
    window->close();
}

void TestHostModules::cameraFallsBackToAFile_data()
{
    QTest::addColumn<QString>("file"); // "" cancels the chooser
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("picture");
    QTest::newRow("a photo") << "photo.jpg" << 0 << true;
    // Cancelling the chooser is not an error: the call still returns 0, only without a path.
    QTest::newRow("cancelled") << "" << 0 << false;
    // Text saved under a .jpg name must fail with the module's CannotRead code.
    QTest::newRow("not a picture") << "notes.jpg" << int(ImageProcessModule::CannotRead) << false;
}

void TestHostModules::cameraFallsBackToAFile()
{
    QFETCH(QString, file);
    QFETCH(int, result);
    QFETCH(bool, picture);
    if (ImageProcessModule::hasCamera())
        QSKIP("this machine has a camera; the file chooser is only used without one");
    QTemporaryDir dir;
    // One colour everywhere, so the centre pixel (60, 40) checked later does not depend on
    // position; its blue component is expected above 200 after the JPEG round trip.
    QImage photo(120, 80, QImage::Format_RGB32);
    photo.fill(QColor("#2f80ed"));
    QVERIFY(photo.save(dir.filePath("photo.jpg"), "JPEG"));
    QFile notes(dir.filePath("notes.jpg"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    auto answer = connect(ImageProcessModule::instance(),
                          &ImageProcessModule::pickerOpened,
                          this,
                          [&](QDialog *picker) {
                              // The picker must be a QFileDialog; an empty name rejects it,
                              // otherwise the dialog is aimed at the temporary folder, the file is
                              // selected and the dialog is accepted.
                              auto *chooser = qobject_cast<QFileDialog *>(picker);
                              QVERIFY(chooser);
                              if (file.isEmpty()) {
                                  chooser->reject();
                                  return;
                              }
                              chooser->setDirectory(dir.path());
                              chooser->selectFile(dir.filePath(file));
                              QMetaObject::invokeMethod(chooser, "accept");
                          });
    QString path;
    // The module's own camera service, reached by name as the recording window does.
    const int got = PickPicture::fromCamera(&path);
    disconnect(answer);
    QCOMPARE(got, result);
    // A path is set only when a picture was read; the file is stored again as PNG under the data
    // location's image/camera folder, keeping the photo's size.
    QCOMPARE(!path.isEmpty(), picture);
    if (picture) {
        QVERIFY(path.endsWith(".png"));
        QVERIFY(path.startsWith(TestDataLocation::dataLocation() + "/image/camera/"));
        const QImage saved(path);
        QCOMPARE(saved.size(), photo.size());
        QCOMPARE(QColor(saved.pixel(60, 40)).blue() > 200, true);
    }
}

// The module hides the classroom screen under a full-screen window (the player) and shows it
// again when that goes: the windows the teacher or student had open must still be in front.
void TestHostModules::desktopComesBackBelowOpenWindows()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is needed to click through the X server (scripts/setup installs it)");
    if (qEnvironmentVariable("WINDOW_MANAGER") == "none")
        QSKIP("stacking is the window manager's");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    DesktopWindow *desktop = DesktopModule::instance()->desktop();
    // The desktop covers the whole primary screen, so the button's centre is a point where both
    // windows lie.
    desktop->setGeometry(screen);
    desktop->show();
    QVERIFY(QTest::qWaitForWindowExposed(desktop));

    QPushButton home(QStringLiteral("导学案"));
    home.setGeometry(QRect(screen.center() - QPoint(200, 150), QSize(400, 300)));
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    // Counts only clicks that reach the button; a click taken by the desktop leaves the count
    // unchanged.
    QSignalSpy clicked(&home, &QPushButton::clicked);
    const QPoint middle = home.geometry().center();
    // Real pointer events through xdotool rather than QTest clicks, so the window manager's
    // stacking decides which window receives them.
    auto click = [&] {
        QProcess::execute(
            "xdotool",
            {"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "1"});
    };
    // The user works in the home first (a case is opened from it).
    click();
    QTRY_COMPARE(clicked.count(), 1);

    // The same notification name hides the desktop when sent with false and shows it again with
    // true.
    QVariant hidden(false);
    QVariant shown(true);
    DesktopModule::instance()->Notify("48966DCB-0F45-4438-96EE-6C760F528E06", &hidden);
    QTRY_VERIFY(!desktop->isVisible());
    DesktopModule::instance()->Notify("48966DCB-0F45-4438-96EE-6C760F528E06", &shown);
    QVERIFY(QTest::qWaitForWindowExposed(desktop));
    // A short pause after exposure before the second click.
    QTest::qWait(300);
    // A click where both are goes to whichever the window manager keeps in front.
    click();
    // Only counts if the button is still in front of the reshown desktop.
    QTRY_COMPARE(clicked.count(), 2);
    desktop->hide();
}

QTEST_MAIN(TestHostModules)
#include "tst_hostmodules.moc"

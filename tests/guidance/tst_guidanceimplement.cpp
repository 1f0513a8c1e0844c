/*
 * Exercises GuidanceImplement as a reference-counted singleton made by its static factory.
 * instance() hands out the live object until Release brings the count to zero, and cleanup
 * releases it repeatedly so the next test begins with none. The tests cover Init and Fini pairing
 * with the recording view they create and drop, and the sweep of leftover temporaries that Init
 * performs. They also cover notifications that depend on the host's user module: without host
 * modules, Notify and SetGuidanceExport return -1. The global UI rows check which of the toolbar
 * and desktop each mode hides, and that showing with the same mode restores both.
 */
#include "desktopmodule.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "interactivemodule.h"
#include "modulemanager.h"
#include "record/guidancecontext.h"
#include "testdatalocation.h"
#include "record/recordingrecovery.h"
#include "record/recordingview.h"
#include "staletemporaries.h"

#include <QtTest>

class TestGuidanceImplement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void secondFactoryCallReturnsSameObject();
    void releaseToZeroDestroysAndClearsInstance();
    void initTwiceAndFiniWithoutInit();
    void staleCaseTemporariesGoAtStart();
    void recvFromNetworkIgnoresMessages();
    void idIsModuleName();
    void withoutUserModule();
    void notifyStoresCurrentUser();
    void textbookAnswersReachTheRecordingWindow_data();
    void textbookAnswersReachTheRecordingWindow();
    void globalUiModes_data();
    void globalUiModes();

private:
    GuidanceImplement *createModule();
    void withHostModules();

    // initTestCase checks this location is valid; teachingCaseRootDir and the module's log and
    // image folders resolve under it, so tests never touch real user data.
    TestDataLocation m_data;
};

void TestGuidanceImplement::initTestCase()
{
    QVERIFY(m_data.isValid());
}

void TestGuidanceImplement::cleanup()
{
    // Drop every module made by a test, keep the registration the library made on load.
    for (const QString &name : ModuleManager::instance().registeredNames()) {
        // GuidanceInterface is kept because it was registered when the library loaded, and
        // idIsModuleName expects that registration to still be there.
        if (name != QLatin1String("GuidanceInterface"))
            ModuleManager::instance().unregisterModule(name);
    }
    // Release is repeated until instance() is null because a test may leave more than one
    // reference or an initialised object, and later tests begin by expecting no instance.
    while (GuidanceImplement *module = GuidanceImplement::instance())
        module->Release();
}

GuidanceImplement *TestGuidanceImplement::createModule()
{
    // factory returns 0 on success and writes the module through the out parameter; any other
    // status gives null, and the caller's checks then fail.
    ModuleInterface *module = nullptr;
    if (GuidanceImplement::factory(&module) != 0)
        return nullptr;
    // dynamic_cast yields null if the factory handed out something other than a GuidanceImplement.
    return dynamic_cast<GuidanceImplement *>(module);
}

// Registers the host modules needed by the tests that sign in or switch the global UI; cleanup
// unregisters every name but GuidanceInterface, so each such test calls this again.
void TestGuidanceImplement::withHostModules()
{
    registerHostModules();
}

void TestGuidanceImplement::secondFactoryCallReturnsSameObject()
{
    QCOMPARE(GuidanceImplement::instance(), nullptr);
    GuidanceImplement *first = createModule();
    QVERIFY(first);
    QCOMPARE(first->refCount(), 1u);
    QCOMPARE(GuidanceImplement::instance(), first);

    // A second factory call while the object is live returns the same pointer and leaves refCount
    // at 1.
    GuidanceImplement *second = createModule();
    QCOMPARE(second, first);
    QCOMPARE(first->refCount(), 1u);
}

void TestGuidanceImplement::releaseToZeroDestroysAndClearsInstance()
{
    GuidanceImplement *module = createModule();
    QCOMPARE(module->AddRef(), 1L);
    QCOMPARE(module->Release(), 1L);
    QCOMPARE(GuidanceImplement::instance(), module);
    // The second Release brings the count to zero and destroys the object; module is not used
    // after this, only instance() is checked.
    QCOMPARE(module->Release(), 0L);
    // A destroyed module object is never handed out again.
    QCOMPARE(GuidanceImplement::instance(), nullptr);

    // After destruction the factory builds a new object with count 1; its address may equal the
    // old one, so the test checks instance() and refCount rather than comparing pointers.
    GuidanceImplement *fresh = createModule();
    QVERIFY(fresh);
    QCOMPARE(GuidanceImplement::instance(), fresh);
    QCOMPARE(fresh->refCount(), 1u);
}

void TestGuidanceImplement::initTwiceAndFiniWithoutInit()
{
    GuidanceImplement *module = createModule();
    // Fini before any Init still returns 0 and leaves no recording view.
    QCOMPARE(module->Fini(), 0);
    QVERIFY(!module->isInitialized());
    QCOMPARE(module->getRecordingView(), nullptr);
    QCOMPARE(module->Init(), 0);
    RecordingView *recording = module->getRecordingView();
    QVERIFY(recording);
    // A second Init returns 0 and keeps the same RecordingView instead of building another.
    QCOMPARE(module->Init(), 0);
    QCOMPARE(module->getRecordingView(), recording);
    QVERIFY(module->isInitialized());
    QCOMPARE(module->Fini(), 0);
    QVERIFY(!module->isInitialized());
    // Fini drops the recording view, and a later Init would have to create it again.
    QCOMPARE(module->getRecordingView(), nullptr);
    // The object outlives Fini until its last reference goes.
    QCOMPARE(GuidanceImplement::instance(), module);
}

void TestGuidanceImplement::staleCaseTemporariesGoAtStart()
{
    // What packs and local copies killed in an earlier session left in a case working folder
    // and in a saved case's folder; and what a pack running in another process holds now.
    const QString working = RecordingRecovery::workingRoot() + "/{killed-case}/";
    const QString saved = teachingCaseRootDir() + "{saved-case}/";
    // One leftover is a .packing file directly in a working case folder; the other is a file
    // inside a .copying- folder in a saved case, and for it the whole folder must go.
    const QStringList stale{working + "guidance_record.guidance.k1ll3d.packing",
                            saved + ".copying-k1ll3d/guidance_record.mp4"};
    for (const QString &path : stale) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    // A finished recording beside the copying folder must survive the sweep untouched.
    QFile lesson(saved + "guidance_record.mp4");
    QVERIFY(lesson.open(QIODevice::WriteOnly));
    lesson.close();
    StaleTemporaries::Held live;
    QString error;
    // The held file gets the same prefix and suffix as the stale .packing file, so only its being
    // held keeps Init from deleting it.
    QVERIFY2(StaleTemporaries::makeFile(working + "guidance_record.guidance.", ".packing", &live,
                                        &error),
             qPrintable(error));

    GuidanceImplement *module = createModule();
    // Init performs the sweep, so all four file checks come right after it.
    QCOMPARE(module->Init(), 0);
    QVERIFY(!QFileInfo::exists(stale.at(0)));
    QVERIFY(!QFileInfo::exists(QFileInfo(stale.at(1)).path()));
    QVERIFY(QFileInfo::exists(live.filePath()));
    QVERIFY(lesson.exists());
    QCOMPARE(module->Fini(), 0);
}

void TestGuidanceImplement::recvFromNetworkIgnoresMessages()
{
    GuidanceImplement *module = createModule();
    // RecvFromNetwork accepts a null message and returns 0.
    QCOMPARE(module->RecvFromNetwork(nullptr), 0);
    auto message = std::make_shared<Protocol>();
    std::weak_ptr<Protocol> watch = message;
    QCOMPARE(module->RecvFromNetwork(message), 0);
    message.reset();
    // The weak pointer expiring after the local reset shows the module kept no copy of the
    // message.
    QVERIFY(watch.expired());
}

void TestGuidanceImplement::idIsModuleName()
{
    GuidanceImplement *module = createModule();
    QCOMPARE(module->id(), QStringLiteral("GuidanceInterface"));
    // Loading the library registered the module under that name.
    QVERIFY(ModuleManager::instance().isRegistered(QStringLiteral("GuidanceInterface")));
}

void TestGuidanceImplement::withoutUserModule()
{
    GuidanceImplement *module = createModule();
    GuidanceContext::instance().userId = 77;
    // No host modules are registered here, so there is no user interface to query.
    QCOMPARE(GuidanceImplement::getUserIDInterface(), nullptr);
    QCOMPARE(module->Notify(QStringLiteral("5e68244b-a7bd-4b1c-6860-88b2468cb528"), nullptr), -1);
    // A refused Notify leaves the userId set beforehand untouched.
    QCOMPARE(GuidanceContext::instance().userId, 77);
    QCOMPARE(module->SetGuidanceExport(true), -1);
    // A failed SetGuidanceExport leaves export disallowed.
    QVERIFY(!GuidanceImplement::guidanceExportAllowed());
}

void TestGuidanceImplement::notifyStoresCurrentUser()
{
    withHostModules();
    GuidanceImplement *module = createModule();
    QVERIFY(HostUserModule::instance()->signIn(2001));
    QVariant payload(QStringLiteral("anything"));
    // Even a name the module does not handle returns 0, and it still reads the signed-in user into
    // GuidanceContext.
    QCOMPARE(module->Notify(QStringLiteral("not a notification of ours"), &payload), 0);
    QCOMPARE(GuidanceContext::instance().userId, 2001);
    QCOMPARE(module->SetGuidanceExport(true), 0);
    // With a user module, guidanceExportAllowed follows the last value passed to
    // SetGuidanceExport.
    QVERIFY(GuidanceImplement::guidanceExportAllowed());
    QCOMPARE(module->SetGuidanceExport(false), 0);
    QVERIFY(!GuidanceImplement::guidanceExportAllowed());
    // Signing out returns the shared host user to its signed-out state for the next test.
    HostUserModule::instance()->signOut();
}

void TestGuidanceImplement::textbookAnswersReachTheRecordingWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("activeView");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<bool>("delivered");
    // pages picks which RecordingView signal is expected, and delivered whether it fires; the same
    // pages name is dropped in the rows for no window and for saving.
    QTest::newRow("pages while recording")
        << "f3c5733d-2076-26d8-a8e4-8c98e40f0143" << 1 << true << true;
    QTest::newRow("questions while recording")
        << "49408c8c-70d9-1869-7e3f-9d0d87814aab" << 1 << false << true;
    QTest::newRow("pages with no window")
        << "f3c5733d-2076-26d8-a8e4-8c98e40f0143" << 0 << true << false;
    QTest::newRow("pages while saving")
        << "f3c5733d-2076-26d8-a8e4-8c98e40f0143" << 3 << true << false;
}

void TestGuidanceImplement::textbookAnswersReachTheRecordingWindow()
{
    QFETCH(QString, name);
    QFETCH(int, activeView);
    QFETCH(bool, pages);
    QFETCH(bool, delivered);
    withHostModules();
    QVERIFY(HostUserModule::instance()->signIn(1001));
    GuidanceImplement *module = createModule();
    QCOMPARE(module->Init(), 0);
    RecordingView *recording = module->getRecordingView();
    QSignalSpy pageSpy(recording, &RecordingView::bookPagesInserted);
    QSignalSpy questionSpy(recording, &RecordingView::bookQuestionsInserted);
    // activeView lives in the process-wide GuidanceContext, so it is set after Init and reset to 0
    // at the end so later rows do not inherit it.
    GuidanceContext::instance().activeView = activeView;
    QVariant payload(QVariantList{QVariantMap{{"bookguid", "{b}"}, {"bookpage", QVariantList{1}}}});
    QCOMPARE(module->Notify(name, &payload), 0);
    // spy refers to the expected signal; the sum check then proves that the other signal never
    // fired.
    QSignalSpy &spy = pages ? pageSpy : questionSpy;
    QCOMPARE(spy.count(), delivered ? 1 : 0);
    QCOMPARE(pageSpy.count() + questionSpy.count(), spy.count());
    if (delivered)
        QCOMPARE(spy.first().at(0).value<QVariant *>(), &payload);
    GuidanceContext::instance().activeView = 0;
    module->Fini();
    HostUserModule::instance()->signOut();
}

void TestGuidanceImplement::globalUiModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("toolbarHidden");
    QTest::addColumn<bool>("desktopHidden");
    // Mode 1 hides only the desktop and 2 only the toolbar; 3 and -1 hide nothing.
    QTest::newRow("0 toolbar and desktop") << 0 << true << true;
    QTest::newRow("1 desktop only") << 1 << false << true;
    QTest::newRow("2 toolbar only") << 2 << true << false;
    QTest::newRow("3 nothing") << 3 << false << false;
    QTest::newRow("-1 nothing") << -1 << false << false;
}

void TestGuidanceImplement::globalUiModes()
{
    QFETCH(int, mode);
    QFETCH(bool, toolbarHidden);
    QFETCH(bool, desktopHidden);
    withHostModules();
    InteractiveModule *interactive = InteractiveModule::instance();
    DesktopModule *desktop = DesktopModule::instance();
    // Every row must start with the toolbar wanted and the desktop visible, which the previous
    // row's showGlobalUi restores.
    QVERIFY(interactive->toolbarWanted());
    QVERIFY(desktop->desktopVisible());
    QSignalSpy interactiveSpy(interactive, &InteractiveModule::notified);

    hideGlobalUi(mode);
    QCOMPARE(interactive->toolbarWanted(), !toolbarHidden);
    QCOMPARE(desktop->desktopVisible(), !desktopHidden);
    // Hiding the toolbar also sends the hide command to the interactive module; takeFirst consumes
    // it so isEmpty proves no other notification, and none at all for modes that leave the toolbar
    // alone.
    if (toolbarHidden)
        QCOMPARE(interactiveSpy.takeFirst().at(0).toString(),
                 QStringLiteral("interactive_command_hide_global_toolbar"));
    QVERIFY(interactiveSpy.isEmpty());

    // Showing with the same mode restores both, sending the show command only when the toolbar had
    // been hidden.
    showGlobalUi(mode);
    QVERIFY(interactive->toolbarWanted());
    QVERIFY(desktop->desktopVisible());
    if (toolbarHidden)
        QCOMPARE(interactiveSpy.takeFirst().at(0).toString(),
                 QStringLiteral("interactive_command_show_global_toolbar"));
    QVERIFY(interactiveSpy.isEmpty());
}

QTEST_MAIN(TestGuidanceImplement)
#include "tst_guidanceimplement.moc"

#include "desktopmodule.h"
#include "guidanceimplement.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "interactivemodule.h"
#include "guidanceutils.h"
#include "modulemanager.h"
#include "record/guidancecontext.h"
#include "testdatalocation.h"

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
    void recvFromNetworkIgnoresMessages();
    void idIsModuleName();
    void withoutUserModule();
    void notifyStoresCurrentUser();
    void globalUiModes_data();
    void globalUiModes();

private:
    GuidanceImplement *createModule();
    void withHostModules();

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
        if (name != QLatin1String("GuidanceInterface"))
            ModuleManager::instance().unregisterModule(name);
    }
    while (GuidanceImplement *module = GuidanceImplement::instance())
        module->Release();
}

GuidanceImplement *TestGuidanceImplement::createModule()
{
    ModuleInterface *module = nullptr;
    if (GuidanceImplement::factory(&module) != 0)
        return nullptr;
    return dynamic_cast<GuidanceImplement *>(module);
}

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
    QCOMPARE(module->Release(), 0L);
    // A destroyed module object is never handed out again.
    QCOMPARE(GuidanceImplement::instance(), nullptr);

    GuidanceImplement *fresh = createModule();
    QVERIFY(fresh);
    QCOMPARE(GuidanceImplement::instance(), fresh);
    QCOMPARE(fresh->refCount(), 1u);
}

void TestGuidanceImplement::initTwiceAndFiniWithoutInit()
{
    GuidanceImplement *module = createModule();
    QCOMPARE(module->Fini(), 0);
    QVERIFY(!module->isInitialized());
    QCOMPARE(module->Init(), 0);
    QCOMPARE(module->Init(), 0);
    QVERIFY(module->isInitialized());
    QCOMPARE(module->Fini(), 0);
    QVERIFY(!module->isInitialized());
    // The object outlives Fini until its last reference goes.
    QCOMPARE(GuidanceImplement::instance(), module);
}

void TestGuidanceImplement::recvFromNetworkIgnoresMessages()
{
    GuidanceImplement *module = createModule();
    QCOMPARE(module->RecvFromNetwork(nullptr), 0);
    auto message = std::make_shared<Protocol>();
    std::weak_ptr<Protocol> watch = message;
    QCOMPARE(module->RecvFromNetwork(message), 0);
    message.reset();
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
    QCOMPARE(GuidanceImplement::getUserIDInterface(), nullptr);
    QCOMPARE(module->Notify(QStringLiteral("5e68244b-a7bd-4b1c-6860-88b2468cb528"), nullptr), -1);
    QCOMPARE(GuidanceContext::instance().userId, 77);
    QCOMPARE(module->SetGuidanceExport(true), -1);
    QVERIFY(!GuidanceImplement::guidanceExportAllowed());
}

void TestGuidanceImplement::notifyStoresCurrentUser()
{
    withHostModules();
    GuidanceImplement *module = createModule();
    QVERIFY(HostUserModule::instance()->signIn(2001));
    QVariant payload(QStringLiteral("anything"));
    QCOMPARE(module->Notify(QStringLiteral("not a notification of ours"), &payload), 0);
    QCOMPARE(GuidanceContext::instance().userId, 2001);
    QCOMPARE(module->SetGuidanceExport(true), 0);
    QVERIFY(GuidanceImplement::guidanceExportAllowed());
    QCOMPARE(module->SetGuidanceExport(false), 0);
    QVERIFY(!GuidanceImplement::guidanceExportAllowed());
    HostUserModule::instance()->signOut();
}

void TestGuidanceImplement::globalUiModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("toolbarHidden");
    QTest::addColumn<bool>("desktopHidden");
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
    QVERIFY(interactive->toolbarWanted());
    QVERIFY(desktop->desktopVisible());
    QSignalSpy interactiveSpy(interactive, &InteractiveModule::notified);

    hideGlobalUi(mode);
    QCOMPARE(interactive->toolbarWanted(), !toolbarHidden);
    QCOMPARE(desktop->desktopVisible(), !desktopHidden);
    if (toolbarHidden)
        QCOMPARE(interactiveSpy.takeFirst().at(0).toString(),
                 QStringLiteral("interactive_command_hide_global_toolbar"));
    QVERIFY(interactiveSpy.isEmpty());

    showGlobalUi(mode);
    QVERIFY(interactive->toolbarWanted());
    QVERIFY(desktop->desktopVisible());
    if (toolbarHidden)
        QCOMPARE(interactiveSpy.takeFirst().at(0).toString(),
                 QStringLiteral("interactive_command_show_global_toolbar"));
    QVERIFY(interactiveSpy.isEmpty());
}

QTEST_GUILESS_MAIN(TestGuidanceImplement)
#include "tst_guidanceimplement.moc"

/*
 * Tests ModuleManager's registry. RegisterModule stores a factory under an exact name, and
 * QueryModule creates the module on its first query and hands out references. BroadcastNotify
 * reaches only modules already created, while unregisterModule and releaseAll drop the manager's
 * own reference. CountingModule counts constructions, destructions and notifications in static
 * fields that init resets. cleanup unregisters every registered name, so each slot starts empty.
 * Modules are registered through RegisterModule and queried through g_module_manager, while
 * manager() inspects and clears the same entries.
 */
#include "modulemanager.h"

#include <QtTest>

namespace {

// A module that records what reaches it and how often it was made and destroyed.
class CountingModule : public Reference<ModuleInterface>
{
public:
    // The counters are static and survive across slots; init sets them back to zero before each
    // one.
    static int created;
    static int destroyed;
    static QStringList notifications;

    CountingModule() { ++created; }
    ~CountingModule() override { ++destroyed; }

    QString id() override { return QStringLiteral("Counting"); }
    int32_t Init() override { return 0; }
    int32_t Fini() override { return 0; }
    int32_t RecvFromNetwork(ProtocolPtr) override { return 0; }
    int32_t Notify(const QString &name, QVariant *payload) override
    {
        // A null payload is recorded as "name=" with nothing after the sign.
        notifications << name + QLatin1Char('=') + (payload ? payload->toString() : QString());
        return 0;
    }

    static int32_t factory(ModuleInterface **module)
    {
        // Each call makes a new module with one reference already taken, which the manager keeps
        // as its own.
        auto *made = new CountingModule;
        made->AddRef();
        *module = made;
        return 0;
    }
    // Behaves like factory but is a different function, so a registration can name another
    // factory.
    static int32_t otherFactory(ModuleInterface **module) { return factory(module); }
    // Returns -5 and never writes *module.
    static int32_t failingFactory(ModuleInterface **) { return -5; }
};

int CountingModule::created = 0;
int CountingModule::destroyed = 0;
QStringList CountingModule::notifications;

} // namespace

class TestModuleManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void queryUnknownNameFails();
    void queryCreatesOnceAndTakesReference();
    void namesAreExact_data();
    void namesAreExact();
    void failingFactoryReportsNegative();
    void reRegistrationOfCreatedModuleRefused();
    void broadcastReachesCreatedModulesOnly();
    void releaseAllDestroysModules();

private:
    ModuleManager &manager() { return ModuleManager::instance(); }
};

void TestModuleManager::init()
{
    CountingModule::created = 0;
    CountingModule::destroyed = 0;
    CountingModule::notifications.clear();
}

void TestModuleManager::cleanup()
{
    for (const QString &name : manager().registeredNames())
        manager().unregisterModule(name);
}

void TestModuleManager::queryUnknownNameFails()
{
    // Seeded with a non-null marker, so the check below shows that QueryModule writes nullptr on
    // failure.
    ModuleInterface *module = reinterpret_cast<ModuleInterface *>(0x1);
    QVERIFY(g_module_manager->QueryModule(QStringLiteral("Nobody"), &module) < 0);
    QCOMPARE(module, nullptr);
}

void TestModuleManager::queryCreatesOnceAndTakesReference()
{
    QVERIFY(RegisterModule(QStringLiteral("Counting"), &CountingModule::factory));
    // Registration alone creates nothing.
    QCOMPARE(CountingModule::created, 0);

    ModuleInterface *first = nullptr;
    ModuleInterface *second = nullptr;
    QCOMPARE(g_module_manager->QueryModule(QStringLiteral("Counting"), &first), 0);
    QCOMPARE(g_module_manager->QueryModule(QStringLiteral("Counting"), &second), 0);
    QCOMPARE(CountingModule::created, 1);
    QCOMPARE(first, second);
    // The manager's own reference plus one for each caller.
    QCOMPARE(static_cast<CountingModule *>(first)->refCount(), 3u);

    // Each caller releases its reference; the module stays alive while the manager still holds
    // one.
    QCOMPARE(first->Release(), 1L);
    QCOMPARE(second->Release(), 1L);
    QCOMPARE(CountingModule::destroyed, 0);
    // Unregistering drops the manager's reference and destroys the module.
    manager().unregisterModule(QStringLiteral("Counting"));
    QCOMPARE(CountingModule::destroyed, 1);
}

void TestModuleManager::namesAreExact_data()
{
    QTest::addColumn<QString>("lookedUp");
    QTest::addColumn<bool>("found");
    // Lookup is exact: a different case, a trailing space or surrounding braces all miss.
    QTest::newRow("same text") << "GuidanceInterface" << true;
    QTest::newRow("other case") << "guidanceinterface" << false;
    QTest::newRow("trailing space") << "GuidanceInterface " << false;
    QTest::newRow("in braces") << "{GuidanceInterface}" << false;
}

void TestModuleManager::namesAreExact()
{
    QFETCH(QString, lookedUp);
    QFETCH(bool, found);
    QVERIFY(RegisterModule(QStringLiteral("GuidanceInterface"), &CountingModule::factory));
    ModuleInterface *module = nullptr;
    QCOMPARE(g_module_manager->QueryModule(lookedUp, &module) >= 0, found);
    // Released only when the query succeeded and set module.
    if (module)
        module->Release();
}

void TestModuleManager::failingFactoryReportsNegative()
{
    QVERIFY(RegisterModule(QStringLiteral("Broken"), &CountingModule::failingFactory));
    ModuleInterface *module = nullptr;
    QVERIFY(g_module_manager->QueryModule(QStringLiteral("Broken"), &module) < 0);
    QCOMPARE(module, nullptr);
    // A failed factory leaves the name registered but not marked as created.
    QVERIFY(!manager().isCreated(QStringLiteral("Broken")));
}

void TestModuleManager::reRegistrationOfCreatedModuleRefused()
{
    QVERIFY(RegisterModule(QStringLiteral("Counting"), &CountingModule::factory));
    // Before creation the factory may still be replaced.
    QVERIFY(RegisterModule(QStringLiteral("Counting"), &CountingModule::otherFactory));
    ModuleInterface *module = nullptr;
    QCOMPARE(g_module_manager->QueryModule(QStringLiteral("Counting"), &module), 0);
    module->Release();
    // After creation, a different factory is refused, while re-registering the current one,
    // otherFactory, is accepted; nothing new is created.
    QVERIFY(!RegisterModule(QStringLiteral("Counting"), &CountingModule::factory));
    QVERIFY(RegisterModule(QStringLiteral("Counting"), &CountingModule::otherFactory));
    QCOMPARE(CountingModule::created, 1);
}

void TestModuleManager::broadcastReachesCreatedModulesOnly()
{
    QVERIFY(RegisterModule(QStringLiteral("A"), &CountingModule::factory));
    QVERIFY(RegisterModule(QStringLiteral("B"), &CountingModule::otherFactory));
    ModuleInterface *a = nullptr;
    QCOMPARE(g_module_manager->QueryModule(QStringLiteral("A"), &a), 0);
    a->Release();

    QVariant payload(QStringLiteral("GuidancePreview"));
    // Only A was queried, so the broadcast reaches one module and does not create B.
    g_module_manager->BroadcastNotify(QStringLiteral("hello"), &payload);
    QCOMPARE(CountingModule::notifications, QStringList{QStringLiteral("hello=GuidancePreview")});
    QCOMPARE(CountingModule::created, 1);

    g_module_manager->BroadcastNotify(QStringLiteral("empty"), nullptr);
    QCOMPARE(CountingModule::notifications.last(), QStringLiteral("empty="));
}

void TestModuleManager::releaseAllDestroysModules()
{
    QVERIFY(RegisterModule(QStringLiteral("A"), &CountingModule::factory));
    QVERIFY(RegisterModule(QStringLiteral("B"), &CountingModule::otherFactory));
    for (const char *name : {"A", "B"}) {
        ModuleInterface *module = nullptr;
        QCOMPARE(g_module_manager->QueryModule(QLatin1String(name), &module), 0);
        module->Release();
    }
    // releaseAll destroys both created modules but keeps their registrations.
    manager().releaseAll();
    QCOMPARE(CountingModule::destroyed, 2);
    QVERIFY(manager().isRegistered(QStringLiteral("A")));
    QVERIFY(!manager().isCreated(QStringLiteral("A")));
}

QTEST_GUILESS_MAIN(TestModuleManager)
#include "tst_modulemanager.moc"

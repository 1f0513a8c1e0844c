/*
 * Drives GuidanceImplement::Notify through NotifyDispatch's name table. Before each test, init
 * registers two host modules under the names the module looks up. One is a user module whose id
 * and role each test sets; the other is an interaction module that records every notification it
 * receives. Names match only as exact strings; routeOf returns the row's position counted from 1,
 * or 0 when nothing matches. The sign-in tests check which per-user updaters each role starts, and
 * that sign-out or Fini removes them all. cleanup unregisters both modules and calls Fini on any
 * live module.
 */
#include "casedataupdaters.h"
#include "caseupdaters.h"
#include "dataupdatemanager.h"
#include "cases/teachingcasewindowmanager.h"
#include "guidanceimplement.h"
#include "hostmodule.h"
#include "modulemanager.h"
#include "notifydispatch.h"
#include "record/guidancecontext.h"
#include "schoolsettings.h"
#include "testdatalocation.h"
#include "userinterface.h"

#include <QtTest>

namespace {

// The host's user module as this test sets it: who is signed in and in which role.
class TestUserModule : public HostModule<TestUserModule, UserInterface>
{
public:
    // Neither makes IsTeacher and IsStudent both false, so signing in starts no updater.
    enum Role { Teacher, Student, Neither };
    TestUserModule()
        : HostModule(QStringLiteral("UserInterface"))
    {}
    int32_t Notify(const QString &, QVariant *) override { return 0; }
    int32_t CheckCloudAccess() override { return 0; }
    // The id is read from the field on each call, so a test can change users between
    // notifications.
    int GetCurrentUserId() override { return userId; }
    bool IsTeacher() override { return role == Teacher; }
    bool IsStudent() override { return role == Student; }
    UserPersonalInfo GetUserPersonalInfo(int) override { return UserPersonalInfo(); }

    int userId = 0;
    Role role = Neither;
};

// Records what the module tells the interaction module.
class TestInteractiveModule : public HostModule<TestInteractiveModule, ModuleInterface>
{
public:
    TestInteractiveModule()
        : HostModule(QStringLiteral("InteractiveModule"))
    {}
    // The payload is copied when it arrives, so later changes to the caller's variant do not alter
    // the record; a null payload is stored as an invalid QVariant.
    int32_t Notify(const QString &name, QVariant *payload) override
    {
        received.append({name, payload ? *payload : QVariant()});
        return 0;
    }

    QVector<QPair<QString, QVariant>> received;
};

// These are compared exactly against the table, so the routes rows show that a change of letter
// case or added braces breaks the match.
const char kSignIn[] = "5e68244b-a7bd-4b1c-6860-88b2468cb528";
const char kSignOut[] = "05747177-009c-9ebf-1f8a-658c9e389787";

} // namespace

class TestNotifyDispatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tableOrder();
    void routes_data();
    void routes();
    void payloadReaders();
    void withoutUserModule();
    void everyNotificationRefreshesTheUser();
    void signInAndOut_data();
    void signInAndOut();
    void moduleToFront_data();
    void moduleToFront();
    void finiFreesUpdaters();

private:
    GuidanceImplement *module();

    TestDataLocation m_data;
    QTemporaryDir m_school;
};

void TestNotifyDispatch::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_school.isValid());
    // The updaters read the school store; an empty one is enough here.
    SchoolSettings::setSchoolDir(m_school.path());
}

void TestNotifyDispatch::init()
{
    // Registering before each test undoes the unregistering done in cleanup, withoutUserModule and
    // moduleToFront.
    RegisterModule(QStringLiteral("UserInterface"), &TestUserModule::factory);
    RegisterModule(QStringLiteral("InteractiveModule"), &TestInteractiveModule::factory);
    // The fields are reset so that no test sees the previous test's user, role or received
    // messages.
    TestUserModule::instance()->userId = 0;
    TestUserModule::instance()->role = TestUserModule::Neither;
    TestInteractiveModule::instance()->received.clear();
}

void TestNotifyDispatch::cleanup()
{
    ModuleManager::instance().unregisterModule(QStringLiteral("UserInterface"));
    ModuleManager::instance().unregisterModule(QStringLiteral("InteractiveModule"));
    // Only Fini is called and no reference is released, so module() keeps returning the same
    // GuidanceImplement across tests.
    if (GuidanceImplement *object = GuidanceImplement::instance())
        object->Fini();
}

GuidanceImplement *TestNotifyDispatch::module()
{
    ModuleInterface *object = nullptr;
    // The factory status is not checked here; repeated calls return the one live object.
    GuidanceImplement::factory(&object);
    return dynamic_cast<GuidanceImplement *>(object);
}

void TestNotifyDispatch::tableOrder()
{
    // The names exactly as the host sends them, in the order they are compared.
    const QStringList expected{"05747177-009c-9ebf-1f8a-658c9e389787",
                               "c4a9b251-5030-aab6-4510-c88bbc691201",
                               "5e68244b-a7bd-4b1c-6860-88b2468cb528",
                               "ec5ee1e5-5cac-1028-50ff-6e1fb0b44649",
                               "ff479e6a-ee0c-5065-57d0-c994e0e2e7c4",
                               "b15dba84-db4c-3d08-2293-631077b674fc",
                               "global_notify_minimize_all_window",
                               "global_notify_restore_window_stack",
                               "49408c8c-70d9-1869-7e3f-9d0d87814aab",
                               "f3c5733d-2076-26d8-a8e4-8c98e40f0143",
                               "e6236f2b-4c75-d1b4-bde5-f89d3ad03e21",
                               "81D9E4B5-7041-4CDF-8E55-F580D9C370AA",
                               "{940a2f7e-1370-491e-bbaf-74c2b9520923}"};
    // names() lists the rows in the order they are compared, and routeOf returns a row's 1-based
    // position.
    QCOMPARE(NotifyDispatch::names(), expected);
    // Each name reaches its own row: no earlier row takes it.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(int(NotifyDispatch::routeOf(expected.at(i))), i + 1);
}

void TestNotifyDispatch::routes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("route");
    QTest::newRow("sign-in") << kSignIn << int(NotifyDispatch::SignIn);
    QTest::newRow("second sign-out")
        << "c4a9b251-5030-aab6-4510-c88bbc691201" << int(NotifyDispatch::SignOutAgain);
    // Upper case, added braces, lower case of an upper-case entry, removed braces, a trailing
    // space and an empty name each give 0.
    QTest::newRow("sign-in in capitals") << QString(kSignIn).toUpper() << 0;
    QTest::newRow("sign-in in braces") << "{" + QString(kSignIn) + "}" << 0;
    QTest::newRow("reader closed in small letters") << "81d9e4b5-7041-4cdf-8e55-f580d9c370aa" << 0;
    QTest::newRow("create without its braces") << "940a2f7e-1370-491e-bbaf-74c2b9520923" << 0;
    QTest::newRow("trailing space") << "global_notify_minimize_all_window " << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestNotifyDispatch::routes()
{
    QFETCH(QString, name);
    QFETCH(int, route);
    QCOMPARE(int(NotifyDispatch::routeOf(name)), route);
}

void TestNotifyDispatch::payloadReaders()
{
    QVariant text(QStringLiteral("GuidanceInterface"));
    QVariant number(2001);
    QVariant map(QVariantMap{{"book_id", QUuid::createUuid().toString()}, {"book_page", 3}});
    QCOMPARE(NotifyDispatch::payloadString(&text), QStringLiteral("GuidanceInterface"));
    // Each reader returns its type's empty value for null or for another type: a number gives an
    // empty string, a map gives 0 and a string gives an empty map.
    QCOMPARE(NotifyDispatch::payloadString(&number), QString());
    QCOMPARE(NotifyDispatch::payloadString(nullptr), QString());
    QCOMPARE(NotifyDispatch::payloadInt(&number), 2001);
    QCOMPARE(NotifyDispatch::payloadInt(&map), 0);
    QCOMPARE(NotifyDispatch::payloadInt(nullptr), 0);
    QCOMPARE(NotifyDispatch::payloadMap(&map).value("book_page").toInt(), 3);
    QVERIFY(NotifyDispatch::payloadMap(&text).isEmpty());
    QVERIFY(NotifyDispatch::payloadMap(nullptr).isEmpty());
}

void TestNotifyDispatch::withoutUserModule()
{
    // With no user module, Notify returns -1 for any name, leaves the stored userId alone and
    // starts no updaters for user 0.
    ModuleManager::instance().unregisterModule(QStringLiteral("UserInterface"));
    GuidanceContext::instance().userId = 77;
    QCOMPARE(module()->Notify(kSignIn, nullptr), -1);
    QCOMPARE(module()->Notify("anything", nullptr), -1);
    QCOMPARE(GuidanceContext::instance().userId, 77);
    QVERIFY(DataUpdateManager::Instance(0)->items().isEmpty());
}

void TestNotifyDispatch::everyNotificationRefreshesTheUser()
{
    TestUserModule::instance()->userId = 1234;
    // The user id is reread on every Notify, even for a name outside the table.
    QCOMPARE(module()->Notify("not a notification of this module", nullptr), 0);
    QCOMPARE(GuidanceContext::instance().userId, 1234);
    TestUserModule::instance()->userId = 4321;
    QVariant wrongType(5);
    // A known name whose payload has the wrong type still returns 0 and still refreshes the user.
    QCOMPARE(module()->Notify("global_notify_restore_window_stack", &wrongType), 0);
    QCOMPARE(GuidanceContext::instance().userId, 4321);
}

void TestNotifyDispatch::signInAndOut_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("userId");
    QTest::addColumn<QStringList>("updaters");
    // A teacher starts two updaters in this order, a student starts one and neither role starts
    // none.
    QTest::newRow("teacher") << int(TestUserModule::Teacher) << 1001
                             << QStringList{"UserGuidanceUpdater", "UserSendGuidanceUpdater"};
    QTest::newRow("student") << int(TestUserModule::Student) << 2001
                             << QStringList{"UserReceiveGuidanceUpdater"};
    QTest::newRow("neither") << int(TestUserModule::Neither) << 3001 << QStringList{};
}

void TestNotifyDispatch::signInAndOut()
{
    QFETCH(int, role);
    QFETCH(int, userId);
    QFETCH(QStringList, updaters);
    TestUserModule::instance()->role = TestUserModule::Role(role);
    TestUserModule::instance()->userId = userId;
    GuidanceImplement *object = module();
    QCOMPARE(object->Notify(kSignIn, nullptr), 0);

    // The manager is kept per user id; the updaters' class names, taken in the manager's order,
    // must equal the row's list.
    DataUpdateManager *manager = DataUpdateManager::Instance(userId);
    QStringList running;
    for (DataUpdateItem *item : manager->items())
        running.append(QString::fromLatin1(item->metaObject()->className()));
    QCOMPARE(running, updaters);
    QCOMPARE(UserGuidanceUpdater::HasInstance(userId), role == TestUserModule::Teacher);
    QCOMPARE(UserReceiveGuidanceUpdater::HasInstance(userId), role == TestUserModule::Student);

    // Per-case updaters made meanwhile go at sign-out too.
    UserSendGuidanceDataUpdater::UpdaterInstance(userId);
    UserReceiveGuidanceDataUpdater::UpdaterInstance(userId);
    // Sign-out empties the manager and removes every per-user updater, including the per-case ones
    // made after sign-in.
    QCOMPARE(object->Notify(kSignOut, nullptr), 0);
    QVERIFY(manager->items().isEmpty());
    QVERIFY(!UserGuidanceUpdater::HasInstance(userId));
    QVERIFY(!UserSendGuidanceUpdater::HasInstance(userId));
    QVERIFY(!UserSendGuidanceDataUpdater::HasInstance(userId));
    QVERIFY(!UserReceiveGuidanceUpdater::HasInstance(userId));
    QVERIFY(!UserReceiveGuidanceDataUpdater::HasInstance(userId));
}

void TestNotifyDispatch::moduleToFront_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<bool>("told");
    const QString first = "ff479e6a-ee0c-5065-57d0-c994e0e2e7c4";
    const QString second = "b15dba84-db4c-3d08-2293-631077b674fc";
    // Only the exact string GuidanceInterface, under either name, brings this module forward;
    // another module, other letter case or a number does not.
    QTest::newRow("this module") << first << QVariant("GuidanceInterface") << true;
    QTest::newRow("this module, second name") << second << QVariant("GuidanceInterface") << true;
    QTest::newRow("another module") << first << QVariant("BookInterface") << false;
    QTest::newRow("different letter case") << first << QVariant("guidanceinterface") << false;
    QTest::newRow("not a string") << second << QVariant(42) << false;
}

void TestNotifyDispatch::moduleToFront()
{
    QFETCH(QString, name);
    QFETCH(QVariant, payload);
    QFETCH(bool, told);
    // The user id chooses which user's TeachingCaseWindowManager instance the checks below read.
    TestUserModule::instance()->userId = 1001;
    QCOMPARE(module()->Notify(name, &payload), 0);
    // Brought to the front, the module shows the user's windows (the home first); another
    // module in front puts them away.
    TeachingCaseWindowManager *windows = TeachingCaseWindowManager::Instance(1001);
    QCOMPARE(windows->activeWindow() != nullptr, told);
    QCOMPARE(windows->isShown(), told);
    // received refers to the module's live vector, which init cleared before the test.
    const auto &received = TestInteractiveModule::instance()->received;
    QCOMPARE(received.size(), told ? 1 : 0);
    if (told) {
        // Coming to the front sends one save-active-window notice naming this module to the
        // interaction module.
        QCOMPARE(received.first().first,
                 QStringLiteral("global_notify_save_current_active_window"));
        QCOMPARE(received.first().second.toString(), QStringLiteral("GuidanceInterface"));
    }
    // Without the interaction module nothing is sent, and nothing fails.
    ModuleManager::instance().unregisterModule(QStringLiteral("InteractiveModule"));
    // Without the interaction module, Notify still returns 0.
    QCOMPARE(module()->Notify(name, &payload), 0);
    // Removing the window managers lets the next row start with no windows shown.
    TeachingCaseWindowManager::RemoveAllInstances();
}

void TestNotifyDispatch::finiFreesUpdaters()
{
    TestUserModule::instance()->role = TestUserModule::Teacher;
    TestUserModule::instance()->userId = 1002;
    GuidanceImplement *object = module();
    QCOMPARE(object->Notify(kSignIn, nullptr), 0);
    QVERIFY(UserSendGuidanceUpdater::HasInstance(1002));
    // Fini, like sign-out, removes the teacher's updaters and empties that user's manager.
    QCOMPARE(object->Fini(), 0);
    QVERIFY(!UserGuidanceUpdater::HasInstance(1002));
    QVERIFY(!UserSendGuidanceUpdater::HasInstance(1002));
    QVERIFY(DataUpdateManager::Instance(1002)->items().isEmpty());
}

QTEST_MAIN(TestNotifyDispatch)
#include "tst_notifydispatch.moc"

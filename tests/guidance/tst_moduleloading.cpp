#include "modulemanager.h"
#include "testdatalocation.h"

#include <QtTest>

// Loads the module library the way the classroom host does: by path, at run time, and reaches
// the module only through the module host.
class TestModuleLoading : public QObject
{
    Q_OBJECT

private slots:
    void missingLibraryReportsReason();
    void libraryRegistersAndRunsModule();

private:
    TestDataLocation m_data;
};

void TestModuleLoading::missingLibraryReportsReason()
{
    QString error;
    QVERIFY(!loadModuleLibrary(QCoreApplication::applicationDirPath() + "/libnothing.so", &error));
    QVERIFY(!error.isEmpty());
}

void TestModuleLoading::libraryRegistersAndRunsModule()
{
    QVERIFY(!g_module_manager->isRegistered("GuidanceInterface"));
    QString error;
    QVERIFY2(loadModuleLibrary(QCoreApplication::applicationDirPath() + "/libguidance.so", &error),
             qPrintable(error));
    QVERIFY(g_module_manager->isRegistered("GuidanceInterface"));
    QVERIFY(!g_module_manager->isCreated("GuidanceInterface"));

    ModuleInterface *module = nullptr;
    QCOMPARE(g_module_manager->QueryModule("GuidanceInterface", &module), 0);
    QVERIFY(module);
    QCOMPARE(module->id(), QStringLiteral("GuidanceInterface"));
    QCOMPARE(module->Init(), 0);
    // Without a user module every notification is refused.
    QCOMPARE(module->Notify("5e68244b-a7bd-4b1c-6860-88b2468cb528", nullptr), -1);
    QCOMPARE(module->Fini(), 0);
    QCOMPARE(module->Release(), 1L);

    // Init wrote the module's first log line into this process's own log file.
    const QDir logs(TestDataLocation::dataLocation() + "/log/guidance");
    const QStringList files = logs.entryList({"guidance{*}.log"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile log(logs.filePath(files.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(
        QRegularExpression("^<\\d{8} [\\d:.]{12}> GuidanceImplement::Init, module initialised\\n")
            .match(QString::fromUtf8(log.readAll()))
            .hasMatch());
    g_module_manager->releaseAll();
}

QTEST_MAIN(TestModuleLoading)
#include "tst_moduleloading.moc"

#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class ModuleInterface;

struct HostOptions
{
    int userId = 0;     // 0: ask at sign-in
    QString modulePath; // the module library; default beside the executable
    QString dataDir;    // writable data location for this run
    QString schoolDir;  // the school: its folder or its server address, shared by its hosts
};

// The classroom host: loads the guided-learning module, signs a user in, and offers the global
// toolbar from which the module is brought to the front.
class ClassroomHost : public QObject
{
    Q_OBJECT
public:
    explicit ClassroomHost(const HostOptions &options, QObject *parent = nullptr);
    ~ClassroomHost() override;

    // Loads and initialises the module; false with a reason when it cannot.
    bool start(QString *errorMessage);
    // Signs a user in (asks when userId is 0); false when the user cancels or is unknown.
    bool signIn(int userId);
    void signOut();
    void shutdown();

    static QString defaultModulePath();

private:
    void notifyModules(const QString &name, const QVariant &payload = QVariant());
    void bringModuleToFront(const QString &moduleName);

    HostOptions m_options;
    ModuleInterface *m_module = nullptr;
};

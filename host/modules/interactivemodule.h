#pragma once

#include "hostmodule.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QHBoxLayout;

// The host's global toolbar: a small always-on-top strip with one button per module. It also
// keeps the stack of modules whose windows were put away, so the host can bring them back.
class GlobalToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalToolbar(QWidget *parent = nullptr);
    void addModuleButton(const QString &moduleName, const QString &text);
    // A button that starts something in a module: clicking it sends `notification` to it.
    void
    addCommandButton(const QString &moduleName, const QString &notification, const QString &text);
    void setCommandVisible(const QString &notification, bool visible);
    void setUserText(const QString &text);

signals:
    void moduleButtonClicked(const QString &moduleName);
    void commandClicked(const QString &moduleName, const QString &notification);
    void signOutClicked();

private:
    QHBoxLayout *m_buttons;
    QLabel *m_user;
};

class InteractiveModule : public QObject, public HostModule<InteractiveModule, ModuleInterface>
{
    Q_OBJECT
public:
    int32_t Notify(const QString &name, QVariant *payload) override;

    GlobalToolbar *toolbar();
    QStringList windowStack() const { return m_windowStack; }
    // Whether the toolbar should be on screen (modules hide it while a full-screen window is up).
    bool toolbarWanted() const { return m_toolbarWanted; }
    void setToolbarWanted(bool wanted);

signals:
    void notified(const QString &name);

private:
    friend class HostModule<InteractiveModule, ModuleInterface>;
    InteractiveModule();

    QPointer<GlobalToolbar> m_toolbar;
    QStringList m_windowStack;
    bool m_toolbarWanted = true;
};

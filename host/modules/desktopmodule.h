#pragma once

#include "hostmodule.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;

// The classroom desktop behind every window: the school's background with the signed-in user.
// Full-screen windows of a module hide it and show it again when they close.
class DesktopWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopWindow(QWidget *parent = nullptr);
    void setUserText(const QString &text);

private:
    QLabel *m_user;
};

class DesktopModule : public QObject, public HostModule<DesktopModule, ModuleInterface>
{
    Q_OBJECT
public:
    int32_t Notify(const QString &name, QVariant *payload) override;

    DesktopWindow *desktop();
    bool desktopVisible() const { return m_visible; }

signals:
    void visibilityChanged(bool visible);

private:
    friend class HostModule<DesktopModule, ModuleInterface>;
    DesktopModule();

    QPointer<DesktopWindow> m_desktop;
    bool m_visible = true;
};

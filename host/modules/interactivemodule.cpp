/*
 * Builds the floating global toolbar and tracks, from broadcast notifications, whether it should
 * be shown and which modules' windows are stacked in front. Buttons only report clicks, as signals
 * that carry module or notification names, and the host acts on them. The toolbar is created
 * lazily and may not exist when a show or hide notification arrives. The wanted flag is kept
 * either way and can be read back through toolbarWanted.
 */
#include "interactivemodule.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

GlobalToolbar::GlobalToolbar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("globalToolbar"));
    setWindowTitle(QStringLiteral("课堂工具栏"));
    setStyleSheet(QStringLiteral(
        "#globalToolbar { background: #1f2d3d; border-radius: 8px; }"
        "QPushButton { color: white; background: #2f80ed; border: none; border-radius: 6px;"
        " padding: 8px 16px; font-size: 15px; }"
        "QPushButton:hover { background: #4a93f0; }"
        "QPushButton#signOut { background: #56657a; }"
        "QLabel { color: #dfe6ee; font-size: 14px; padding: 0 8px; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    m_user = new QLabel(this);
    layout->addWidget(m_user);
    m_buttons = new QHBoxLayout;
    layout->addLayout(m_buttons);
    auto *signOut = new QPushButton(QStringLiteral("退出登录"), this);
    signOut->setObjectName(QStringLiteral("signOut"));
    connect(signOut, &QPushButton::clicked, this, &GlobalToolbar::signOutClicked);
    layout->addWidget(signOut);
}

void GlobalToolbar::addModuleButton(const QString &moduleName, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(moduleName);
    connect(button, &QPushButton::clicked, this, [this, moduleName] {
        emit moduleButtonClicked(moduleName);
    });
    m_buttons->addWidget(button);
    // adjustSize after each change lets the frameless strip grow or shrink to fit its buttons.
    adjustSize();
}

void GlobalToolbar::addCommandButton(const QString &moduleName,
                                     const QString &notification,
                                     const QString &text)
{
    auto *button = new QPushButton(text, this);
    // The notification doubles as the object name that setCommandVisible looks the button up by.
    // If two buttons share a notification, findChild finds only one of them.
    button->setObjectName(notification);
    connect(button, &QPushButton::clicked, this, [this, moduleName, notification] {
        emit commandClicked(moduleName, notification);
    });
    m_buttons->addWidget(button);
    adjustSize();
}

void GlobalToolbar::setCommandVisible(const QString &notification, bool visible)
{
    // An unknown notification changes nothing but still resizes the toolbar.
    if (auto *button = findChild<QPushButton *>(notification))
        button->setVisible(visible);
    adjustSize();
}

void GlobalToolbar::setUserText(const QString &text)
{
    m_user->setText(text);
    adjustSize();
}

InteractiveModule::InteractiveModule()
    : HostModule(QStringLiteral("InteractiveModule"))
{}

GlobalToolbar *InteractiveModule::toolbar()
{
    if (!m_toolbar)
        m_toolbar = new GlobalToolbar;
    return m_toolbar;
}

void InteractiveModule::setToolbarWanted(bool wanted)
{
    m_toolbarWanted = wanted;
    if (!m_toolbar)
        return;
    if (wanted) {
        m_toolbar->show();
        // Raising after show puts the toolbar above windows that were shown since it was last
        // raised.
        m_toolbar->raise();
    } else {
        m_toolbar->hide();
    }
}

int32_t InteractiveModule::Notify(const QString &name, QVariant *payload)
{
    if (name == QLatin1String("interactive_command_hide_global_toolbar")) {
        setToolbarWanted(false);
    } else if (name == QLatin1String("interactive_command_show_global_toolbar")) {
        setToolbarWanted(true);
    } else if (name == QLatin1String("global_notify_save_current_active_window")) {
        // The named module is now in front: it goes on top of the stack, once.
        const QString module = payload ? payload->toString() : QString();
        if (!module.isEmpty()) {
            // Removing before appending keeps each module in the stack once: with [A,B,C], B
            // coming forward gives [A,C,B].
            m_windowStack.removeAll(module);
            m_windowStack.append(module);
        }
    } else if (name == QLatin1String("global_notify_close_module_main_window")) {
        // Closing pops the top entry no matter which module sent the notification; the payload is
        // ignored.
        if (!m_windowStack.isEmpty())
            m_windowStack.removeLast();
    }
    // Every notification is emitted again, including those not handled above.
    emit notified(name);
    return 0;
}

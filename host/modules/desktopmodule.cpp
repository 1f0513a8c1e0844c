#include "desktopmodule.h"

#include <QLabel>
#include <QVBoxLayout>

DesktopWindow::DesktopWindow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("classroomDesktop"));
    setWindowTitle(QStringLiteral("智慧课堂"));
    // The classroom screen is the background: shown again when a full-screen window (the player,
    // the recording window) goes, it must not cover the windows that were open beneath that one.
    setWindowFlag(Qt::WindowStaysOnBottomHint);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#classroomDesktop { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                       " stop:0 #e8f1fb, stop:1 #c9dcf2); }"
                       "QLabel#title { color: #1f2d3d; font-size: 40px; font-weight: bold; }"
                       "QLabel#user { color: #3b4b5e; font-size: 18px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("智慧课堂"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_user);
    layout->addStretch();
    resize(1280, 800);
}

void DesktopWindow::setUserText(const QString &text)
{
    m_user->setText(text);
}

DesktopModule::DesktopModule()
    : HostModule(QStringLiteral("DesktopInterface"))
{}

DesktopWindow *DesktopModule::desktop()
{
    if (!m_desktop)
        m_desktop = new DesktopWindow;
    return m_desktop;
}

int32_t DesktopModule::Notify(const QString &name, QVariant *payload)
{
    if (name != QLatin1String("48966DCB-0F45-4438-96EE-6C760F528E06") || !payload)
        return 0;
    const bool visible = payload->toBool();
    if (visible == m_visible)
        return 0;
    m_visible = visible;
    if (m_desktop) {
        m_desktop->setVisible(visible);
        // Mapped again, a window goes on top; the classroom screen goes back beneath.
        if (visible)
            m_desktop->lower();
    }
    emit visibilityChanged(visible);
    return 0;
}

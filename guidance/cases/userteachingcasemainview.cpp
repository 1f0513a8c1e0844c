/*
 * Builds a frameless dialog that fills the screen's available area, with a QML title bar above two
 * equal side-by-side panels, each wrapping a short recent list of cases for one user. The role
 * given at construction fixes which list kind and caption each panel gets. Both lists are
 * refreshed each time the dialog is shown, and by the slots below according to role. Each panel's
 * "show more" click and the title bar's close click are re-emitted as this dialog's own signals,
 * for whoever owns the dialog to act on.
 */
#include "cases/userteachingcasemainview.h"

#include "cases/userrecentteachingcase.h"
#include "recentresourceframe.h"
#include "teachingcaserecords.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QVBoxLayout>

UserTeachingCaseMainView::UserTeachingCaseMainView(int role, int userId, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_role(role)
    , m_userId(userId)
    , m_titleBar(new QQuickWidget(this))
    , m_toDoPanel(new RecentResourceFrame(this))
    , m_donePanel(new RecentResourceFrame(this))
{
    setObjectName(QStringLiteral("mainwindow"));
    setWindowTitle(QStringLiteral("导学案"));
    setStyleSheet(QStringLiteral("#mainwindow { background-color:#FBFDFC; }"));
    // Without a primary screen the dialog keeps its default geometry.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    m_titleBar->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_titleBar->setSource(QUrl(QStringLiteral("qrc:/QML/QML/WindowTitleBar.qml")));
    m_titleBar->setFixedHeight(56);
    // rootObject() is null when the QML source did not load; the title is then never set and the
    // close click is never connected.
    if (QQuickItem *bar = m_titleBar->rootObject()) {
        bar->setProperty("title", windowTitle());
        // This is a string-based connect, so a mismatch with the QML signal name shows up only at
        // run time, as a warning, with no compile error.
        connect(bar, SIGNAL(closeClick()), this, SLOT(OnWindowClose()));
    }

    // Any role other than Teacher, not only Student, gets the student list kinds and captions.
    const bool teacher = role == Teacher;
    const int toDoKind =
        teacher ? TeachingCaseListKind::TeacherUnpublished : TeachingCaseListKind::StudentUnviewed;
    const int doneKind =
        teacher ? TeachingCaseListKind::TeacherSent : TeachingCaseListKind::StudentViewed;
    m_toDo = new UserRecentTeachingCase(m_toDoPanel, toDoKind, userId, kRecentRows);
    m_done = new UserRecentTeachingCase(m_donePanel, doneKind, userId, kRecentRows);
    m_toDoPanel->Init(teacher ? QStringLiteral("未发布") : QStringLiteral("未查看"), m_toDo);
    m_donePanel->Init(teacher ? QStringLiteral("已发布") : QStringLiteral("已查看"), m_done);
    m_toDoPanel->setObjectName(QStringLiteral("toDoPanel"));
    m_donePanel->setObjectName(QStringLiteral("donePanel"));
    connect(m_toDoPanel, &RecentResourceFrame::showMoreClick, this,
            &UserTeachingCaseMainView::OnShowMoretoDo);
    connect(m_donePanel, &RecentResourceFrame::showMoreClick, this,
            &UserTeachingCaseMainView::OnShowMoreDone);

    auto *panels = new QHBoxLayout;
    panels->setContentsMargins(32, 24, 32, 32);
    panels->setSpacing(24);
    // Equal stretch factors give the two panels the same width.
    panels->addWidget(m_toDoPanel, 1);
    panels->addWidget(m_donePanel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    // The stretch lets the panels take all the height left under the 56-pixel title bar.
    layout->addLayout(panels, 1);
}

void UserTeachingCaseMainView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // What changed at school while the home was hidden.
    m_toDo->update();
    m_done->update();
}

void UserTeachingCaseMainView::OnWindowClose()
{
    emit myWindowClose();
}

void UserTeachingCaseMainView::OnShowMoretoDo()
{
    emit showMoreToDo();
}

void UserTeachingCaseMainView::OnShowMoreDone()
{
    emit showMoreDone();
}

void UserTeachingCaseMainView::OnGuidancePublished()
{
    // A student's dialog ignores this slot; a teacher's refreshes only the done list.
    if (m_role == Teacher)
        m_done->update();
}

void UserTeachingCaseMainView::OnGuidanceOnCloudCreated()
{
    // Only a teacher's to-do list is refreshed.
    if (m_role == Teacher)
        m_toDo->update();
}

void UserTeachingCaseMainView::OnGuidanceSubmit()
{
    // A student's submission can change both lists, so both are refreshed. A teacher's dialog does
    // nothing here.
    if (m_role == Student) {
        m_toDo->update();
        m_done->update();
    }
}

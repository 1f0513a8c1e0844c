/*
 * Home panel frame: a header row with a bold title, a stretch and a link-styled button whose
 * clicks are re-emitted as showMoreClick, above one content view that Init swaps in.
 */
#include "recentresourceframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RecentResourceFrame::RecentResourceFrame(QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(this))
    , m_more(new QPushButton(QStringLiteral("查看更多"), this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("recentResourceFrame"));
    setStyleSheet(QStringLiteral(
        "RecentResourceFrame { background: #ffffff; border: 1px solid #E6E9EE; border-radius: 8px; }"
        "QPushButton { border: none; color: #1E88E5; font-size: 14px; padding: 4px 8px; }"
        "QPushButton:hover { text-decoration: underline; }"));
    m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #2B3038;"));
    m_more->setObjectName(QStringLiteral("showMore"));
    m_more->setCursor(Qt::PointingHandCursor);
    auto *head = new QHBoxLayout;
    head->addWidget(m_title);
    head->addStretch();
    head->addWidget(m_more);
    m_layout->setContentsMargins(16, 12, 16, 12);
    m_layout->addLayout(head);
    connect(m_more, &QPushButton::clicked, this, &RecentResourceFrame::showMoreClick);
}

void RecentResourceFrame::Init(const QString &title, QWidget *view)
{
    m_title->setText(title);
    // The title changes even when the view does not; passing the same view again leaves the layout
    // alone.
    if (m_view == view)
        return;
    if (m_view)
        m_layout->removeWidget(m_view);
    m_view = view;
    if (view)
        m_layout->addWidget(view, 1);
}

QString RecentResourceFrame::title() const
{
    return m_title->text();
}

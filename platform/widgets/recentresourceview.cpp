/*
 * Shows a capped list of recent resources as one-line rows painted by a delegate over a
 * QStandardItemModel, with a placeholder label in place of the list while there are no rows. Rows
 * are appended up to the cap, each carrying its data in custom roles; state and ink updates find a
 * row by its guid text and change those roles, which repaints it. A click or activation of a row
 * emits itemOpen with its guid and name.
 */
#include "recentresourceview.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Item data roles above Qt::UserRole, read by this view's own model and delegate.
enum Role {
    NodeIdRole = Qt::UserRole + 1,
    DateRole,
    GuidRole,
    StateRole,
    ProgressRole,
    InkRole,
    KindRole,
};

// Example: Downloading with progress 130 gives "下载中 100%", as progress is clamped to 0..100;
// NotDownloaded and unknown states give an empty string, so nothing is drawn.
QString stateText(int state, int progress)
{
    switch (state) {
    case RecentResourceView::Downloading:
        return QStringLiteral("下载中 %1%").arg(qBound(0, progress, 100));
    case RecentResourceView::Downloaded:
        return QStringLiteral("已下载");
    case RecentResourceView::DownloadFailed:
        return QStringLiteral("下载失败");
    default:
        return QString();
    }
}

// Icon, name and date on one line; the state under the date. Drawn, not a widget per row.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row is 44 px high and as wide as the view makes it.
        return QSize(option.rect.width(), 44);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        // Selected rows are tinted blue and hovered ones grey; hover is reported because the view
        // turns on mouse tracking.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            painter->fillRect(r, QColor(option.state & QStyle::State_Selected ? "#E3F0FC" : "#F4F7FB"));
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        QRect text = r.adjusted(8, 0, -8, 0);
        // A 24 px icon is centred vertically and the text starts 34 px after it; without an icon
        // the text starts at the left padding.
        if (!icon.isNull()) {
            icon.paint(painter, QRect(text.left(), r.center().y() - 12, 24, 24));
            text.setLeft(text.left() + 34);
        }
        QFont font = option.font;
        font.setPixelSize(15);
        painter->setFont(font);
        painter->setPen(QColor("#2B3038"));
        const QString date = index.data(DateRole).toString();
        QFont small = font;
        small.setPixelSize(13);
        const int dateWidth = QFontMetrics(small).horizontalAdvance(date) + 12;
        // The name leaves room for the date plus 12 px and for an 80 px state column; a date 70 px
        // wide takes 162 px off the name, which is then elided with an ellipsis to fit.
        const QRect nameRect = text.adjusted(0, 0, -dateWidth - 80, 0);
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight,
                                                        nameRect.width()));
        painter->setFont(small);
        painter->setPen(QColor("#7A8290"));
        // The date ends 80 px from the right; the state text is right-aligned in the whole row, so
        // it sits in those last 80 px.
        painter->drawText(text.adjusted(0, 0, -80, 0), Qt::AlignVCenter | Qt::AlignRight, date);
        const int state = index.data(StateRole).toInt();
        painter->setPen(QColor(state == RecentResourceView::DownloadFailed ? "#F04134" : "#1E88E5"));
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignRight,
                          stateText(state, index.data(ProgressRole).toInt()));
        painter->restore();
    }
};

} // namespace

RecentResourceView::RecentResourceView(QWidget *parent, int listKind, int userId, int maxRows)
    : QWidget(parent)
    , m_listKind(listKind)
    , m_userId(userId)
    , m_maxRows(qMax(1, maxRows))
    , m_list(new QListView(this))
    , m_model(new QStandardItemModel(this))
    , m_empty(new QLabel(QStringLiteral("暂无内容"), this))
{
    m_list->setObjectName(QStringLiteral("recentList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #9AA1AC; font-size: 14px;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addWidget(m_empty);
    // The list stays hidden until the first row arrives, and the placeholder shows meanwhile.
    m_list->hide();
    auto open = [this](const QModelIndex &index) {
        if (index.isValid())
            emit itemOpen(index.data(GuidRole).toString(), index.data().toString());
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
}

int RecentResourceView::rowCount() const
{
    return m_model->rowCount();
}

bool RecentResourceView::addResourceViewNode(int nodeId, const QString &name, const QString &icon,
                                             const QString &date, const QString &guid, int state,
                                             int progress, int inkState, int resourceKind,
                                             const QString &tip)
{
    // Once the cap is reached the row is refused before any item is created.
    if (m_model->rowCount() >= m_maxRows)
        return false;
    auto *item = new QStandardItem(name);
    if (!icon.isEmpty())
        item->setIcon(QIcon(icon.startsWith(QLatin1String("qrc:")) ? icon.mid(3) : icon));
    item->setData(nodeId, NodeIdRole);
    item->setData(date, DateRole);
    item->setData(guid, GuidRole);
    item->setData(state, StateRole);
    item->setData(progress, ProgressRole);
    item->setData(inkState, InkRole);
    item->setData(resourceKind, KindRole);
    // Without a tip, the name is the tool tip.
    item->setToolTip(tip.isEmpty() ? name : tip);
    m_model->appendRow(item);
    m_list->show();
    m_empty->hide();
    return true;
}

void RecentResourceView::clearResource()
{
    // Removes every row and returns the view to the placeholder.
    m_model->clear();
    m_list->hide();
    m_empty->show();
}

QStandardItem *RecentResourceView::find(const QString &guid) const
{
    // An exact string match wins; otherwise both texts are parsed as UUIDs, so braced and unbraced
    // forms of one guid match. A search text that is no UUID parses to null and matches only
    // exactly, so two unparsable texts never match through their null values. The first match in
    // row order is returned, null if none.
    const QUuid wanted(guid);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        const QString mine = item->data(GuidRole).toString();
        if (mine == guid || (!wanted.isNull() && QUuid(mine) == wanted))
            return item;
    }
    return nullptr;
}

void RecentResourceView::updateResourceState(const QString &guid, int state, int progress)
{
    // An unknown guid changes nothing.
    if (QStandardItem *item = find(guid)) {
        item->setData(state, StateRole);
        item->setData(progress, ProgressRole);
    }
}

void RecentResourceView::updateResourceInkState(const QString &guid, int inkState)
{
    if (QStandardItem *item = find(guid))
        item->setData(inkState, InkRole);
}

QString RecentResourceView::rowText(int row) const
{
    // A row out of range yields an empty string.
    const QStandardItem *item = m_model->item(row);
    if (!item)
        return QString();
    return item->text() + QLatin1Char('|') + item->data(DateRole).toString() + QLatin1Char('|')
           + stateText(item->data(StateRole).toInt(), item->data(ProgressRole).toInt());
}

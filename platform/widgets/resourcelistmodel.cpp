/*
 * Table model over ResourceDataItem records, one per row, with five display columns and Chinese
 * headers. m_rows holds the records in display order and m_index maps each row id to its position;
 * every method that inserts or removes rows rewrites the index from the first moved position, so
 * indexOf, and the rename and state setters built on it, find a row by id without a scan. Name
 * edits are not applied but reported through renameRequested, and the owner applies the confirmed
 * name with rename.
 */
#include "resourcelistmodel.h"

#include <QColor>
#include <QIcon>
#include <QLocale>

namespace {

// Unknown states give an empty cell; progress is shown as given, without clamping.
QString stateText(qint32 state, qint32 progress)
{
    switch (state) {
    case ResourceNotAvailable:
        return QStringLiteral("未下载");
    case ResourceInProgress:
        return QStringLiteral("下载中 %1%").arg(progress);
    case ResourceAvailable:
        return QStringLiteral("已下载");
    case ResourceFailed:
        return QStringLiteral("失败");
    default:
        return QString();
    }
}

} // namespace

int ResourceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ResourceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResourceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ResourceDataItem &row = m_rows.at(index.row());
    // RowIdRole answers for any column, before the column switch.
    if (role == RowIdRole)
        return row.id;
    // A row whose resource is not here yet reads lighter until it is.
    if (role == Qt::ForegroundRole && row.state == ResourceNotAvailable)
        return QColor(0x80, 0x86, 0x90);
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return row.name;
        if (role == Qt::DecorationRole && !row.icon.isEmpty())
            return QIcon(row.icon.startsWith(QLatin1String("qrc:")) ? row.icon.mid(3) : row.icon);
        break;
    case Text1Column:
        if (role == Qt::DisplayRole)
            return row.text1;
        break;
    case Text2Column:
        if (role == Qt::DisplayRole)
            return row.text2;
        break;
    case DateColumn:
        if (role == Qt::DisplayRole)
            return row.date.isValid() ? row.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                      : QString();
        break;
    case StateColumn:
        if (role == Qt::DisplayRole) {
            // A running per-case refresh says so over the resource's own state.
            if (row.inkState == ResourceInProgress || row.inkState == ResourceFailed)
                return row.inkState == ResourceFailed
                           ? QStringLiteral("获取失败")
                           : QStringLiteral("获取中 %1%").arg(row.inkProgress);
            // Download states of 1 or below all read as not available: a downloadState of 1 with
            // progress 40 shows "未下载", not a figure.
            return stateText(row.downloadState <= 1 ? ResourceNotAvailable : row.downloadState,
                             row.progress);
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant ResourceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("名称");
    case Text1Column:
        return QStringLiteral("年级");
    case Text2Column:
        return QStringLiteral("学科");
    case DateColumn:
        return QStringLiteral("时间");
    case StateColumn:
        return QStringLiteral("状态");
    default:
        return {};
    }
}

Qt::ItemFlags ResourceListModel::flags(const QModelIndex &index) const
{
    // Only the name column is editable, which lets views open an editor on it.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ResourceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != NameColumn)
        return false;
    const ResourceDataItem &row = m_rows.at(index.row());
    const QString name = value.toString();
    // An unchanged name is not reported.
    if (name == row.name)
        return false;
    // The request carries the row id, not its position, so it still names the right row if rows
    // move before the owner answers; returning false keeps the shown name until rename is called.
    emit renameRequested(row.id, name);
    return false;
}

void ResourceListModel::reset(const QVector<ResourceDataItem> &rows)
{
    beginResetModel();
    m_rows = rows;
    // A full rebuild: reindex(0) clears the index before filling it.
    reindex(0);
    endResetModel();
}

void ResourceListModel::append(const QVector<ResourceDataItem> &rows)
{
    if (rows.isEmpty())
        return;
    // New rows follow the current last one: 3 rows plus 2 announce rows 3 to 4.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + rows.size() - 1);
    const int from = m_rows.size();
    m_rows += rows;
    reindex(from);
    endInsertRows();
}

void ResourceListModel::insertByDate(const ResourceDataItem &row)
{
    // Rows are newest first: a newcomer goes before the first older row.
    int at = 0;
    // Walks past rows not older than the newcomer, so among equal dates it goes after the existing
    // ones: dates 9, 7, 7, 3 and a newcomer of 7 put it at position 3.
    while (at < m_rows.size() && !(m_rows.at(at).date < row.date))
        ++at;
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, row);
    // Every row from the insertion point moved down one, so their positions are rewritten; at 0
    // the whole index is cleared and rebuilt.
    reindex(at == 0 ? 0 : at);
    endInsertRows();
}

void ResourceListModel::remove(const QUuid &row)
{
    const int at = indexOf(row);
    if (at < 0)
        return;
    beginRemoveRows(QModelIndex(), at, at);
    m_rows.remove(at);
    // The removed id is dropped here because reindex from a non-zero start only overwrites the
    // entries of rows that remain.
    m_index.remove(row);
    reindex(at);
    endRemoveRows();
}

void ResourceListModel::rename(const QUuid &row, const QString &name)
{
    const int at = indexOf(row);
    if (at < 0)
        return;
    m_rows[at].name = name;
    // Only the name cell is reported changed; the state and ink setters likewise report only the
    // state cell they affect.
    emit dataChanged(index(at, NameColumn), index(at, NameColumn));
}

void ResourceListModel::setState(const QUuid &row, qint32 state, qint32 progress)
{
    const int at = indexOf(row);
    if (at < 0)
        return;
    m_rows[at].downloadState = state;
    m_rows[at].progress = progress;
    emit dataChanged(index(at, StateColumn), index(at, StateColumn));
}

void ResourceListModel::setInkState(const QUuid &row, qint32 state, qint32 progress)
{
    const int at = indexOf(row);
    if (at < 0)
        return;
    m_rows[at].inkState = state;
    m_rows[at].inkProgress = progress;
    emit dataChanged(index(at, StateColumn), index(at, StateColumn));
}

void ResourceListModel::reindex(int from)
{
    // Starting at zero clears first, so ids no longer present leave no entry; later starts only
    // overwrite entries from that row on. If two rows share an id, the later position wins.
    if (from == 0)
        m_index.clear();
    for (int i = from; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).id, i);
}

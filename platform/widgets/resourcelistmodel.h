#pragma once

// The rows of a DataBrowser: a flat table model over resource records, indexed by row id so that
// a state change or a rename touches one row however many are shown.

#include "databrowserrecords.h"

#include <QAbstractTableModel>
#include <QHash>

class ResourceListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, Text1Column, Text2Column, DateColumn, StateColumn, ColumnCount };
    enum Role { RowIdRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // An edited name is not taken here: it is reported, and shown once the owner confirms it.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void reset(const QVector<ResourceDataItem> &rows);
    void append(const QVector<ResourceDataItem> &rows);
    void insertByDate(const ResourceDataItem &row);
    void remove(const QUuid &row);
    int indexOf(const QUuid &row) const { return m_index.value(row, -1); }
    const ResourceDataItem &at(int index) const { return m_rows.at(index); }
    void rename(const QUuid &row, const QString &name);
    // The download state and progress the state column shows.
    void setState(const QUuid &row, qint32 state, qint32 progress);
    void setInkState(const QUuid &row, qint32 state, qint32 progress);

signals:
    void renameRequested(QUuid row, QString name);

private:
    void reindex(int from);

    QVector<ResourceDataItem> m_rows;
    QHash<QUuid, int> m_index;
};

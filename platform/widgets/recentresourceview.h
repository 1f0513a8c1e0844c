#pragma once

#include <QWidget>

class QListView;
class QStandardItem;
class QStandardItemModel;

// The newest resources of one list, at most a few rows, as the module's home shows them: icon,
// name, date and download state. A click (or Enter) opens a row.
class RecentResourceView : public QWidget
{
    Q_OBJECT
public:
    // Download states of a row.
    enum State { NotDownloaded = 0, Downloading = 1, Downloaded = 2, DownloadFailed = 3 };

    RecentResourceView(QWidget *parent, int listKind, int userId, int maxRows);

    int listKind() const { return m_listKind; }
    int userId() const { return m_userId; }
    int maxRows() const { return m_maxRows; }
    int rowCount() const;

    // One row: its node id, name, icon URL, date text, resource guid text, download state and
    // progress, ink state (1: the user has written on it), the kind of resource, and a tip.
    // Rows past maxRows are refused (false).
    bool addResourceViewNode(int nodeId, const QString &name, const QString &icon,
                             const QString &date, const QString &guid, int state, int progress,
                             int inkState, int resourceKind, const QString &tip);
    void clearResource();
    void updateResourceState(const QString &guid, int state, int progress);
    void updateResourceInkState(const QString &guid, int inkState);

    // What a row shows, for the window and for checks: "name|date|state text".
    QString rowText(int row) const;

signals:
    void itemOpen(QString guid, QString name);

private:
    QStandardItem *find(const QString &guid) const;

    int m_listKind;
    int m_userId;
    int m_maxRows;
    QListView *m_list;
    QStandardItemModel *m_model;
    class QLabel *m_empty;
};

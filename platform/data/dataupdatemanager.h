#pragma once

// Runs a user's updaters: every few seconds, and at once when asked. Items are added and
// removed by their owner; an item deleted elsewhere simply drops out.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

class DataUpdateItem;

class DataUpdateManager : public QObject
{
    Q_OBJECT
public:
    // The user's manager, made on first request and kept for the process.
    static DataUpdateManager *Instance(qint32 userId);

    qint32 userId() const { return m_userId; }

    // Adds an item once and has it look at once; the schedule runs while there are items.
    void AddDataUpdateItem(DataUpdateItem *item);
    void RemoveDataUpdateItem(DataUpdateItem *item);
    QVector<DataUpdateItem *> items() const;
    bool contains(const DataUpdateItem *item) const;

    // Every item looks now and reports what changed.
    void UpdateNow();

    int intervalMs() const { return m_timer.interval(); }
    void setIntervalMs(int ms) { m_timer.setInterval(ms); }

    static constexpr int kDefaultIntervalMs = 3000;

private:
    explicit DataUpdateManager(qint32 userId);
    void prune();

    qint32 m_userId;
    QTimer m_timer;
    QVector<QPointer<DataUpdateItem>> m_items;
};

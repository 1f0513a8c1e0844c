/*
 * Keeps one manager per user id and drives that user's updaters: a QTimer calls Poll on each
 * registered item every interval, and UpdateNow calls Update(0) on each at once. Items are held as
 * QPointer, so one deleted elsewhere turns null; prune drops such entries before each pass and
 * stops the timer once none remain, and adding an item starts it again.
 */
#include "dataupdatemanager.h"

#include "dataupdateitem.h"

#include <QHash>

DataUpdateManager *DataUpdateManager::Instance(qint32 userId)
{
    static QHash<qint32, DataUpdateManager *> managers;
    // A reference into the hash, so a manager made here is stored under the user id in the same
    // step.
    DataUpdateManager *&manager = managers[userId];
    if (!manager)
        manager = new DataUpdateManager(userId);
    return manager;
}

DataUpdateManager::DataUpdateManager(qint32 userId)
    : m_userId(userId)
{
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        prune();
        for (const QPointer<DataUpdateItem> &item : qAsConst(m_items))
            item->Poll();
    });
}

void DataUpdateManager::prune()
{
    m_items.removeAll(QPointer<DataUpdateItem>());
    if (m_items.isEmpty())
        m_timer.stop();
}

void DataUpdateManager::AddDataUpdateItem(DataUpdateItem *item)
{
    if (!item || contains(item))
        return;
    m_items.append(item);
    if (!m_timer.isActive())
        m_timer.start();
    item->Poll();
}

void DataUpdateManager::RemoveDataUpdateItem(DataUpdateItem *item)
{
    m_items.removeAll(QPointer<DataUpdateItem>(item));
    prune();
}

QVector<DataUpdateItem *> DataUpdateManager::items() const
{
    QVector<DataUpdateItem *> alive;
    for (const QPointer<DataUpdateItem> &item : m_items) {
        if (item)
            alive.append(item);
    }
    return alive;
}

bool DataUpdateManager::contains(const DataUpdateItem *item) const
{
    for (const QPointer<DataUpdateItem> &candidate : m_items) {
        if (candidate && candidate == item)
            return true;
    }
    return false;
}

void DataUpdateManager::UpdateNow()
{
    prune();
    for (const QPointer<DataUpdateItem> &item : qAsConst(m_items))
        item->Update(0);
}

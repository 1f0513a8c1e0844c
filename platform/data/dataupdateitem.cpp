#include "dataupdateitem.h"

#include "datastore.h"
#include "guidancedata.h"
#include "serverstore.h"

DataUpdateItem::DataUpdateItem(qint32 userId, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
{
    registerDataMetaTypes();
    // Lists are loaded whole when they open; an updater reports what changes after it exists.
    DataStore::withServer([this](QSqlDatabase &db) {
        const qint64 last = ServerStore::lastChange(db);
        m_lastSeq = qMax<qint64>(0, last);
        return last >= 0;
    });
}

void DataUpdateItem::Update(qint32 flag)
{
    request(flag, false);
}

void DataUpdateItem::Poll()
{
    request(0, true);
}

void DataUpdateItem::request(qint32 flag, bool quiet)
{
    if (m_running) {
        // One look at a time; a request meanwhile is served by one more look afterwards.
        if (!m_pending || m_pendingQuiet) {
            m_pendingFlag = flag;
            m_pendingQuiet = quiet;
        }
        m_pending = true;
        return;
    }
    m_running = true;
    startScan(flag, quiet);
}

void DataUpdateItem::scanFinished(qint64 lastSeq)
{
    m_lastSeq = qMax(m_lastSeq, lastSeq);
    m_running = false;
    if (m_pending) {
        m_pending = false;
        request(m_pendingFlag, m_pendingQuiet);
    }
}

#include "dataworker.h"

#include "datastore.h"

#include <QSemaphore>
#include <QThread>

DataWorker &DataWorker::instance()
{
    static DataWorker worker;
    return worker;
}

DataWorker::DataWorker()
    : m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("data worker"));
    m_context->moveToThread(m_thread);
    // The worker's connections belong to its thread and must be closed there.
    QObject::connect(
        m_thread,
        &QThread::finished,
        m_context,
        [] { DataStore::closeThreadConnections(); },
        Qt::DirectConnection);
    m_thread->start();
    // Stop with the application, while Qt SQL's own registry still exists.
    qAddPostRoutine([] { DataWorker::instance().stop(); });
}

DataWorker::~DataWorker()
{
    stop();
    delete m_context;
    delete m_thread;
}

void DataWorker::stop()
{
    m_thread->quit();
    m_thread->wait();
}

void DataWorker::post(std::function<void()> job)
{
    if (!m_thread->isRunning())
        m_thread->start();
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

void DataWorker::drain()
{
    if (QThread::currentThread() == m_thread)
        return;
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
}

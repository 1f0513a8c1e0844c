#include "synch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

namespace {

QThreadPool &runnerPool()
{
    // A pool of its own so that slide conversions never starve Qt's global pool (and the
    // other way round).
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(2);
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}

} // namespace

namespace Synch {

void RunAsync(std::function<void()> task)
{
    if (!task)
        return;
    runnerPool().start(std::move(task));
}

void RunSync(std::function<void()> task)
{
    if (!task)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(task), Qt::BlockingQueuedConnection);
}

bool WaitForIdle(int timeoutMs)
{
    return runnerPool().waitForDone(timeoutMs);
}

} // namespace Synch

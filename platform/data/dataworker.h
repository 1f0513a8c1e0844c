#pragma once

// The data layer's worker thread. Server operations run here, each on the worker's own
// connection, and hand their result back to the thread of the object that asked.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <functional>

class QThread;

class DataWorker
{
public:
    static DataWorker &instance();

    // Runs job on the worker thread, then done(result) on the GUI thread, unless receiver has
    // been destroyed meanwhile.
    template<class Result>
    void run(QObject *receiver, std::function<Result()> job, std::function<void(Result)> done)
    {
        QPointer<QObject> guard(receiver);
        post([guard, job, done] {
            Result result = job();
            QCoreApplication *app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [guard, done, result] {
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

    // Blocks until every job posted so far has run (tests, shutdown).
    void drain();
    // Finishes the jobs posted so far and ends the thread; a later job starts it again.
    void stop();

private:
    DataWorker();
    ~DataWorker();
    void post(std::function<void()> job);

    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
};

/*
 * Polls `done` every 5 ms inside a local event loop, which a single-shot deadline ends if the
 * condition never holds. Deferred deletions are then flushed, and the result is whether `done`
 * held.
 */
#include "testwait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    bool met = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    // What the test deleted meanwhile is gone before it looks, as after QTest's waits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The final check catches a condition met while the deadline ended the loop.
    return met || done();
}

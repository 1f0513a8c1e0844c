#pragma once

// Submissions and messages that could not reach the school wait here, in the local store, and
// are sent again once when the school can be reached: a student who finishes a case while the
// school is down keeps the watch instead of losing it. A record that the school then refuses is
// dropped (and logged): it was sent again once, as promised, and would be refused again.

#include "teachingcaserecords.h"

#include <QObject>
#include <QTimer>

class Outbox : public QObject
{
    Q_OBJECT
public:
    // Lives on the thread that first asks for it (the GUI thread: the data objects do).
    static Outbox &instance();

    // On any thread (the data worker keeps what it could not send); false when the local store
    // cannot be written either.
    static bool keepSubmission(const TeachingCaseSubmitItem &item);
    static bool keepMessage(const UserSendBusinessMessage &message);
    // How many records wait, of one user or (0) of all.
    static int pendingCount(qint32 userId = 0);

    // How often the school is tried while records wait (default 30 s).
    void setRetryIntervalMs(int intervalMs);
    int retryIntervalMs() const { return m_timer.interval(); }
    bool isWaiting() const { return m_timer.isActive(); }
    // Something was kept: try again from now on.
    void noteKept();
    // Tries now, on the data worker; what was sent or dropped is reported by `resent`.
    void resendNow();

signals:
    // kind: "submit" or "message"; ok: the school took it (else it refused it and it is dropped).
    void resent(QString kind, qint32 userId, bool ok);

private:
    Outbox();

    QTimer m_timer;
    bool m_busy = false;
};

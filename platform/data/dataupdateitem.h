#pragma once

// Something the update manager runs: it looks at the school server for changes since its last
// look and reports them. Looks run on the data worker; answers come on the GUI thread.

#include <QObject>

// Declares the per-user singleton operations every updater offers.
#define DATA_UPDATER_INSTANCES(Class)                                                              \
public:                                                                                            \
    /* The user's updater, made on first request. */                                               \
    static Class *UpdaterInstance(qint32 userId);                                                  \
    /* Deletes the user's updater; harmless when there is none. */                                 \
    static void ReleaseInstance(qint32 userId);                                                    \
    static void FreeAllInstance();                                                                 \
    static bool HasInstance(qint32 userId);

class DataUpdateItem : public QObject
{
    Q_OBJECT
public:
    qint32 userId() const { return m_userId; }

    // Looks now and always answers, with the caller's flag.
    void Update(qint32 flag);
    // A scheduled look: answers only when something changed.
    void Poll();

    bool isRunning() const { return m_running; }
    // The change log position the next look starts after.
    qint64 lastSequence() const { return m_lastSeq; }

protected:
    explicit DataUpdateItem(qint32 userId, QObject *parent = nullptr);

    // Starts one look; the subclass calls scanFinished() when its answer is out.
    virtual void startScan(qint32 flag, bool quiet) = 0;
    void scanFinished(qint64 lastSeq);

private:
    void request(qint32 flag, bool quiet);

    qint32 m_userId;
    qint64 m_lastSeq = 0;
    bool m_running = false;
    bool m_pending = false;
    qint32 m_pendingFlag = 0;
    bool m_pendingQuiet = true;
};

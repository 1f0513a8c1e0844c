#pragma once

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <map>
#include <memory>

class Copier;

namespace StaleTemporaries {
class Held;
}

// (source path, destination path)
using CopyPair = QPair<QString, QString>;

// When the copies of a run reach their final names.
enum class CopyCommit {
    // Each file as soon as it is complete: a stop keeps the files finished before it.
    EachFile,
    // Every file only after the last one is complete: a stop or a failure leaves every
    // destination as it was, so a set of files that belong together is never half replaced.
    AllAtEnd,
};

// Copies a list of files on its own thread. Each file goes to a locked temporary folder in its
// destination folder and is renamed over the destination only once it is complete and flushed,
// so a stopped or failed run never leaves a half-written file under a final name, and an
// existing destination stays as it was until its replacement is whole. Which files completed
// before a failure stay depends on the CopyCommit. A pair whose source and destination are the
// same file is skipped.
class CopierWorker : public QThread
{
    Q_OBJECT
public:
    CopierWorker(const QVector<CopyPair> &pairs, CopyCommit commit, Copier *front);
    ~CopierWorker() override;

    // Any thread.
    void requestCancel() { cancel.store(true); }
    void clearCancel() { cancel.store(false); }

signals:
    // Emitted on the worker thread after every piece, before the percentage goes to the front;
    // whoever must act at an exact point of the run connects to it directly.
    void bytesCopied(qint64 doneBytes, qint64 totalBytes);

protected:
    void run() override;

private:
    // A copy that is complete under its temporary name, waiting to be renamed over its
    // destination.
    struct Pending
    {
        QString temporary;
        QString destination;
    };

    bool copyOne(const CopyPair &pair, qint64 *completedBytes, qint64 totalBytes, QString *error);
    bool copyingFolder(const QString &destinationFolder, QString *folder, QString *error);
    bool commit(const Pending &pending, QString *error);
    bool commitAll(QString *error);
    void discardCopies();
    void report(const char *signal);
    void reportProgress(qint64 doneBytes, qint64 totalBytes);
    void sendPercent(int percent);

    std::atomic_bool cancel{false};
    const QVector<CopyPair> pairs;
    const CopyCommit commitMode;
    QPointer<Copier> front;
    // The locked copying folder of each destination folder, for the run.
    std::map<QString, std::unique_ptr<StaleTemporaries::Held>> folders;
    QVector<Pending> pending;
    // Last percentage sent, so the GUI thread gets one call per step rather than per piece.
    int lastPercent = -1;
};

// The GUI thread's handle on one copy run: start(), then progress reports, then exactly one of
// succeed() or failed(), then finished(). The worker deletes itself after finished(); the front
// belongs to whoever made it, and deleting it stops and waits for a run still going.
class Copier : public QObject
{
    Q_OBJECT
public:
    explicit Copier(const QVector<CopyPair> &pairs,
                    QObject *parent = nullptr,
                    CopyCommit commit = CopyCommit::EachFile);
    ~Copier() override;

    void start();
    // Why the run failed, once failed() has come; empty otherwise.
    QString errorString() const { return m_error; }
    // The running worker; null before construction finished and after it deleted itself.
    CopierWorker *worker() const { return m_worker; }

    // Removes what copies killed or crashed earlier left in `folder` (a copy still running in
    // any process keeps its own). Answers how many went.
    static int removeStaleTemporaries(const QString &folder);

signals:
    void failed();
    void succeed();
    void finished();
    void progress(int percent);

public slots:
    void stop();

private:
    friend class CopierWorker;
    Q_INVOKABLE void setError(const QString &error) { m_error = error; }

    QPointer<CopierWorker> m_worker;
    QString m_error;
};

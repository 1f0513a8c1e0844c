#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class Compresser;

// Packs the case in the temporary folder into its package on its own thread: the media first,
// then whichever of the board time line, checkpoints, cover, teacher picture and description
// exist. The package is written under a temporary name and renamed into place, so a stopped or
// failed pack leaves no archive and an earlier package untouched.
class CompresserWorker : public QThread
{
    Q_OBJECT
public:
    // `caseFolder` ends with a separator; `mediaPath` is an imported video, empty for a recorded
    // lesson (whose media is the folder's own).
    CompresserWorker(const QString &caseFolder, const QString &mediaPath, Compresser *front);

    // Any thread.
    void requestStop() { __atomic_store_n(&stop, true, __ATOMIC_RELAXED); }
    void clearStop() { __atomic_store_n(&stop, false, __ATOMIC_RELAXED); }
    void setCaseFolder(const QString &folder) { caseFolder = folder; }

    // The files a pack of `caseFolder` takes, in the package's order.
    static QStringList packedFiles(const QString &caseFolder, const QString &mediaPath);

signals:
    // Emitted on the worker thread as the bytes go into the package, before the percentage goes
    // to the front; whoever must act at an exact point of the run connects to it directly.
    void bytesPacked(qint64 doneBytes, qint64 totalBytes);

protected:
    void run() override;

private:
    void report(const char *signal);
    void reportProgress(qint64 doneBytes, qint64 totalBytes);
    void sendPercent(int percent);

    // Shared with FileZip, which reads it between pieces; written and read atomically.
    bool stop = false;
    const QString mediaPath;
    QString caseFolder;
    QPointer<Compresser> front;
    int lastPercent = -1;
};

// The GUI thread's handle on one pack: start(), then progress reports, then exactly one of
// succeed() or failed(), then finished(). The worker deletes itself after finished(); the front
// belongs to whoever made it, and deleting it stops and waits for a pack still going.
class Compresser : public QObject
{
    Q_OBJECT
public:
    explicit Compresser(const QString &mediaPath, QObject *parent = nullptr);
    ~Compresser() override;

    // Packs GuidanceContext's temporary folder as it is now.
    void start();
    // Why the pack failed, once failed() has come; empty otherwise.
    QString errorString() const { return m_error; }
    CompresserWorker *worker() const { return m_worker; }

signals:
    void failed();
    void succeed();
    void finished();
    void progress(int percent);

public slots:
    void stop();

private:
    friend class CompresserWorker;
    Q_INVOKABLE void setError(const QString &error) { m_error = error; }

    QPointer<CompresserWorker> m_worker;
    QString m_error;
};

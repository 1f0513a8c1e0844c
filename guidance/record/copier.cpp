#include "copier.h"

#include "filecopy.h"
#include "staletemporaries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Two names of one file (the same path spelt twice, a link, a hard link) are the same file:
// copying it onto itself would only risk it.
bool sameFile(const QString &a, const QString &b)
{
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
           && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

qint64 sizeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
               ? qint64(st.st_size)
               : 0;
}

// What a copy into a folder is written in until it is renamed over its destination: a folder
// beside the destination (so the rename stays on one file system and is atomic), locked while
// the copy runs, so that one a killed run left behind is told from one still in use.
const QLatin1String kCopyingPrefix{".copying-"};

} // namespace

CopierWorker::CopierWorker(const QVector<CopyPair> &pairs, Copier *front)
    : pairs(pairs)
    , front(front)
{}

void CopierWorker::report(const char *signal)
{
    // The front waits for this thread before it goes, so it is still there.
    QMetaObject::invokeMethod(front.data(), signal, Qt::QueuedConnection);
}

void CopierWorker::reportProgress(qint64 doneBytes, qint64 totalBytes)
{
    emit bytesCopied(doneBytes, totalBytes);
    // Nothing to do is all of it done.
    sendPercent(totalBytes > 0 ? int(qBound<qint64>(0, doneBytes * 100 / totalBytes, 100)) : 100);
}

void CopierWorker::sendPercent(int percent)
{
    if (percent <= lastPercent)
        return;
    lastPercent = percent;
    QMetaObject::invokeMethod(front.data(), "progress", Qt::QueuedConnection, Q_ARG(int, percent));
}

int Copier::removeStaleTemporaries(const QString &folder)
{
    return StaleTemporaries::remove(folder, {kCopyingPrefix + QLatin1Char('*')});
}

bool CopierWorker::copyOne(const CopyPair &pair,
                           qint64 *completedBytes,
                           qint64 totalBytes,
                           QString *error)
{
    const QString &source = pair.first;
    const QString &destination = pair.second;
    const QString folder = QFileInfo(destination).absolutePath();
    StaleTemporaries::remove(folder, {kCopyingPrefix + QLatin1Char('*')});
    StaleTemporaries::Held held;
    if (!StaleTemporaries::makeDir(folder + QLatin1Char('/') + kCopyingPrefix, &held, error))
        return false;
    const QString temporary =
        held.filePath() + QLatin1Char('/') + QFileInfo(destination).fileName();
    // Whatever happens below the folder goes, empty by then: the file was renamed out of it, or
    // removed (FileCopy removes a partial copy itself).
    const auto removeFolder = qScopeGuard([&held] { ::rmdir(held.path().constData()); });
    const qint64 before = *completedBytes;
    const auto progress = [&](qint64 done, qint64) {
        *completedBytes = before + done;
        reportProgress(*completedBytes, totalBytes);
    };
    if (!FileCopy::copyFile(source, temporary, &cancel, progress, error))
        return false;
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(destination).constData())
        != 0) {
        *error = QStringLiteral("cannot replace %1: %2")
                     .arg(destination, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void CopierWorker::run()
{
    lastPercent = -1;
    QVector<CopyPair> work;
    qint64 totalBytes = 0;
    for (const CopyPair &pair : pairs) {
        if (sameFile(pair.first, pair.second))
            continue;
        work.append(pair);
        totalBytes += sizeOf(pair.first);
    }
    reportProgress(0, totalBytes);
    qint64 completedBytes = 0;
    for (const CopyPair &pair : qAsConst(work)) {
        QString error;
        if (!copyOne(pair, &completedBytes, totalBytes, &error)) {
            qWarning().noquote() << "copy stopped:" << error;
            QMetaObject::invokeMethod(
                front.data(), "setError", Qt::QueuedConnection, Q_ARG(QString, error));
            report("failed");
            return;
        }
    }
    sendPercent(100);
    report("succeed");
}

Copier::Copier(const QVector<CopyPair> &pairs, QObject *parent)
    : QObject(parent)
    , m_worker(new CopierWorker(pairs, this))
{
    connect(m_worker, &QThread::finished, this, &Copier::finished);
    connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
}

Copier::~Copier()
{
    if (!m_worker)
        return;
    if (m_worker->isRunning()) {
        // Stopping takes one piece at most; the worker then has nobody to report to.
        m_worker->requestCancel();
        m_worker->wait();
    } else if (!m_worker->isFinished()) {
        delete m_worker; // never started
    }
}

void Copier::start()
{
    if (!m_worker || m_worker->isRunning()) {
        qWarning("Copier: started again after its run");
        return;
    }
    // Cleared here rather than in the thread, so a stop right after start is never lost.
    m_worker->clearCancel();
    m_worker->start(QThread::InheritPriority);
}

void Copier::stop()
{
    if (m_worker)
        m_worker->requestCancel();
}

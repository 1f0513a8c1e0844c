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

CopierWorker::CopierWorker(const QVector<CopyPair> &pairs, CopyCommit commit, Copier *front)
    : pairs(pairs)
    , commitMode(commit)
    , front(front)
{}

CopierWorker::~CopierWorker()
{
    discardCopies();
}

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

bool CopierWorker::copyingFolder(const QString &destinationFolder, QString *folder, QString *error)
{
    auto found = folders.find(destinationFolder);
    if (found == folders.end()) {
        StaleTemporaries::remove(destinationFolder, {kCopyingPrefix + QLatin1Char('*')});
        auto held = std::make_unique<StaleTemporaries::Held>();
        if (!StaleTemporaries::makeDir(
                destinationFolder + QLatin1Char('/') + kCopyingPrefix, held.get(), error))
            return false;
        found = folders.emplace(destinationFolder, std::move(held)).first;
    }
    *folder = found->second->filePath();
    return true;
}

bool CopierWorker::copyOne(const CopyPair &pair,
                           qint64 *completedBytes,
                           qint64 totalBytes,
                           QString *error)
{
    const QString &source = pair.first;
    const QString &destination = pair.second;
    QString folder;
    if (!copyingFolder(QFileInfo(destination).absolutePath(), &folder, error))
        return false;
    const Pending copy{folder + QLatin1Char('/') + QFileInfo(destination).fileName(), destination};
    const qint64 before = *completedBytes;
    const auto progress = [&](qint64 done, qint64) {
        *completedBytes = before + done;
        reportProgress(*completedBytes, totalBytes);
    };
    // FileCopy removes a partial copy itself; one left from an earlier pair of the same name goes
    // first, as the later pair wins.
    QFile::remove(copy.temporary);
    if (!FileCopy::copyFile(source, copy.temporary, &cancel, progress, error))
        return false;
    if (commitMode == CopyCommit::AllAtEnd) {
        pending.append(copy);
        return true;
    }
    return commit(copy, error);
}

bool CopierWorker::commit(const Pending &copy, QString *error)
{
    if (::rename(QFile::encodeName(copy.temporary).constData(),
                 QFile::encodeName(copy.destination).constData())
        == 0)
        return true;
    *error = QStringLiteral("cannot replace %1: %2")
                 .arg(copy.destination, QString::fromLocal8Bit(std::strerror(errno)));
    QFile::remove(copy.temporary);
    return false;
}

bool CopierWorker::commitAll(QString *error)
{
    // A stop that came after the last piece still keeps the old files: nothing is replaced yet.
    if (cancel.load()) {
        *error = QStringLiteral("stopped before the files were put in place");
        return false;
    }
    while (!pending.isEmpty()) {
        const Pending copy = pending.takeFirst();
        if (!commit(copy, error))
            return false;
    }
    return true;
}

void CopierWorker::discardCopies()
{
    for (const Pending &copy : qAsConst(pending))
        QFile::remove(copy.temporary);
    pending.clear();
    for (auto &entry : folders) {
        ::rmdir(entry.second->path().constData());
        entry.second->release();
    }
    folders.clear();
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
    // Whatever ends the run, the copying folders go, with any copy not renamed out of them.
    const auto cleanUp = qScopeGuard([this] { discardCopies(); });
    QString error;
    bool ok = true;
    for (const CopyPair &pair : qAsConst(work)) {
        if (!copyOne(pair, &completedBytes, totalBytes, &error)) {
            ok = false;
            break;
        }
    }
    if (ok && commitMode == CopyCommit::AllAtEnd)
        ok = commitAll(&error);
    if (!ok) {
        qWarning().noquote() << "copy stopped:" << error;
        QMetaObject::invokeMethod(
            front.data(), "setError", Qt::QueuedConnection, Q_ARG(QString, error));
        report("failed");
        return;
    }
    sendPercent(100);
    report("succeed");
}

Copier::Copier(const QVector<CopyPair> &pairs, QObject *parent, CopyCommit commit)
    : QObject(parent)
    , m_worker(new CopierWorker(pairs, commit, this))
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

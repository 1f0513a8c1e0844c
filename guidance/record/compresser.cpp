#include "compresser.h"

#include "casefiles.h"
#include "filezip.h"
#include "guidancecontext.h"
#include "lessonpair.h"

#include <QDebug>
#include <QFileInfo>

CompresserWorker::CompresserWorker(const QString &caseFolder,
                                   const QString &mediaPath,
                                   Compresser *front)
    : mediaPath(mediaPath)
    , caseFolder(caseFolder)
    , front(front)
{}

QStringList CompresserWorker::packedFiles(const QString &caseFolder, const QString &mediaPath)
{
    QStringList files{mediaPath.isEmpty() ? caseFolder + CaseFiles::kMedia : mediaPath};
    const QString optional[] = {
        caseFolder + CaseFiles::kBoard,
        caseFolder + CaseFiles::kCheckpoints,
        caseFolder + CaseFiles::kCover,
        caseFolder + CaseFiles::kTeacherPicture,
        caseFolder + CaseFiles::kDescription,
    };
    for (const QString &file : optional) {
        if (QFileInfo(file).isFile())
            files << file;
    }
    return files;
}

void CompresserWorker::report(const char *signal)
{
    // The front waits for this thread before it goes, so it is still there.
    QMetaObject::invokeMethod(front.data(), signal, Qt::QueuedConnection);
}

void CompresserWorker::reportProgress(qint64 doneBytes, qint64 totalBytes)
{
    emit bytesPacked(doneBytes, totalBytes);
    // Nothing to do is all of it done.
    sendPercent(totalBytes > 0 ? int(qBound<qint64>(0, doneBytes * 100 / totalBytes, 100)) : 100);
}

void CompresserWorker::sendPercent(int percent)
{
    if (percent <= lastPercent)
        return;
    lastPercent = percent;
    QMetaObject::invokeMethod(front.data(), "progress", Qt::QueuedConnection, Q_ARG(int, percent));
}

void CompresserWorker::run()
{
    lastPercent = -1;
    QString error;
    if (caseFolder.isEmpty()) {
        // Relative names would pack whatever lies in the working directory.
        error = QStringLiteral("no temporary folder to pack");
    } else {
        // Never pack the media of one take with the board of another.
        LessonPair::settle(mediaPath.isEmpty() ? caseFolder + CaseFiles::kMedia : mediaPath);
        const QStringList files = packedFiles(caseFolder, mediaPath);
        const QString archive = caseFolder + CaseFiles::kPackage;
        FileZip zip;
        connect(&zip, &FileZip::progress, &zip, [this](int, qint64 total, qint64 done) {
            reportProgress(done, total);
        });
        if (zip.ZipFiles2(files, archive, mediaPath, &stop)) {
            sendPercent(100);
            report("succeed");
            return;
        }
        error = zip.errorString();
        if (__atomic_load_n(&stop, __ATOMIC_RELAXED) && error.isEmpty())
            error = QStringLiteral("packing stopped");
    }
    qWarning().noquote() << "pack failed:" << error;
    QMetaObject::invokeMethod(
        front.data(), "setError", Qt::QueuedConnection, Q_ARG(QString, error));
    report("failed");
}

Compresser::Compresser(const QString &mediaPath, QObject *parent)
    : QObject(parent)
    , m_worker(new CompresserWorker(GuidanceContext::instance().tempDir, mediaPath, this))
{
    connect(m_worker, &QThread::finished, this, &Compresser::finished);
    connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
}

Compresser::~Compresser()
{
    if (!m_worker)
        return;
    if (m_worker->isRunning()) {
        // The zip writer stops within one piece; the worker then has nobody to report to.
        m_worker->requestStop();
        m_worker->wait();
    } else if (!m_worker->isFinished()) {
        delete m_worker; // never started
    }
}

void Compresser::start()
{
    if (!m_worker || m_worker->isRunning()) {
        qWarning("Compresser: started again after its pack");
        return;
    }
    // The folder is read on this thread (the context belongs to it), as it stands when packing
    // starts. The flag is cleared here rather than in the thread, so a stop right after start is
    // never lost.
    m_worker->setCaseFolder(GuidanceContext::instance().tempDir);
    m_worker->clearStop();
    m_worker->start(QThread::InheritPriority);
}

void Compresser::stop()
{
    if (m_worker)
        m_worker->requestStop();
}

#include "compresser.h"

#include "filezip.h"
#include "record/casefiles.h"
#include "record/guidancecontext.h"

#include <QFileInfo>

Compresser::Compresser(const QString &mediaPath, QObject *parent)
    : QObject(parent)
    , m_mediaPath(mediaPath)
{}

Compresser::~Compresser()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void Compresser::start()
{
    const QString base = GuidanceContext::instance().tempDir;
    QStringList files{m_mediaPath.isEmpty() ? base + CaseFiles::kMedia : m_mediaPath};
    for (QLatin1String name : {CaseFiles::kBoard,
                               CaseFiles::kCover,
                               CaseFiles::kCheckpoints,
                               CaseFiles::kTeacherPicture,
                               CaseFiles::kDescription}) {
        if (QFileInfo::exists(base + name))
            files.append(base + name);
    }
    const QString archive = base + CaseFiles::kPackage;
    QPointer<Compresser> self(this);
    m_thread = QThread::create([this, self, files, archive] {
        FileZip zip;
        const bool ok = zip.ZipFiles2(files, archive, m_mediaPath, &m_stop);
        const QString error = zip.errorString();
        QMetaObject::invokeMethod(
            self,
            [self, ok, error] {
                if (!self)
                    return;
                self->m_error = error;
                emit(ok ? self->succeed() : self->failed());
            },
            Qt::QueuedConnection);
    });
    connect(m_thread, &QThread::finished, this, &Compresser::finished, Qt::QueuedConnection);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

void Compresser::stop()
{
    m_stop = true;
}

#include "copier.h"

#include <QFile>
#include <QFileInfo>

Copier::Copier(const QVector<CopyPair> &pairs, QObject *parent)
    : QObject(parent)
    , m_pairs(pairs)
{}

Copier::~Copier()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void Copier::start()
{
    QPointer<Copier> self(this);
    m_thread = QThread::create([this, self] {
        bool ok = true;
        QString error;
        for (const CopyPair &pair : qAsConst(m_pairs)) {
            if (m_stop) {
                ok = false;
                error = QStringLiteral("stopped");
                break;
            }
            if (QFileInfo(pair.first).canonicalFilePath()
                    == QFileInfo(pair.second).canonicalFilePath()
                && QFileInfo::exists(pair.first))
                continue;
            if ((QFile::exists(pair.second) && !QFile::remove(pair.second))
                || !QFile::copy(pair.first, pair.second)) {
                ok = false;
                error = QStringLiteral("cannot copy ") + pair.first;
                break;
            }
        }
        QMetaObject::invokeMethod(
            self,
            [self, ok, error] {
                if (!self)
                    return;
                self->m_error = error;
                emit self->progress(100);
                emit(ok ? self->succeed() : self->failed());
            },
            Qt::QueuedConnection);
    });
    connect(m_thread, &QThread::finished, this, &Copier::finished, Qt::QueuedConnection);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

void Copier::stop()
{
    m_stop = true;
}

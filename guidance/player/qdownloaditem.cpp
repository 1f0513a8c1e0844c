/*
 * Holds the observable state of one attachment download. Each setter stores and signals only a
 * real change, so repeated reports leave bound views untouched.
 */
#include "qdownloaditem.h"

#include "guidanceconstants.h"

QDownloadItem::QDownloadItem(const QUuid &fileGuid, const QString &name, QObject *parent)
    : QObject(parent), m_fileGuid(fileGuid), m_status(GuidanceConst::kDownloadStatusNone),
      m_name(name)
{
}

QString QDownloadItem::statusWord(int state)
{
    switch (state) {
    case Prepare:
        return GuidanceConst::kDownloadStatusPrepare;
    case Processing:
        return GuidanceConst::kDownloadStatusProcessing;
    case Complete:
        return GuidanceConst::kDownloadStatusComplete;
    case Error:
        return GuidanceConst::kDownloadStatusError;
    default:
        return GuidanceConst::kDownloadStatusNone;
    }
}

void QDownloadItem::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

void QDownloadItem::setProgress(double progress)
{
    // Both sides are shifted by 1 because qFuzzyCompare cannot compare against 0. With the shift,
    // a repeated progress of 0 still counts as unchanged.
    if (qFuzzyCompare(m_progress + 1.0, progress + 1.0))
        return;
    m_progress = progress;
    emit progressChanged(m_progress);
}

void QDownloadItem::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged(m_path);
}

void QDownloadItem::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged(m_name);
}

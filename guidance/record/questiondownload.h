#pragma once

#include "filedownloadmanager.h"

#include <QObject>
#include <QStringList>

// Fetches the files of bank questions a teacher wants to preview from a footer (recording or
// video marks), so that both footers wait, log and fail the same way.
class QuestionDownload : public QObject
{
    Q_OBJECT
public:
    // The log operations name the footer: each keeps the wording its log readers know.
    QuestionDownload(QString progressLog, QString failedLog, QObject *parent = nullptr);

    static bool isDownloaded(const QStringList &fileGuids);
    // Starts fetching; finished() names the questions to preview (the file guids when no
    // question guids were given).
    void start(const QStringList &fileGuids, const QStringList &questionGuids);

signals:
    void finished(QStringList previewGuids);
    void failed();

private:
    void onState(QString fileGuid, DownloadState state, short progress);

    QString m_progressLog;
    QString m_failedLog;
    FileDownloadManager *m_downloader = nullptr;
    QStringList m_fileGuids;
    QStringList m_questionGuids;
};

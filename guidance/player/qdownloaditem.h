#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

// One attachment of a played case as the attachments window shows it: its name, how far its
// download has come and, once complete, where it is on disk.
class QDownloadItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUuid fileGuid READ fileGuid NOTIFY fileGuidChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    enum State { None = 0, Prepare = 1, Processing = 2, Complete = 3, Error = 4 };

    explicit QDownloadItem(const QUuid &fileGuid, const QString &name = QString(),
                           QObject *parent = nullptr);

    QUuid fileGuid() const { return m_fileGuid; }
    QString status() const { return m_status; }
    double progress() const { return m_progress; }
    QString path() const { return m_path; }
    QString name() const { return m_name; }

    // The status word of a state code; an unknown code reads "none".
    static QString statusWord(int state);

public slots:
    void setStatus(const QString &status);
    void setProgress(double progress);
    void setPath(const QString &path);
    void setName(const QString &name);

signals:
    void fileGuidChanged(QUuid fileGuid);
    void statusChanged(QString status);
    void progressChanged(double progress);
    void pathChanged(QString path);
    void nameChanged(QString name);

private:
    QUuid m_fileGuid;
    QString m_status;
    double m_progress = 0;
    QString m_path;
    QString m_name;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

// Stand-in with the packing worker's interface, until the worker itself lands.
class Compresser : public QObject
{
    Q_OBJECT
public:
    explicit Compresser(const QString &mediaPath, QObject *parent = nullptr);
    ~Compresser() override;

    void start();
    QString errorString() const { return m_error; }

signals:
    void failed();
    void succeed();
    void finished();
    void progress(int percent);

public slots:
    void stop();

private:
    QString m_mediaPath;
    QString m_error;
    bool m_stop = false;
    QPointer<QThread> m_thread;
};

#pragma once

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

// (source path, destination path)
using CopyPair = QPair<QString, QString>;

// Stand-in with the copy worker's interface, until the worker itself lands.
class Copier : public QObject
{
    Q_OBJECT
public:
    explicit Copier(const QVector<CopyPair> &pairs, QObject *parent = nullptr);
    ~Copier() override;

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
    QVector<CopyPair> m_pairs;
    QString m_error;
    std::atomic_bool m_stop{false};
    QPointer<QThread> m_thread;
};

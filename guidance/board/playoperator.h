#pragma once

#include <QObject>
#include <QString>

class QRecordPlayer;
class QRecordPlayerDriver;

// The recording window's preview player: plays the lesson just recorded (or the one being
// continued) on the window's board and in the footer's video item.
class PlayOperator : public QObject
{
    Q_OBJECT

public:
    explicit PlayOperator(QObject *parent = nullptr);

    void attach(QRecordPlayerDriver *driver, QObject *qmlPlayer);
    long open(const QString &file);
    QString fileName() const { return m_fileName; }
    QString resourcePath(const QString &name) const;
    QRecordPlayer *player() const { return m_player; }

public slots:
    long play();
    long pause();
    long seek(int milliseconds);
    long stop();

private:
    QRecordPlayer *m_player;
    QString m_fileName;
};

/*
 * Wraps a QRecordPlayer that it creates as its own child. attach hands the player a driver and the
 * QML item, open remembers the file for fileName() before forwarding it, and the other calls
 * return the player's result codes unchanged.
 */
#include "playoperator.h"

#include <qrecordplayer.h>

PlayOperator::PlayOperator(QObject *parent)
    : QObject(parent)
    , m_player(new QRecordPlayer(this))
{}

void PlayOperator::attach(QRecordPlayerDriver *driver, QObject *qmlPlayer)
{
    m_player->attachDriver(driver);
    m_player->attachQmlPlayer(qmlPlayer);
}

long PlayOperator::open(const QString &file)
{
    m_fileName = file;
    return m_player->open(file);
}

QString PlayOperator::resourcePath(const QString &name) const
{
    return m_player->getResourcePath(name);
}

long PlayOperator::play()
{
    return m_player->play();
}

long PlayOperator::pause()
{
    return m_player->pause();
}

long PlayOperator::seek(int milliseconds)
{
    return m_player->seek(milliseconds);
}

long PlayOperator::stop()
{
    return m_player->stop();
}

/*
 * VlcPlayer drives either its own QMediaPlayer, made on first setMrl, or an external one handed
 * over through setMediaPlayer. current() prefers the external player while it lives. follow()
 * connects the chosen player's signals to this object's and re-emits every state, so bindings
 * refresh on a switch. Getters return neutral values when there is no player.
 */
#include "vlcplayer.h"

#include <QMediaPlayer>

VlcPlayer::VlcPlayer(QObject *parent)
    : QObject(parent)
{}

VlcPlayer::~VlcPlayer()
{
    // m_own dies in ~QObject, after this destructor. Its destroyed signal would otherwise call
    // follow() on a half-destroyed object.
    if (m_followed)
        m_followed->disconnect(this);
}

QMediaPlayer *VlcPlayer::current() const
{
    // The QPointer turns null when the external player is destroyed, falling back to the own one.
    return m_external ? m_external.data() : m_own;
}

QMediaPlayer *VlcPlayer::ownPlayer()
{
    if (!m_own) {
        m_own = new QMediaPlayer(this);
        // positionChanged, and so timeChanged, comes at most every 100 ms.
        m_own->setNotifyInterval(100);
        // While an external player is set, the new own player is made but not followed.
        if (!m_external)
            follow(m_own);
    }
    return m_own;
}

void VlcPlayer::follow(QMediaPlayer *player)
{
    // Calling again with the same player must not add a second set of connections.
    if (m_followed == player)
        return;
    if (m_followed)
        m_followed->disconnect(this);
    m_followed = player;
    if (player) {
        connect(player, &QMediaPlayer::positionChanged, this, &VlcPlayer::timeChanged);
        connect(player, &QMediaPlayer::durationChanged, this, &VlcPlayer::lengthChanged);
        connect(player, &QMediaPlayer::volumeChanged, this, &VlcPlayer::volumeChanged);
        connect(player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
            // Paused and stopped both count as not playing; playingChanged fires only when that
            // flips.
            const bool now = state == QMediaPlayer::PlayingState;
            if (now != m_wasPlaying) {
                m_wasPlaying = now;
                emit playingChanged(now);
            }
        });
        connect(player,
                &QMediaPlayer::mediaStatusChanged,
                this,
                [this](QMediaPlayer::MediaStatus status) {
                    if (status == QMediaPlayer::EndOfMedia)
                        emit mediaPlayerEndReached();
                });
        connect(player,
                QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error),
                this,
                [this](QMediaPlayer::Error error) {
                    if (error != QMediaPlayer::NoError && m_followed)
                        emit mediaPlayerError(m_followed->errorString());
                });
        // Picks current() again, so losing the external player switches reporting back to the own
        // one.
        connect(player, &QObject::destroyed, this, [this] { follow(current()); });
    }
    emit mediaObjectChanged();
    emit timeChanged(time());
    emit lengthChanged(length());
    // Compared with the last reported value, so a switch between two playing players emits
    // nothing.
    const bool now = playing();
    if (now != m_wasPlaying) {
        m_wasPlaying = now;
        emit playingChanged(now);
    }
}

void VlcPlayer::setMrl(const QUrl &mrl)
{
    if (mrl == m_mrl)
        return;
    m_mrl = mrl;
    // A local path given without a scheme is still a local file.
    QUrl url = mrl;
    // Example: "videos/a.mp4" has no scheme and becomes a file URL. An empty URL passes through
    // unchanged.
    if (url.isRelative() && !url.isEmpty())
        url = QUrl::fromLocalFile(mrl.toString());
    // Media always goes to the own player, even while an external one is shown. mrlChanged carries
    // the URL as given.
    ownPlayer()->setMedia(url);
    emit mrlChanged(m_mrl);
}

bool VlcPlayer::playing() const
{
    return current() && current()->state() == QMediaPlayer::PlayingState;
}

qint64 VlcPlayer::time() const
{
    return current() ? current()->position() : 0;
}

void VlcPlayer::setTime(qint64 ms)
{
    if (current())
        current()->setPosition(qMax<qint64>(0, ms));
}

qint64 VlcPlayer::length() const
{
    return current() ? current()->duration() : 0;
}

int VlcPlayer::volume() const
{
    return current() ? current()->volume() : 100;
}

void VlcPlayer::setVolume(int volume)
{
    if (current())
        current()->setVolume(volume);
}

QObject *VlcPlayer::mediaPlayer() const
{
    // Null while the own player is in use.
    return m_external.data();
}

void VlcPlayer::setMediaPlayer(QObject *player)
{
    QMediaPlayer *media = qobject_cast<QMediaPlayer *>(player);
    if (media == m_external)
        return;
    // Keeps the hidden own player from playing on. Setting a null or non-player object switches
    // back to the own player without restarting it.
    if (m_own && media)
        m_own->stop();
    m_external = media;
    follow(current());
}

QObject *VlcPlayer::mediaObject() const
{
    return current();
}

void VlcPlayer::play()
{
    if (current())
        current()->play();
}

void VlcPlayer::pause()
{
    if (current())
        current()->pause();
}

void VlcPlayer::stop()
{
    if (current())
        current()->stop();
}

void VlcPlayer::togglePause()
{
    // Paused or stopped both lead to play().
    if (playing())
        pause();
    else
        play();
}

#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class QMediaPlayer;
class QMediaObject;

// The scenes' video object ("vlcPlayer"): plays a local file given as `mrl`, reports `playing`,
// `time` and `length` in milliseconds, seeks when `time` is set, and says when the end is
// reached. A lesson player that drives the media itself hands its media player over through
// `mediaPlayer`; the object then shows and reports that player instead of its own.
class VlcPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl mrl READ mrl WRITE setMrl NOTIFY mrlChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qint64 time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(qint64 length READ length NOTIFY lengthChanged)
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(QObject *mediaPlayer READ mediaPlayer WRITE setMediaPlayer NOTIFY mediaObjectChanged)
    // The media whose frames VlcVideoSurface shows.
    Q_PROPERTY(QObject *mediaObject READ mediaObject NOTIFY mediaObjectChanged)

public:
    explicit VlcPlayer(QObject *parent = nullptr);
    ~VlcPlayer() override;

    QUrl mrl() const { return m_mrl; }
    void setMrl(const QUrl &mrl);
    bool playing() const;
    qint64 time() const;
    void setTime(qint64 ms);
    qint64 length() const;
    int volume() const;
    void setVolume(int volume);
    QObject *mediaPlayer() const;
    void setMediaPlayer(QObject *player);
    QObject *mediaObject() const;

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void togglePause();

signals:
    void mrlChanged(const QUrl &mrl);
    void playingChanged(bool playing);
    void timeChanged(qint64 time);
    void lengthChanged(qint64 length);
    void volumeChanged(int volume);
    void mediaObjectChanged();
    void mediaPlayerEndReached();
    void mediaPlayerError(const QString &message);

private:
    QMediaPlayer *current() const;
    QMediaPlayer *ownPlayer();
    void follow(QMediaPlayer *player);

    QUrl m_mrl;
    QMediaPlayer *m_own = nullptr;
    QPointer<QMediaPlayer> m_external;
    QPointer<QMediaPlayer> m_followed;
    bool m_wasPlaying = false;
};

#pragma once

#include "boardjournal.h"
#include "qboarddatahandle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

class QMediaPlayer;
class QTemporaryDir;
class QTimer;
class QRecordPlayerDriver;

// Plays a lesson: its media through Qt Multimedia and, when a board time line lies beside it
// (media path + ".board"), the board through the attached driver at the items' times. A seek
// resets the board and applies every item before the new position. Each stretch actually
// played is reported by segmentOver when a pause, a seek, a stop or the end closes it.
//
// Opening reads the board items only: embedded resources (slides, pictures) stay in the time line
// and are copied out to a file when first drawn, so a lesson of hundreds of slides opens in the
// memory its items take.
//
// Media that does not load within loadTimeout() (a missing decoder can stall silently) is
// given up with loadFailed().
class QRecordPlayer : public QObject
{
    Q_OBJECT
public:
    explicit QRecordPlayer(QObject *parent = nullptr);
    ~QRecordPlayer() override;

    // The scene's video object: it is handed the media player (its "mediaPlayer" property) so
    // that it shows and reports this player's media.
    void attachQmlPlayer(QObject *qmlPlayer);
    void attachDriver(QRecordPlayerDriver *driver);

    long open(const QString &videoPath);
    bool boardOpend() const { return m_boardOpen; }
    long play();
    long pause();
    long stop();
    long seek(qint64 ms);
    // Local file of a resource embedded in the lesson's time line; "" when there is none.
    QString getResourcePath(const QString &id);

    QString mediaPath() const { return m_mediaPath; }
    bool isPlaying() const { return m_playing; }
    // Where the stretch being played now began, -1 when nothing plays: segmentOver reports it
    // only when it closes, so a caller that keeps the watch safe while playing asks for it.
    qint64 openStretchStart() const { return m_playing ? m_stretchStart : -1; }
    bool isLoaded() const { return m_loaded; }
    qint64 position() const;
    qint64 duration() const;
    int loadTimeout() const { return m_loadTimeoutMs; }
    void setLoadTimeout(int ms) { m_loadTimeoutMs = ms; }
    QMediaPlayer *mediaPlayer() const { return m_media; }
    const QVector<const QBoardDataHandle *> &boardItems() const { return m_itemView; }
    // What a seek to positionMs hands the driver after resetting the board: the items that draw
    // the page shown there as it stood (the page's own items and the last background before).
    QVector<const QBoardDataHandle *> boardStateAt(qint64 positionMs) const;

signals:
    void segmentOver(qint64 start, qint64 end);
    void loaded();
    void loadFailed(const QString &reason);
    void finished();

private:
    void onMediaStatus(int status);
    void onTick();
    void applyDue(qint64 positionMs);
    int itemsBefore(qint64 positionMs) const;
    long pageShownBefore(int end) const;
    // The items that draw `page` as it stood before item `end`: the last background before it
    // and the page's own items, in order.
    QVector<const QBoardDataHandle *> pageStateBefore(int end, long page) const;
    void closeStretch(qint64 endMs);
    void clearLesson();

    QMediaPlayer *m_media;
    QTimer *m_tick;
    QTimer *m_loadTimer;
    QPointer<QObject> m_qmlPlayer;
    QRecordPlayerDriver *m_driver = nullptr;
    int m_loadTimeoutMs = 30000;

    QString m_mediaPath;
    bool m_loaded = false;
    bool m_boardOpen = false;
    bool m_playing = false;
    bool m_needsReset = true;
    qint64 m_stretchStart = 0;
    qint64 m_seekTarget = -1;
    QElapsedTimer m_seekClock;
    int m_nextItem = 0;
    // The page the board shows, so that turning to another page first redraws that page as it
    // stood; kNoPageShown before any page item was applied.
    static constexpr long kNoPageShown = -2;
    long m_boardPage = kNoPageShown;

    std::vector<std::unique_ptr<QBoardDataHandle>> m_items;
    QVector<const QBoardDataHandle *> m_itemView;
    QString m_journalPath;
    QHash<QString, BoardJournalResource> m_resources;
    QHash<QString, QString> m_extracted;
    std::unique_ptr<QTemporaryDir> m_resourceDir;
};

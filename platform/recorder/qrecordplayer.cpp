/*
 * Plays a lesson's media and replays its board time line in step with it. open() settles the
 * lesson pair, reads the journal into handles sorted by time, and starts loading the media under a
 * load timer; status and error signals then emit loaded() or loadFailed(). While playing, a 20 ms
 * tick passes the items due at the current position to the driver, rebuilding the board when the
 * page changes, and seek() rebuilds it from the items before the target. Each stretch played
 * between play() and pause, stop, seek, a new open or the end is reported through segmentOver().
 * getResourcePath() copies embedded resources out of the journal into a temporary folder when
 * first asked for.
 */
#include "qrecordplayer.h"
#include "lessonpair.h"

#include "qrecordplayerdriver.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

// While a seek settles the media may still report where it was; readings this far past the
// target shortly after a seek are stale.
const qint64 kStaleSeekMs = 1000;
// Only readings taken within this long after the last seek are second-guessed; after that the
// media's position is taken as it is.
const qint64 kSeekSettleMs = 1500;

// Keeps the suffix only when it is one to eight ASCII letters or digits: "a.png" gives "png",
// while "a.p-g" or a name without a suffix gives an empty string.
QString safeSuffix(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

} // namespace

QRecordPlayer::QRecordPlayer(QObject *parent)
    : QObject(parent)
    , m_media(new QMediaPlayer(this))
    , m_tick(new QTimer(this))
    , m_loadTimer(new QTimer(this))
{
    // The media reports its position every 50 ms while the tick polls every 20 ms, so items are
    // applied close to their time stamps.
    m_media->setNotifyInterval(50);
    m_tick->setInterval(20);
    m_tick->setTimerType(Qt::PreciseTimer);
    // Started by open() and stopped by the first loaded status, an error or invalid media; if it
    // fires first, the load is abandoned.
    m_loadTimer->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, &QRecordPlayer::onTick);
    connect(m_media,
            &QMediaPlayer::mediaStatusChanged,
            this,
            [this](QMediaPlayer::MediaStatus status) { onMediaStatus(int(status)); });
    connect(m_media,
            QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error),
            this,
            [this](QMediaPlayer::Error error) {
                if (error == QMediaPlayer::NoError)
                    return;
                const QString reason = m_media->errorString();
                qWarning().noquote() << "recorder: cannot play" << m_mediaPath << reason;
                // Only an error that comes before loading ends the load; later errors are just
                // logged.
                if (!m_loaded) {
                    m_loadTimer->stop();
                    emit loadFailed(reason);
                }
            });
    // Abandons media that reported no loaded status within m_loadTimeoutMs, and clears it so that
    // play() and seek() return -1 from then on.
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        if (m_loaded)
            return;
        qWarning().noquote() << "recorder: media did not load in time:" << m_mediaPath;
        m_media->stop();
        m_media->setMedia(QMediaContent());
        m_playing = false;
        m_tick->stop();
        emit loadFailed(QStringLiteral("the media did not load within %1 ms").arg(m_loadTimeoutMs));
    });
}

// Disconnecting keeps any signal the media emits while it is destroyed as a child from reaching
// the handlers of this object.
QRecordPlayer::~QRecordPlayer()
{
    m_tick->stop();
    m_media->disconnect(this);
}

void QRecordPlayer::attachQmlPlayer(QObject *qmlPlayer)
{
    // Hands the QMediaPlayer to the QML object through its "mediaPlayer" property; a null object
    // only clears the stored pointer.
    m_qmlPlayer = qmlPlayer;
    if (qmlPlayer)
        qmlPlayer->setProperty("mediaPlayer", QVariant::fromValue<QObject *>(m_media));
}

void QRecordPlayer::attachDriver(QRecordPlayerDriver *driver)
{
    // May be null: every driver call in this class checks for it first.
    m_driver = driver;
}

// Resetting m_resourceDir deletes the QTemporaryDir and, with its default auto-remove, the
// extracted files; m_needsReset makes the next play() clear the driver's board.
void QRecordPlayer::clearLesson()
{
    m_items.clear();
    m_itemView.clear();
    m_resources.clear();
    m_extracted.clear();
    m_resourceDir.reset();
    m_journalPath.clear();
    m_boardOpen = false;
    m_nextItem = 0;
    m_boardPage = kNoPageShown;
    m_needsReset = true;
}

long QRecordPlayer::open(const QString &videoPath)
{
    // Closes the running stretch first, so that the time already played of the previous lesson is
    // reported.
    if (m_playing)
        closeStretch(position());
    m_playing = false;
    m_tick->stop();
    m_media->stop();
    clearLesson();
    m_mediaPath = videoPath;
    m_loaded = false;
    m_seekTarget = -1;

    // A process killed while putting a new take in place may have left one file of each take.
    LessonPair::settle(videoPath);
    // Resource bytes stay in the journal; only their offsets and sizes are kept, for
    // getResourcePath(). A missing or unreadable journal leaves m_boardOpen false, so the media
    // plays without a board.
    BoardJournalContents contents;
    const QString journal = videoPath + QStringLiteral(".board");
    if (BoardJournal::read(journal, &contents, false)) {
        m_boardOpen = true;
        m_journalPath = journal;
        m_items.reserve(size_t(contents.items.size()));
        for (const BoardJournalItem &item : qAsConst(contents.items)) {
            // Whole-board items become NoPage handles whatever page id they were stored with;
            // applyDue() and pageStateBefore() treat them as backgrounds.
            m_items.emplace_back(new QBoardDataHandle(
                item.timeMs, item.wholeBoard ? QBoardDataHandle::NoPage : item.pageId, item.bytes));
        }
        // The journal is in the order items were put, which is time order; keep it stable.
        std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
            return a->timeStamp() < b->timeStamp();
        });
        // Non-owning pointers in the same order; m_items owns the handles, so the view must be
        // cleared together with it, as clearLesson() does.
        for (const auto &item : m_items)
            m_itemView.append(item.get());
        for (const BoardJournalResource &res : qAsConst(contents.resources))
            m_resources.insert(res.id, res); // a resource put again replaces the earlier one
    }

    // The board is read even when the media is missing; open() then returns -1 and emits
    // loadFailed() before returning, and the cleared media makes play() and seek() refuse.
    if (!QFileInfo(videoPath).isFile()) {
        m_media->setMedia(QMediaContent());
        emit loadFailed(QStringLiteral("no media at ") + videoPath);
        return -1;
    }
    m_media->setMedia(QUrl::fromLocalFile(QFileInfo(videoPath).absoluteFilePath()));
    // 0 only means loading has started; the result arrives later through onMediaStatus(), the
    // error signal or the load timer.
    m_loadTimer->start(m_loadTimeoutMs);
    return 0;
}

void QRecordPlayer::onMediaStatus(int status)
{
    switch (QMediaPlayer::MediaStatus(status)) {
    // The first of these statuses counts as loaded, once; later buffering changes emit nothing.
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        if (!m_loaded) {
            m_loaded = true;
            m_loadTimer->stop();
            emit loaded();
        }
        break;
    // The timer is stopped in any case, but a failure is reported only while the media is still
    // loading.
    case QMediaPlayer::InvalidMedia:
        m_loadTimer->stop();
        if (!m_loaded)
            emit loadFailed(m_media->errorString());
        break;
    case QMediaPlayer::EndOfMedia: {
        // When the duration is unknown or smaller than where the stretch began, end equals the
        // start, and closeStretch() reports nothing.
        const qint64 end = qMax(duration(), m_stretchStart);
        // Applies every item that is left, including any stamped after the media's end, so that
        // the board is left in its final state.
        applyDue(std::numeric_limits<qint64>::max());
        if (m_playing)
            closeStretch(end);
        m_playing = false;
        m_tick->stop();
        // The board keeps its final state; playing again starts over.
        m_needsReset = true;
        m_nextItem = 0;
        emit finished();
        break;
    }
    default:
        break;
    }
}

qint64 QRecordPlayer::position() const
{
    // For example, after seek(10000) the media may still report 62000: within 1500 ms of the seek,
    // any reading above 11000 is taken as stale and 10000 is returned instead, while readings up
    // to 11000 pass so that normal progress is not frozen.
    const qint64 p = m_media->position();
    if (m_seekTarget >= 0 && m_seekClock.isValid() && m_seekClock.elapsed() < kSeekSettleMs
        && p > m_seekTarget + kStaleSeekMs)
        return m_seekTarget;
    return p;
}

qint64 QRecordPlayer::duration() const
{
    return m_media->duration();
}

long QRecordPlayer::play()
{
    // Refuses when no media is set, as after a failed open() or a load timeout.
    if (m_media->media().isNull())
        return -1;
    bool fromStart = false;
    // After open(), stop() or the end, the driver's board is reset and the items are applied again
    // from the first.
    if (m_needsReset) {
        m_needsReset = false;
        m_nextItem = 0;
        m_boardPage = kNoPageShown;
        fromStart = true;
        if (m_driver && m_boardOpen)
            m_driver->resetBoard();
    }
    if (!m_playing) {
        m_playing = true;
        // After the end the media may still report its last position until it starts over.
        m_stretchStart = fromStart ? 0 : position();
    }
    m_media->play();
    m_tick->start();
    // One tick right away applies the items due at the current position, such as those stamped 0
    // on a fresh start, without waiting 20 ms.
    onTick();
    return 0;
}

long QRecordPlayer::pause()
{
    if (!m_playing)
        return 0;
    // The position is read once, before pausing, and is used both for the last items and for the
    // stretch end, so the two agree.
    const qint64 p = position();
    m_media->pause();
    m_playing = false;
    m_tick->stop();
    applyDue(p);
    closeStretch(p);
    return 0;
}

long QRecordPlayer::stop()
{
    if (m_playing)
        closeStretch(position());
    m_playing = false;
    m_tick->stop();
    m_media->stop();
    // The board is left as it stands; the next play() resets it.
    m_needsReset = true;
    m_nextItem = 0;
    m_boardPage = kNoPageShown;
    return 0;
}

long QRecordPlayer::seek(qint64 ms)
{
    if (m_media->media().isNull())
        return -1;
    // Clamps to 0 through the duration, and only to 0 while the duration is unknown: seek(-5) goes
    // to 0, and seek(99999) on 60000 ms media goes to 60000.
    ms = qMax<qint64>(0, ms);
    if (duration() > 0)
        ms = qMin(ms, duration());
    if (m_playing)
        closeStretch(position());
    m_media->setPosition(ms);
    // These two feed the stale-reading check in position().
    m_seekTarget = ms;
    m_seekClock.start();
    if (m_boardOpen) {
        // Rebuilds the board for the target from the items stamped strictly before ms on the page
        // shown then, with the latest background; items stamped exactly at ms are left for
        // applyDue().
        m_nextItem = itemsBefore(ms);
        m_boardPage = pageShownBefore(m_nextItem);
        if (m_driver) {
            m_driver->resetBoard();
            m_driver->applyItemsBefore(pageStateBefore(m_nextItem, m_boardPage), ms);
        }
    }
    // A seek leaves the board already rebuilt, so a later play() does not reset it, even after
    // stop() or the end.
    m_needsReset = false;
    // When paused, the next play() takes the stretch start from position() instead.
    if (m_playing)
        m_stretchStart = ms;
    return 0;
}

void QRecordPlayer::onTick()
{
    if (m_playing)
        applyDue(position());
}

void QRecordPlayer::applyDue(qint64 positionMs)
{
    if (!m_boardOpen)
        return;
    // Applies the items in time order up to and including positionMs; m_nextItem is the first item
    // not yet applied.
    while (m_nextItem < m_itemView.size() && m_itemView.at(m_nextItem)->timeStamp() <= positionMs) {
        const QBoardDataHandle *item = m_itemView.at(m_nextItem);
        const long page = item->pageId();
        // A lesson's pages share one board: turning to another page shows that page as it stood,
        // not on top of the one before.
        if (page != QBoardDataHandle::NoPage && page != m_boardPage) {
            // For items A (page 1, 100 ms), B (page 2, 200 ms) and C (page 1, 300 ms), reaching C
            // resets the board and re-applies A with the latest background before C. The first
            // page shown after kNoPageShown is drawn on top without a reset.
            if (m_boardPage != kNoPageShown && m_driver) {
                m_driver->resetBoard();
                m_driver->applyItemsBefore(pageStateBefore(m_nextItem, page),
                                           item->timeStamp() + 1);
            }
            m_boardPage = page;
        }
        ++m_nextItem;
        if (m_driver)
            m_driver->applyItem(item);
    }
}

// Counts the items stamped strictly before positionMs by binary search, which relies on the sort
// in open(): stamps 0, 100, 100, 250 at position 100 give 1.
int QRecordPlayer::itemsBefore(qint64 positionMs) const
{
    return int(std::lower_bound(
                   m_itemView.cbegin(),
                   m_itemView.cend(),
                   positionMs,
                   [](const QBoardDataHandle *item, qint64 t) { return item->timeStamp() < t; })
               - m_itemView.cbegin());
}

// Gives kNoPageShown when only background items, or none, come before end.
long QRecordPlayer::pageShownBefore(int end) const
{
    // The board shows the page of the last page item before the position, as it stood then.
    for (int i = end - 1; i >= 0; --i) {
        if (m_itemView.at(i)->pageId() != QBoardDataHandle::NoPage)
            return m_itemView.at(i)->pageId();
    }
    return kNoPageShown;
}

// What the board shows at positionMs, in the same form that seek() hands the driver.
QVector<const QBoardDataHandle *> QRecordPlayer::boardStateAt(qint64 positionMs) const
{
    const int end = itemsBefore(positionMs);
    return pageStateBefore(end, pageShownBefore(end));
}

// Only the last background before end is kept, and it goes first so that page items draw over it.
// Items bg1, p1a, bg2, p2a, p1b with end 5 and page 1 give bg2, p1a, p1b. An end past the count is
// capped.
QVector<const QBoardDataHandle *> QRecordPlayer::pageStateBefore(int end, long page) const
{
    QVector<const QBoardDataHandle *> items;
    const QBoardDataHandle *background = nullptr;
    for (int i = 0; i < end && i < m_itemView.size(); ++i) {
        const QBoardDataHandle *item = m_itemView.at(i);
        if (item->pageId() == QBoardDataHandle::NoPage)
            background = item;
        else if (item->pageId() == page)
            items.append(item);
    }
    if (background)
        items.prepend(background);
    return items;
}

// A stretch that would end at or before its start is not reported; the next stretch starts at
// endMs either way.
void QRecordPlayer::closeStretch(qint64 endMs)
{
    if (endMs > m_stretchStart)
        emit segmentOver(m_stretchStart, endMs);
    m_stretchStart = endMs;
}

// Returns the path of a file holding the resource's bytes, or an empty string when the id is
// unknown, the folder cannot be made or the copy fails. Each id is copied at most once per lesson,
// and later calls return the cached path.
QString QRecordPlayer::getResourcePath(const QString &id)
{
    const auto done = m_extracted.constFind(id);
    if (done != m_extracted.constEnd())
        return done.value();
    const auto it = m_resources.constFind(id);
    if (it == m_resources.constEnd())
        return QString();
    if (!m_resourceDir) {
        // Made when first needed, and kept until clearLesson() drops it on the next open().
        m_resourceDir.reset(
            new QTemporaryDir(QDir::tempPath() + QStringLiteral("/lesson-resources-XXXXXX")));
        if (!m_resourceDir->isValid()) {
            m_resourceDir.reset();
            return QString();
        }
    }
    // The id comes from the lesson file: it never becomes part of a path, only its hash and a
    // plain suffix do.
    QString suffix = safeSuffix(id);
    if (suffix.isEmpty())
        suffix = safeSuffix(it->fileName);
    // The name is the first 20 hex digits of the id's SHA-1, plus the suffix taken from the id, or
    // else from the resource's file name.
    QString name = QString::fromLatin1(
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    const QString path = m_resourceDir->filePath(name);
    // Copied out piece by piece, when first drawn: a slide's bytes are never all in memory.
    QFile file(path);
    // A failed open or copy removes the partial file and caches nothing, so a later call tries
    // again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !BoardJournal::copyResource(
            m_journalPath, it.value(), [&file](const char *data, qint64 size) {
                return file.write(data, size) == size;
            })) {
        file.close();
        file.remove();
        return QString();
    }
    file.close();
    m_extracted.insert(id, path);
    return path;
}

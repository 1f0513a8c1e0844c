/*
 * A lesson of about three seconds is recorded once with a known tone, a background item, two
 * resources and a page item every 150 ms alternating between pages 0 and 1, while m_items keeps
 * what was put and when. Tests then play it with QRecordPlayer and a BoardLog driver and compare
 * what the driver applied with boardAt(), which rebuilds from m_items what the board shows at a
 * moment. Other tests cover the segmentOver signals at pause, seek, stop and end, media without a
 * board, media that cannot load, and resources written out to local files.
 */
#include "lessonfixture.h"
#include "qrecordplayer.h"
#include "qrecordplayerdriver.h"

#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The board as a driver sees it: what was applied since the last reset.
class BoardLog : public QRecordPlayerDriver
{
public:
    // Only when set does applyItem check timing; left null, the early check is off.
    QRecordPlayer *player = nullptr;
    QStringList applied;
    int resets = 0;
    int calls = 0;
    // Set when an item is applied while playing before the position has reached its time stamp.
    bool appliedEarly = false;

    // A reset empties the log, so `applied` holds only what was drawn since the last redraw.
    int resetBoard() override
    {
        ++calls;
        ++resets;
        applied.clear();
        return 0;
    }
    int applyItem(const QBoardDataHandle *item) override
    {
        ++calls;
        // While playing, an item is due once playback has reached its time.
        if (player && player->isPlaying() && player->position() < item->timeStamp())
            appliedEarly = true;
        applied << QString::fromUtf8(item->data(), item->size());
        return 0;
    }
    // Applies, in the given order, only items stamped strictly before positionMs and returns
    // value() of the last one applied, or 0 when none is.
    int applyItemsBefore(const QVector<const QBoardDataHandle *> &items, qint64 positionMs) override
    {
        ++calls;
        int value = 0;
        for (const QBoardDataHandle *item : items) {
            if (item->timeStamp() < positionMs) {
                value = item->value();
                applied << QString::fromUtf8(item->data(), item->size());
            }
        }
        return value;
    }
};

// Media loading may first rebuild GStreamer's plugin cache, which takes seconds.
const int kMediaTimeoutMs = 60000;

} // namespace

class TestQRecordPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boardFollowsPlaybackToTheEnd();
    void seekRedrawsTheBoardUpToThePosition_data();
    void seekRedrawsTheBoardUpToThePosition();
    void stretchesCloseAtPauseSeekAndEnd();
    void importedVideoPlaysWithoutBoard();
    void unplayableMediaIsReported_data();
    void unplayableMediaIsReported();
    void resourcesResolveToLocalFiles();

private:
    // What the board shows at `ms`: the last background and the items of the page shown then
    // (the page of the last page item), each put before `ms`.
    QStringList boardAt(qint64 ms) const;

    QTemporaryDir m_dir;
    QString m_lesson;
    struct PutItem
    {
        qint64 time;
        long page; // -1: the whole board
        QString text;
    };
    QVector<PutItem> m_items; // as put
    qint64 m_durationMs = 0;
};

void TestQRecordPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Plain text bytes, which must come back unchanged from the resource lookup.
    QFile picture(m_dir.filePath(QStringLiteral("picture.png")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("not really a picture");
    picture.close();

    m_lesson = m_dir.filePath(QStringLiteral("lesson.mp4"));
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(ToneSourceFactory().factory());
    QCOMPARE(recorder.create(m_lesson, false), 0L);
    QCOMPARE(recorder.putBoardDataStream(R"({"bg":"2.jpg"})", 0), 0L);
    m_items << PutItem{0, -1, QStringLiteral(R"({"bg":"2.jpg"})")};
    QCOMPARE(recorder.start(), 0L);
    QCOMPARE(recorder.putResource(QStringLiteral("{pic}.png"), picture.fileName()), 0L);
    // An id that climbs out of its directory, checked in resourcesResolveToLocalFiles.
    QCOMPARE(recorder.putResource(QStringLiteral("../../escape/me.png"), picture.fileName()), 0L);
    // Each item is stamped with the recording's duration when put, with about 150 ms of wall time
    // between items until the recording reaches 3 s.
    for (int n = 0; recorder.getDuration() < 3000; ++n) {
        const QByteArray text = QByteArray(R"({"x":)") + QByteArray::number(n) + "}";
        const qint64 t = recorder.getDuration();
        // Every item turns the page, so replay must redraw each page on its own.
        recorder.putPageDataStream(text, n % 2);
        m_items << PutItem{t, n % 2, QString::fromUtf8(text)};
        recordFor(150);
    }
    QCOMPARE(recorder.stop(), 0L);
    m_durationMs = recorder.getDuration();
}

// Page starts at -2, which no item has, so before any page item only the background is listed.
// Only items strictly before ms count: with the background at 0, {"x":0} on page 0 at t0 and
// {"x":1} on page 1 at t1, boardAt(t1 + 1) gives the background and {"x":1}. Callers add 1 so an
// item put exactly at a time counts.
QStringList TestQRecordPlayer::boardAt(qint64 ms) const
{
    long page = -2;
    QString background;
    for (const PutItem &item : m_items) {
        if (item.time >= ms)
            continue;
        if (item.page == -1)
            background = item.text;
        else
            page = item.page;
    }
    QStringList texts;
    if (!background.isEmpty())
        texts << background;
    for (const PutItem &item : m_items) {
        if (item.time < ms && item.page == page)
            texts << item.text;
    }
    return texts;
}

void TestQRecordPlayer::boardFollowsPlaybackToTheEnd()
{
    QRecordPlayer player;
    BoardLog board;
    board.player = &player;
    player.attachDriver(&board);
    QCOMPARE(player.open(m_lesson), 0L);
    QVERIFY(player.boardOpend());
    QCOMPARE(player.boardItems().size(), m_items.size());
    QSignalSpy finished(&player, &QRecordPlayer::finished);
    QCOMPARE(player.play(), 0L);
    // play() resets the board once before anything is drawn.
    QCOMPARE(board.resets, 1);
    QVERIFY(finished.wait(kMediaTimeoutMs));
    // At the end the log must equal the whole board, in put order.
    QCOMPARE(board.applied, boardAt(m_durationMs + 1));
    QVERIFY(!board.appliedEarly);
    QVERIFY(qAbs(player.duration() - m_durationMs) < 50);
}

void TestQRecordPlayer::seekRedrawsTheBoardUpToThePosition_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("playing");
    QTest::newRow("forward while playing") << qint64(2200) << true;
    QTest::newRow("back while playing") << qint64(300) << true;
    QTest::newRow("while paused") << qint64(1700) << false;
    QTest::newRow("before every item") << qint64(0) << false;
}

void TestQRecordPlayer::seekRedrawsTheBoardUpToThePosition()
{
    QFETCH(qint64, target);
    QFETCH(bool, playing);
    QRecordPlayer player;
    BoardLog board;
    player.attachDriver(&board);
    QCOMPARE(player.open(m_lesson), 0L);
    QSignalSpy loaded(&player, &QRecordPlayer::loaded);
    QCOMPARE(player.play(), 0L);
    // The count check catches a loaded signal sent before the spy could wait.
    QVERIFY(loaded.count() > 0 || loaded.wait(kMediaTimeoutMs));
    // Past 1000 ms, so 2200 is a jump forward and 300 a jump back.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 1000, kMediaTimeoutMs);
    if (!playing)
        player.pause();
    const int resets = board.resets;
    QCOMPARE(player.seek(target), 0L);
    // A seek redraws from scratch: exactly one more reset, then only the items before the target.
    QCOMPARE(board.resets, resets + 1);
    // The board now shows exactly what straight playback shows at the target.
    QCOMPARE(board.applied, boardAt(target));
    if (playing) {
        // Items applied while playing on must extend the log to match the board just past the
        // paused position.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > target + 400, kMediaTimeoutMs);
        player.pause();
        QCOMPARE(board.applied, boardAt(player.position() + 1));
    }
}

void TestQRecordPlayer::stretchesCloseAtPauseSeekAndEnd()
{
    QRecordPlayer player;
    QSignalSpy segments(&player, &QRecordPlayer::segmentOver);
    QSignalSpy finished(&player, &QRecordPlayer::finished);
    QCOMPARE(player.open(m_lesson), 0L);
    QCOMPARE(player.play(), 0L);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() >= 600, kMediaTimeoutMs);
    player.pause();
    // segmentOver carries the start and end of each stretch played; pausing closes the first, from
    // 0 to at least 600.
    QCOMPARE(segments.count(), 1);
    const qint64 firstEnd = segments.at(0).at(1).toLongLong();
    QCOMPARE(segments.at(0).at(0).toLongLong(), 0LL);
    QVERIFY(firstEnd >= 600);
    // A pause that is paused again, or a seek while paused, plays nothing.
    player.pause();
    player.seek(firstEnd);
    QCOMPARE(segments.count(), 1);

    QCOMPARE(player.play(), 0L);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() >= firstEnd + 300, kMediaTimeoutMs);
    // Seeking while playing closes the stretch at the old position; the next starts at 2000.
    player.seek(2000);
    QCOMPARE(segments.count(), 2);
    QCOMPARE(segments.at(1).at(0).toLongLong(), firstEnd);
    QVERIFY(segments.at(1).at(1).toLongLong() >= firstEnd + 300);
    // Reaching the end closes the third stretch within 100 ms of the recorded duration.
    QVERIFY(finished.wait(kMediaTimeoutMs));
    QCOMPARE(segments.count(), 3);
    QCOMPARE(segments.at(2).at(0).toLongLong(), 2000LL);
    QVERIFY(qAbs(segments.at(2).at(1).toLongLong() - m_durationMs) < 100);
    // Playing again after the end starts over.
    QCOMPARE(player.play(), 0L);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() >= 300 && player.position() < 2000, kMediaTimeoutMs);
    // stop() closes the fourth stretch, which began again at 0.
    player.stop();
    QCOMPARE(segments.count(), 4);
    QCOMPARE(segments.at(3).at(0).toLongLong(), 0LL);
    QVERIFY(segments.at(3).at(1).toLongLong() >= 300);
}

void TestQRecordPlayer::importedVideoPlaysWithoutBoard()
{
    const QString video = m_dir.filePath(QStringLiteral("imported.mp4"));
    // The copy has no ".board" beside it, so the player sees a plain video.
    QVERIFY(QFile::copy(m_lesson, video));
    QRecordPlayer player;
    BoardLog board;
    player.attachDriver(&board);
    QSignalSpy finished(&player, &QRecordPlayer::finished);
    QCOMPARE(player.open(video), 0L);
    QVERIFY(!player.boardOpend());
    QCOMPARE(player.play(), 0L);
    player.seek(2500);
    QVERIFY(finished.wait(kMediaTimeoutMs));
    // Neither play nor seek touches the driver when no board was opened.
    QCOMPARE(board.calls, 0);
    QCOMPARE(player.getResourcePath(QStringLiteral("{pic}.png")), QString());
}

void TestQRecordPlayer::unplayableMediaIsReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("missing file") << "missing.mp4" << QByteArray() << 30000;
    QTest::newRow("not media") << "text.mp4" << QByteArray("just some text\n").repeated(50)
                               << kMediaTimeoutMs;
    // A real lesson given 1 ms to load must fail by timeout rather than by its content.
    QTest::newRow("too slow to load") << "slow.mp4" << QByteArray() << 1;
}

void TestQRecordPlayer::unplayableMediaIsReported()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, timeoutMs);
    QString path = m_dir.filePath(file);
    // The missing-file row writes nothing; empty content means no file.
    if (file == QLatin1String("slow.mp4"))
        QVERIFY(QFile::copy(m_lesson, path));
    else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QRecordPlayer player;
    player.setLoadTimeout(timeoutMs);
    QSignalSpy failed(&player, &QRecordPlayer::loadFailed);
    player.open(path);
    // The count check catches a loadFailed already sent inside open().
    QVERIFY(failed.count() > 0 || failed.wait(kMediaTimeoutMs));
    QVERIFY(!player.isLoaded());
}

void TestQRecordPlayer::resourcesResolveToLocalFiles()
{
    QRecordPlayer player;
    QCOMPARE(player.open(m_lesson), 0L);
    const QString picture = player.getResourcePath(QStringLiteral("{pic}.png"));
    QVERIFY(!picture.isEmpty());
    QVERIFY(picture.endsWith(QLatin1String(".png")));
    QFile f(picture);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not really a picture"));
    // Asking again for the same id gives the same path.
    QCOMPARE(player.getResourcePath(QStringLiteral("{pic}.png")), picture);
    // An id from the file never steers where the resource is written.
    const QString escaped = player.getResourcePath(QStringLiteral("../../escape/me.png"));
    QVERIFY(!escaped.isEmpty());
    // The climbing id lands in the same directory as the other resource.
    QCOMPARE(QFileInfo(escaped).absolutePath(), QFileInfo(picture).absolutePath());
    // An id not in the lesson resolves to an empty string.
    QCOMPARE(player.getResourcePath(QStringLiteral("{unknown}.png")), QString());
}

QTEST_MAIN(TestQRecordPlayer)
#include "tst_qrecordplayer.moc"

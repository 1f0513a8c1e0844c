/*
 * LessonPair::replace puts a media file and its ".board" companion at a target as one pair, and
 * LessonPair::settle finishes or rolls back a replacement that was killed part way, judged from
 * the partial copies and marker named by partialPath and markerPath. replace() walks the outcomes
 * for each kind of source; settleAfterAKill() lays out by hand the files a kill can leave and
 * checks which pair counts afterwards. killedAtRandomPoints() kills the lessonpairwriter helper
 * mid-run and checks that settle always yields one whole take. init() gives every test function
 * and data row an empty directory.
 */
#include "lessonpair.h"
#include "qrecordplayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// An unreadable file reads as "<missing>", which no version's bytes equal, so a comparison fails
// and shows why.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncating keeps a rewritten file from holding the tail of a longer earlier version.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A lesson whose media and board say which version they are, in every byte, and differ in size
// from the other versions, so that a torn or mismatched file shows.
struct Version
{
    QByteArray media;
    QByteArray board;
};

// Media bytes are all `tag` and board bytes its lower case, tag + 32 in ASCII: version('N', 2000,
// 700) gives 2000 'N' and 700 'n' bytes.
Version version(char tag, int mediaBytes, int boardBytes)
{
    return {QByteArray(mediaBytes, tag), QByteArray(boardBytes, char(tag + 32))};
}

} // namespace

class TestLessonPair : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replace_data();
    void replace();
    void settleAfterAKill_data();
    void settleAfterAKill();
    void killedAtRandomPoints();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writePair(const QString &media, const Version &v, bool withBoard = true);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_target;
};

void TestLessonPair::init()
{
    // Resetting deletes the previous row's directory with everything in it, so no files carry over
    // between rows.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_target = path(QStringLiteral("guidance_record.mp4"));
}

void TestLessonPair::writePair(const QString &media, const Version &v, bool withBoard)
{
    write(media, v.media);
    if (withBoard)
        write(media + ".board", v.board);
}

// hadPair places version P at the target first; a named source gets version N, its board written,
// left out, or replaced by a directory. "failed" names the target file replace() must report
// through failedFile.
void TestLessonPair::replace_data()
{
    QTest::addColumn<bool>("hadPair");
    QTest::addColumn<QString>("source");      // "" for none at all
    QTest::addColumn<QString>("sourceBoard"); // "file", "none" or "unreadable"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("failed");   // "media", "board" or ""
    QTest::addColumn<QString>("expected"); // "new", "previous", "new media alone"
    QTest::newRow("first pair") << false << "0.mp4"
                                << "file" << true << ""
                                << "new";
    QTest::newRow("replaces the previous pair") << true << "1.mp4"
                                                << "file" << true << ""
                                                << "new";
    QTest::newRow("no media: the previous pair stays") << true << ""
                                                       << "none" << false << "media"
                                                       << "previous";
    QTest::newRow("board cannot be read: the previous pair stays")
        << true << "1.mp4"
        << "unreadable" << false << "board"
        << "previous";
    QTest::newRow("no board: media alone, the old board goes") << true << "1.mp4"
                                                               << "none" << false << "board"
                                                               << "new media alone";
    // Source and target are one path, so nothing is written for the source and success must leave
    // the previous pair untouched.
    QTest::newRow("the pair onto itself") << true << "guidance_record.mp4"
                                          << "file" << true << ""
                                          << "previous";
}

void TestLessonPair::replace()
{
    QFETCH(bool, hadPair);
    QFETCH(QString, source);
    QFETCH(QString, sourceBoard);
    QFETCH(bool, ok);
    QFETCH(QString, failed);
    QFETCH(QString, expected);
    const Version previous = version('P', 3000, 500);
    const Version next = version('N', 2000, 700);
    if (hadPair)
        writePair(m_target, previous);
    // The "no media" row points at absent.mp4, which is never created.
    const QString sourceMedia = path(source.isEmpty() ? QStringLiteral("absent.mp4") : source);
    // When the source is the target, writing N there would destroy the previous pair the row
    // expects to stay.
    if (!source.isEmpty() && sourceMedia != m_target) {
        writePair(sourceMedia, next, sourceBoard == QLatin1String("file"));
        if (sourceBoard == QLatin1String("unreadable")) // a folder where the file should be
            QVERIFY(QDir().mkpath(sourceMedia + ".board"));
    }

    QString error, failedFile;
    QCOMPARE(LessonPair::replace(sourceMedia, m_target, &error, &failedFile), ok);
    // The error text is set exactly when replace() fails.
    QCOMPARE(error.isEmpty(), ok);
    // A media failure is reported on the target itself, a board failure on the target's ".board".
    const QString failedExpected = failed == QLatin1String("media")   ? m_target
                                   : failed == QLatin1String("board") ? m_target + ".board"
                                                                      : QString();
    QCOMPARE(failedFile, failedExpected);

    if (expected == QLatin1String("previous")) {
        QCOMPARE(contents(m_target), previous.media);
        QCOMPARE(contents(m_target + ".board"), previous.board);
    } else {
        QCOMPARE(contents(m_target), next.media);
        // In the media-alone case the old board must be gone, so new media is never paired with
        // the previous board.
        QCOMPARE(QFileInfo::exists(m_target + ".board"), expected == QLatin1String("new"));
        if (expected == QLatin1String("new"))
            QCOMPARE(contents(m_target + ".board"), next.board);
    }
    // The run's files stay, and nothing is left on the way.
    if (!source.isEmpty())
        QCOMPARE(contents(sourceMedia), sourceMedia == m_target ? previous.media : next.media);
    // Only files are listed, so the directory made for the unreadable case does not count; a
    // leftover ".partial" or ".pair" file would fail the row.
    const QStringList left = QDir(m_dir->path()).entryList(QDir::Files);
    for (const QString &name : left)
        QVERIFY2(!name.endsWith(QLatin1String(".partial"))
                     && !name.endsWith(QLatin1String(".pair")),
                 qPrintable(name));
}

// The marker divides the outcomes: without it the previous pair counts, with it the new one, its
// text saying whether a board comes along.
void TestLessonPair::settleAfterAKill_data()
{
    // What a killed replacement can leave beside the previous pair, and what counts afterwards.
    QTest::addColumn<bool>("partialMedia");
    QTest::addColumn<bool>("partialBoard");
    QTest::addColumn<QString>("marker"); // "" when it was not written yet
    QTest::addColumn<bool>("mediaMoved");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("opened"); // the next reader is the player, not a settle() of our own
    QTest::newRow("killed while copying the media")
        << true << false << "" << false << "previous" << false;
    QTest::newRow("killed while copying the board")
        << true << true << "" << false << "previous" << false;
    QTest::newRow("killed right after the marker")
        << true << true << "board\n" << false << "new" << false;
    QTest::newRow("killed between the two renames")
        << false << true << "board\n" << true << "new" << false;
    QTest::newRow("killed after both renames")
        << false << false << "board\n" << true << "new" << false;
    QTest::newRow("new media alone, killed after the marker")
        << true << false << "no board\n" << false << "new media alone" << false;
    // Opening a take to play it reads the pair: it must not see one file of each take.
    QTest::newRow("killed between the two renames, then played")
        << false << true << "board\n" << true << "new" << true;
    QTest::newRow("killed while copying the board, then played")
        << true << true << "" << false << "previous" << true;
}

void TestLessonPair::settleAfterAKill()
{
    QFETCH(bool, partialMedia);
    QFETCH(bool, partialBoard);
    QFETCH(QString, marker);
    QFETCH(bool, mediaMoved);
    QFETCH(QString, expected);
    QFETCH(bool, opened);
    const Version previous = version('P', 3000, 500);
    const Version next = version('N', 2000, 700);
    writePair(m_target, previous);
    if (partialMedia)
        write(LessonPair::partialPath(m_target), next.media.left(next.media.size() / 2));
    if (partialBoard)
        write(LessonPair::partialPath(m_target + ".board"), next.board);
    if (mediaMoved)
        write(m_target, next.media);
    // Once the marker exists the partial media must be complete, and when both renames were done
    // the new board already sits at the target.
    if (!marker.isEmpty()) {
        // The marker is only written once the copies are complete.
        if (partialMedia)
            write(LessonPair::partialPath(m_target), next.media);
        if (mediaMoved && !partialBoard)
            write(m_target + ".board", next.board);
        write(LessonPair::markerPath(m_target), marker.toUtf8());
    }

    if (opened) {
        QRecordPlayer player;
        // open() must settle the pair itself before reading; its result is not checked, only the
        // files it leaves.
        player.open(m_target);
    } else {
        LessonPair::settle(m_target);
    }
    if (expected == QLatin1String("previous")) {
        QCOMPARE(contents(m_target), previous.media);
        QCOMPARE(contents(m_target + ".board"), previous.board);
    } else if (expected == QLatin1String("new")) {
        QCOMPARE(contents(m_target), next.media);
        QCOMPARE(contents(m_target + ".board"), next.board);
    } else {
        QCOMPARE(contents(m_target), next.media);
        QVERIFY(!QFileInfo::exists(m_target + ".board"));
    }
    // Two files for a pair, one for media alone: every partial copy and the marker must be gone.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), expected.contains("alone") ? 1 : 2);
}

void TestLessonPair::killedAtRandomPoints()
{
    const QString writer = QCoreApplication::applicationDirPath() + "/lessonpairwriter";
    if (!QFileInfo(writer).isExecutable())
        QSKIP("the lessonpairwriter helper was not built beside the test");
    // Two takes of different sizes, large enough that a copy is caught half way now and then.
    const Version first = version('A', 6 << 20, 1 << 20);
    const Version second = version('B', 5 << 20, 3 << 20);
    const QString one = path(QStringLiteral("0.mp4"));
    const QString two = path(QStringLiteral("1.mp4"));
    writePair(one, first);
    writePair(two, second);
    // The target starts as a whole first take, so every round begins from a complete pair.
    QVERIFY(LessonPair::replace(one, m_target));

    int halfDone = 0;
    // A fixed seed repeats the same kill times on every run; each wait is 30 to 429 ms.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 24; ++round) {
        QProcess process;
        process.start(writer, {m_target, one, two});
        QVERIFY(process.waitForStarted());
        QThread::msleep(30 + random.bounded(400));
        // The helper loops until killed, so a process that has already exited failed on its own.
        QCOMPARE(process.state(), QProcess::Running); // it stops only when killed
        process.kill();
        QVERIFY(process.waitForFinished());

        // A marker still present means the kill came after the copies were complete, while the
        // pair was being renamed into place.
        if (QFileInfo::exists(LessonPair::markerPath(m_target)))
            ++halfDone;
        LessonPair::settle(m_target);
        const QByteArray media = contents(m_target);
        const QByteArray board = contents(m_target + ".board");
        const bool isFirst = media == first.media && board == first.board;
        const bool isSecond = media == second.media && board == second.board;
        QVERIFY2(isFirst || isSecond,
                 qPrintable(QString("round %1: media of %2 bytes, board of %3 bytes")
                                .arg(round)
                                .arg(media.size())
                                .arg(board.size())));
        // Both source pairs plus the settled target pair make six; a leftover partial copy or
        // marker would raise the count.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 6);
    }
    qInfo("%d of 24 kills came while the new pair was being renamed into place", halfDone);
}

QTEST_GUILESS_MAIN(TestLessonPair)
#include "tst_lessonpair.moc"

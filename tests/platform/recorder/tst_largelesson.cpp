/*
 * A lesson whose board journal holds 200 random half-megabyte slides is built once in
 * initTestCase. Each row of withinAMemoryCap then either opens it in a QRecordPlayer or continues
 * it with createFromSource, while a MemoryCap holds the process's data segment to its current size
 * plus kAllowedBytes. The last slide's bytes are kept aside and compared with what comes back,
 * from the player's resource file or from the continued journal. The cap is scoped so it is lifted
 * before whole files are read for checking.
 */
#include "audiosource.h"
#include "boardjournal.h"
#include "qrecordplayer.h"
#include "qvantorrecorder.h"

#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Together 200 × 512 KiB = 100 MiB of slides, more than twice kAllowedBytes.
const int kSlides = 200;
const int kSlideBytes = 512 * 1024;
// What opening or continuing a lesson may take beyond what the process already holds: far less
// than the lesson's 100 MB of slides.
const qint64 kAllowedBytes = 48LL << 20;

// The "VmData:" line gives kB, so "VmData:   20480 kB" yields 20480 × 1024 = 20971520 bytes; -1
// when the file cannot be opened or has no such line.
qint64 vmDataBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Lets the process's data grow by at most `bytes` while it lives; allocations past that fail.
class MemoryCap
{
public:
    // Only the soft limit is lowered, to the measured size plus `bytes`; nothing changes when the
    // size or limit cannot be read or the new value would pass a finite hard limit.
    explicit MemoryCap(qint64 bytes)
    {
        const qint64 now = vmDataBytes();
        if (now < 0 || getrlimit(RLIMIT_DATA, &m_previous) != 0)
            return;
        rlimit capped = m_previous;
        capped.rlim_cur = rlim_t(now + bytes);
        if (m_previous.rlim_max != RLIM_INFINITY && capped.rlim_cur > m_previous.rlim_max)
            return;
        m_active = setrlimit(RLIMIT_DATA, &capped) == 0;
    }
    ~MemoryCap()
    {
        // Restores the limits read in the constructor, so the cap ends with its scope even when a
        // QSKIP or failed check leaves early.
        if (m_active)
            setrlimit(RLIMIT_DATA, &m_previous);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_previous{};
    bool m_active = false;
};

// For example slideId(199) is "{slide-199}.JPG", the id of the last slide.
QString slideId(int n)
{
    return QStringLiteral("{slide-%1}.JPG").arg(n);
}

} // namespace

// A lesson of 200 slide pages (100 MB of embedded pictures) opens, draws its slides and is
// continued while the process may use only a fraction of that: resources stay in the file
// until they are drawn or copied.
class TestLargeLesson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withinAMemoryCap_data();
    void withinAMemoryCap();

private:
    QTemporaryDir m_dir;
    QString m_media;
    QByteArray m_lastSlide;
};

void TestLargeLesson::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer holds freed memory back in quarantine, so a cap on the data "
          "size would measure the sanitizer, not this code");
#endif
    QVERIFY(m_dir.isValid());
    m_media = m_dir.filePath(QStringLiteral("lesson.mp4"));
    {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        QCOMPARE(recorder.create(m_media, false), 0L);
        QCOMPARE(recorder.start(), 0L);
        // Records kSlides * 2 + 100 = 500 ms, past the journal's last time stamp of 398 ms.
        QTest::qWait(kSlides * 2 + 100);
        QCOMPARE(recorder.stop(), 0L);
    }
    // The time line written again: a slide and a stroke per page, 2 ms apart.
    BoardJournalWriter journal;
    QVERIFY(journal.create(m_media + QStringLiteral(".board")));
    QByteArray slide(kSlideBytes, Qt::Uninitialized);
    // A fixed seed gives the same slides on every run; fillRange refills all 131072 words of the
    // buffer for each page.
    QRandomGenerator random(5);
    for (int page = 0; page < kSlides; ++page) {
        random.fillRange(reinterpret_cast<quint32 *>(slide.data()), kSlideBytes / 4);
        // Each page gets its resource and two items at page * 2 ms, one naming the slide under
        // "ppt" and one stroke: 400 items and 200 resources.
        QVERIFY(journal.appendResource(page * 2, slideId(page), QStringLiteral("s.jpg"), slide));
        QVERIFY(journal.appendItem(
            page * 2, page, false, "{\"ppt\":\"" + slideId(page).toUtf8() + "\"}"));
        QVERIFY(journal.appendItem(page * 2, page, false, R"({"x":[1,2,3,4],"t":0,"w":4,"c":0})"));
    }
    journal.close();
    // Only the last page's bytes remain in the buffer.
    m_lastSlide = slide;
    QVERIFY(QFileInfo(m_media + QStringLiteral(".board")).size() > 2 * kAllowedBytes);
}

void TestLargeLesson::withinAMemoryCap_data()
{
    QTest::addColumn<bool>("continued");
    QTest::newRow("the player opens it and draws the last slide") << false;
    QTest::newRow("a recording continues from its end") << true;
}

void TestLargeLesson::withinAMemoryCap()
{
    QFETCH(bool, continued);
    const QString last = slideId(kSlides - 1);
    if (!continued) {
        // The player is built before the cap measures its baseline, so only what open and
        // getResourcePath take counts against the allowance.
        QRecordPlayer player;
        QString slideFile;
        {
            MemoryCap cap(kAllowedBytes);
            if (!cap.isActive())
                QSKIP("the data size of this process cannot be limited here");
            QCOMPARE(player.open(m_media), 0L);
            QCOMPARE(player.boardItems().size(), 2 * kSlides);
            slideFile = player.getResourcePath(last);
        }
        QFile file(slideFile);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(slideFile));
        QVERIFY(file.readAll() == m_lastSlide);
        return;
    }
    const QString path = m_dir.filePath(QStringLiteral("continued.mp4"));
    {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        MemoryCap cap(kAllowedBytes);
        if (!cap.isActive())
            QSKIP("the data size of this process cannot be limited here");
        // Passes kSlides * 2 = 400, just past the last time stamp, and expects one page entry per
        // slide to come across under the cap.
        QCOMPARE(recorder.createFromSource(path, m_media, kSlides * 2), 0L);
        QCOMPARE(recorder.getPageDataMap().size(), kSlides);
        QCOMPARE(recorder.stop(), 0L);
    }
    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(path + QStringLiteral(".board"), &journal, false));
    QCOMPARE(journal.items.size(), 2 * kSlides);
    QCOMPARE(journal.resources.size(), kSlides);
    QCOMPARE(journal.resources.last().id, last);
    QVERIFY(BoardJournal::readResource(path + QStringLiteral(".board"), journal.resources.last())
            == m_lastSlide);
}

QTEST_GUILESS_MAIN(TestLargeLesson)
#include "tst_largelesson.moc"

/*
 * Exercises QVantorRecorder end to end: each test hands it a voice source through
 * setAudioSourceFactory, drives create or createFromSource, then start, pause and stop while
 * recordFor lets time pass, and finally checks the written MP4 with ffprobe or ffmpeg and the
 * ".board" journal with BoardJournal::read. Durations are counted in samples at 44100 Hz mono, so
 * expected milliseconds are derived from the samples the tone source produced. The continuation
 * tests decode both files and compare PCM sample by sample around the cut point. A custom main
 * lets the same binary run as a child that records until killed, so recovery is tried on a real
 * crash.
 */
#include "boardjournal.h"
#include "lessonfixture.h"
#include "qvantorrecorder.h"

#include <QAudioDeviceInfo>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// A voice source that claims to be a microphone but fails or stays mute.
class BrokenDevice : public QRecorderAudioSource
{
public:
    // starts decides what start answers: false models a device that refuses to open, true one that
    // opens yet never delivers anything.
    explicit BrokenDevice(bool starts)
        : m_starts(starts)
    {}
    // The sink is never written to, so even a started source delivers no samples at all.
    bool start(QRecorderAudioSink *) override { return m_starts; }
    void suspend() override {}
    void resume() override {}
    void stop() override {}
    // Claiming to be a device makes the recorder handle this source as a microphone, which is the
    // case silenceStandsInForMissingVoice expects to be covered by silence.
    bool isDevice() const override { return true; }

private:
    bool m_starts;
};

} // namespace

class TestQVantorRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pausedTimeDoesNotCount();
    void boardItemsComeBackPerPageInTimeOrder();
    void continuationStartsExactlyAtPosition();
    void continuationRecordsWhileTheSourceIsReencoded();
    void killedRecordingCanBeRecovered();
    void voiceLevelFollowsTheVoice_data();
    void voiceLevelFollowsTheVoice();
    void silenceStandsInForMissingVoice_data();
    void silenceStandsInForMissingVoice();
    void resourcesAreEmbedded();
    void stopAtOnceLeavesAnEmptyLesson();

private:
    // One temporary folder serves the whole run; each test writes under its own file name in it,
    // so outputs of earlier tests stay until the process ends.
    QTemporaryDir m_dir;
};

void TestQVantorRecorder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Skipping in initTestCase skips every test of the class, since most of them probe or decode
    // the written media.
    if (!haveFfmpegTools())
        QSKIP("ffprobe and ffmpeg are needed to check the written media");
}

void TestQVantorRecorder::pausedTimeDoesNotCount()
{
    ToneSourceFactory tone;
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(tone.factory());
    const QString path = m_dir.filePath(QStringLiteral("pause.mp4"));
    QCOMPARE(recorder.create(path, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    recordFor(1000);
    QCOMPARE(recorder.pause(), 0L);
    const long atPause = recorder.getDuration();
    // While paused the duration must not move although 800 ms of wall time pass; the second start
    // resumes the same recording instead of opening a new one.
    recordFor(800);
    QCOMPARE(recorder.getDuration(), atPause);
    QCOMPARE(recorder.start(), 0L);
    recordFor(1000);
    QCOMPARE(recorder.stop(), 0L);

    const qint64 samples = tone.produced->load();
    const long duration = recorder.getDuration();
    // Duration is the produced sample count at 44100 Hz, truncated: 88200 samples give exactly
    // 2000 ms.
    QCOMPARE(duration, long(samples * 1000 / 44100));
    // About 2000 ms were recorded around the pause, so 1800 to 2300 allows for timer jitter while
    // still excluding the 800 paused ms.
    QVERIFY2(duration > 1800 && duration < 2300, qPrintable(QString::number(duration)));

    const ProbedAudio probed = probeAudio(path);
    QVERIFY(probed.ok);
    QCOMPARE(probed.streams, 1);
    QCOMPARE(probed.codec, QStringLiteral("aac"));
    QCOMPARE(probed.sampleRate, 44100);
    QCOMPARE(probed.channels, 1);
    // The priming is trimmed and the tail cut at the last sample: the file is exactly as long
    // as the audio recorded.
    QVERIFY2(qAbs(probed.durationSeconds - double(samples) / 44100.0) < 0.002,
             qPrintable(QString::number(probed.durationSeconds)));
    // After a clean stop the working audio is gone and the journal sits beside the media as the
    // path plus ".board".
    QVERIFY(!QFileInfo::exists(QVantorRecorder::workingAudioPath(path)));
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".board")));
}

void TestQVantorRecorder::boardItemsComeBackPerPageInTimeOrder()
{
    ToneSourceFactory tone;
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(tone.factory());
    const QString path = m_dir.filePath(QStringLiteral("pages.mp4"));
    QCOMPARE(recorder.create(path, false), 0L);
    // Put before start, this whole-board item lands first in the journal (checked at the end) and
    // never in the page map.
    QCOMPARE(recorder.putBoardDataStream(R"({"bg":"3.jpg"})", 0), 0L);
    QCOMPARE(recorder.start(), 0L);
    const QList<QPair<long, QByteArray>> puts = {
        {2, R"({"x":1})"}, {0, R"({"x":2})"}, {2, R"({"x":3})"}, {1, ""}, {2, R"({"x":4})"}};
    for (const auto &put : puts) {
        QCOMPARE(recorder.putPageDataStream(put.second, put.first), 0L);
        recordFor(120);
    }
    // Items put in the same instant keep their order.
    QCOMPARE(recorder.putPageDataStream("same-a", 3), 0L);
    QCOMPARE(recorder.putPageDataStream("same-b", 3), 0L);

    // Items are grouped by page id in the order put, so page 2 holds x1, x3 and x4.
    QVector<QBoardDataHandle *> *page2 = recorder.getPageData(2);
    QVERIFY(page2);
    QCOMPARE(page2->size(), 3);
    QCOMPARE(QByteArray(page2->at(0)->data(), page2->at(0)->size()), QByteArray(R"({"x":1})"));
    QCOMPARE(QByteArray(page2->at(2)->data(), page2->at(2)->size()), QByteArray(R"({"x":4})"));
    QCOMPARE(page2->at(1)->pageId(), 2L);
    // A page that got no item answers null rather than an empty list.
    QVERIFY(!recorder.getPageData(7));
    // The empty item is kept, with size zero.
    QCOMPARE(recorder.getPageData(1)->at(0)->size(), 0);
    // The page map is ordered by key, so its last key is the highest page id used, 3.
    QCOMPARE(recorder.getPageDataMap().lastKey(), 3L);
    // The background belongs to every page and is kept only on the time line file.
    QVERIFY(!recorder.getPageData(QBoardDataHandle::NoPage));

    const QBoardTimeLine &line = recorder.getAllPageLineData();
    // The time line holds the seven page items, the five of puts plus same-a and same-b, and not
    // the background.
    QCOMPARE(int(line.size()), puts.size() + 2);
    qint64 previous = -1;
    QStringList order;
    for (const auto &entry : line) {
        // Each entry is keyed by its own timestamp and never goes back in time; the equal keys of
        // same-a and same-b keep insertion order.
        QVERIFY(entry.first >= previous);
        QCOMPARE(entry.first, entry.second->timeStamp());
        previous = entry.first;
        order << QString::fromUtf8(entry.second->data(), entry.second->size());
    }
    QCOMPARE(order,
             QStringList(
                 {R"({"x":1})", R"({"x":2})", R"({"x":3})", "", R"({"x":4})", "same-a", "same-b"}));
    // Strictly less proves time really advanced over the run, so the ordering above is not met
    // trivially by equal stamps.
    QVERIFY(line.begin()->first < std::prev(line.end())->first);
    QCOMPARE(recorder.stop(), 0L);

    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(path + QStringLiteral(".board"), &journal, false));
    // The journal adds the background to the seven items: eight records, the whole-board one first
    // and same-b on page 3 last.
    QCOMPARE(journal.items.size(), puts.size() + 3);
    QVERIFY(journal.items.first().wholeBoard);
    QCOMPARE(journal.items.first().bytes, QByteArray(R"({"bg":"3.jpg"})"));
    QCOMPARE(journal.items.last().bytes, QByteArray("same-b"));
    QCOMPARE(journal.items.last().pageId, 3L);
}

void TestQVantorRecorder::continuationStartsExactlyAtPosition()
{
    const QString early = m_dir.filePath(QStringLiteral("early.png"));
    const QString late = m_dir.filePath(QStringLiteral("late.png"));
    // Each picture holds its base name repeated 100 times, so the two resources differ in content.
    for (const QString &file : {early, late}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QFileInfo(file).baseName().toUtf8().repeated(100));
    }

    // A 7-second lesson with an item every 250 ms.
    ToneSourceFactory tone;
    const QString source = m_dir.filePath(QStringLiteral("0.mp4"));
    {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory(tone.factory());
        QCOMPARE(recorder.create(source, false), 0L);
        QCOMPARE(recorder.start(), 0L);
        int n = 0;
        // Puts one item every 250 ms on pages 0, 1 and 2 in turn until 7 s; the early resource
        // comes at about 1 s and the late one at about 5 s, on either side of the 4000 ms cut.
        while (recorder.getDuration() < 7000) {
            recorder.putPageDataStream(QByteArray(R"({"x":)") + QByteArray::number(n) + "}", n % 3);
            if (n == 4)
                recorder.putResource(QStringLiteral("{early}.png"), early);
            if (n == 20)
                recorder.putResource(QStringLiteral("{late}.png"), late);
            ++n;
            recordFor(250);
        }
        QCOMPARE(recorder.stop(), 0L);
    }
    BoardJournalContents sourceJournal;
    QVERIFY(BoardJournal::read(source + QStringLiteral(".board"), &sourceJournal, false));
    QVector<BoardJournalItem> before;
    for (const BoardJournalItem &item : qAsConst(sourceJournal.items)) {
        // The reference is the source items stamped strictly before 4000 ms, in journal order.
        if (item.timeMs < 4000)
            before << item;
    }
    // Both bounds make sure the cut falls inside the item stream, neither before nor after all of
    // it.
    QVERIFY(before.size() > 10 && before.size() < sourceJournal.items.size());

    const QString continued = m_dir.filePath(QStringLiteral("1.mp4"));
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(tone.factory());
    // Continuing from 4000 ms carries over the source's items and audio up to that point, and the
    // duration starts there.
    QCOMPARE(recorder.createFromSource(continued, source, 4000), 0L);
    QCOMPARE(recorder.getDuration(), 4000L);
    int held = 0;
    for (auto it = recorder.getPageDataMap().cbegin(); it != recorder.getPageDataMap().cend(); ++it)
        held += it.value().size();
    QCOMPARE(held, before.size());
    // The last carried item is the latest one before the cut, still with its original timestamp.
    QCOMPARE(recorder.getAllPageLineData().rbegin()->second->timeStamp(), before.last().timeMs);
    QCOMPARE(recorder.start(), 0L);
    recordFor(300);
    // New recording time is added on top of the 4000 ms already there.
    QVERIFY(recorder.getDuration() > 4000);
    QCOMPARE(recorder.putPageDataStream("after", 5), 0L);
    recordFor(700);
    QCOMPARE(recorder.stop(), 0L);
    const long total = recorder.getDuration();

    // The time line: exactly the source's items before 4000 ms, then the new one.
    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(continued + QStringLiteral(".board"), &journal, false));
    // Exactly one record more than before: the item put after start; everything the source held
    // from 4000 ms on is dropped.
    QCOMPARE(journal.items.size(), before.size() + 1);
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(journal.items.at(i).timeMs, before.at(i).timeMs);
        QCOMPARE(journal.items.at(i).pageId, before.at(i).pageId);
        QCOMPARE(journal.items.at(i).bytes, before.at(i).bytes);
    }
    QVERIFY(journal.items.last().timeMs >= 4000);
    QCOMPARE(journal.items.last().bytes, QByteArray("after"));
    // Only the resource put before the cut is carried: early at about 1 s, not late at about 5 s.
    QCOMPARE(journal.resources.size(), 1);
    QCOMPARE(journal.resources.first().id, QStringLiteral("{early}.png"));

    // The media: the source's audio up to sample 176400, then the new recording.
    const ProbedAudio probed = probeAudio(continued);
    QVERIFY(probed.ok);
    QVERIFY2(qAbs(probed.durationSeconds * 1000 - total) < 3,
             qPrintable(QString::number(probed.durationSeconds)));
    const QVector<qint16> a = decodeWithFfmpeg(source);
    const QVector<qint16> b = decodeWithFfmpeg(continued);
    // 176400 is the sample at 4000 ms: 4000 * 44100 / 1000.
    const int cut = 176400;
    QVERIFY(a.size() > cut && b.size() > cut);
    double signal = 0, error = 0;
    for (int i = 0; i < cut; ++i) {
        signal += double(a[i]) * a[i];
        error += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    // One more AAC generation: the difference stays far below the signal (a shift of even a
    // few samples would make it comparable to the signal).
    const double snr = 10 * std::log10(signal / qMax(error, 1.0));
    QVERIFY2(snr > 20, qPrintable(QStringLiteral("SNR %1 dB").arg(snr)));
    // Just before the cut both still carry the tone, sample by sample.
    double tail = 0, tailSignal = 0;
    // A window of 1536 samples ending 512 before the cut, clear of where the kept audio joins the
    // new recording.
    for (int i = cut - 2048; i < cut - 512; ++i) {
        tail += double(a[i] - b[i]) * (a[i] - b[i]);
        tailSignal += double(a[i]) * a[i];
    }
    QVERIFY2(10 * std::log10(tailSignal / qMax(tail, 1.0)) > 15, "the audio drifts before the cut");
}

void TestQVantorRecorder::continuationRecordsWhileTheSourceIsReencoded()
{
    // A long imported lesson: re-encoding its first 100 s takes a while, and the voice
    // recorded meanwhile must follow it exactly.
    const QString source = m_dir.filePath(QStringLiteral("long.mp4"));
    QProcess ffmpeg;
    // Builds the imported lesson: 110 s of a 300 Hz sine, mono AAC at 44100 Hz.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=300:sample_rate=44100:duration=110"),
                  QStringLiteral("-ac"),
                  QStringLiteral("1"),
                  QStringLiteral("-c:a"),
                  QStringLiteral("aac"),
                  source});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);

    ToneSourceFactory tone;
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(tone.factory());
    const QString continued = m_dir.filePath(QStringLiteral("long-continued.mp4"));
    // Continuing at 100000 ms keeps the first 100 s of the source, 4410000 samples, which the
    // recorder re-encodes.
    QCOMPARE(recorder.createFromSource(continued, source, 100000), 0L);
    QCOMPARE(recorder.start(), 0L);
    recordFor(300);
    QCOMPARE(recorder.putPageDataStream("during", 0), 0L);
    // The item put 300 ms after start is stamped after the 100 s already kept, so new time
    // continues from the cut.
    QVERIFY(recorder.getAllPageLineData().begin()->first > 100000);
    recordFor(700);
    QCOMPARE(recorder.stop(), 0L);
    const qint64 live = tone.produced->load();
    // Duration is kept and live samples together: with 44100 live samples it is (4410000 + 44100)
    // * 1000 / 44100 = 101000 ms.
    QCOMPARE(recorder.getDuration(), long((4410000 + live) * 1000 / 44100));

    const QVector<qint16> a = decodeWithFfmpeg(source);
    const QVector<qint16> b = decodeWithFfmpeg(continued);
    const int cut = 4410000;
    QVERIFY(b.size() >= cut + live);
    auto snr = [](auto reference, auto actual, int from, int to) {
        double signal = 0, error = 0;
        for (int i = from; i < to; ++i) {
            signal += double(reference(i)) * reference(i);
            error += double(reference(i) - actual(i)) * (reference(i) - actual(i));
        }
        return 10 * std::log10(signal / qMax(error, 1.0));
    };
    // Compares the last 10 s of the kept part, 441000 samples, stopping 512 samples short of the
    // cut.
    const double before =
        snr([&](int i) { return a[i]; }, [&](int i) { return b[i]; }, cut - 441000, cut - 512);
    QVERIFY2(before > 20, qPrintable(QStringLiteral("source part: %1 dB").arg(before)));
    // The live part must match the tone counted from zero at the cut, with 2048 samples left out
    // at each edge; any shift of the live audio against the cut would lower this ratio.
    const double after = snr([&](int i) { return lessonTone(i - cut); },
                             [&](int i) { return b[i]; },
                             cut + 2048,
                             cut + int(live) - 2048);
    QVERIFY2(after > 20, qPrintable(QStringLiteral("recorded part: %1 dB").arg(after)));
}

void TestQVantorRecorder::killedRecordingCanBeRecovered()
{
    const QString path = m_dir.filePath(QStringLiteral("killed.mp4"));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Starts this same executable with --record-child, which main routes to recordUntilKilled.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-child"), path});
    QVERIFY(child.waitForStarted(10000));
    long lastReported = -1;
    int reportedItems = 0;
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    // Each stdout line is the duration printed after one put item, so the line count equals the
    // items the child confirmed; reading stops once 2500 ms are reported or after 30 s.
    while (lastReported < 2500 && clock.elapsed() < 30000) {
        child.waitForReadyRead(200);
        pending += child.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            lastReported = pending.left(nl).toLong();
            ++reportedItems;
            pending.remove(0, nl + 1);
        }
    }
    QVERIFY2(lastReported >= 2500, "the child did not record");
    child.kill(); // SIGKILL: nothing is finished
    QVERIFY(child.waitForFinished(10000));
    // A killed process ends with CrashExit; the final MP4 was never written and only the working
    // audio remains.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(QVantorRecorder::workingAudioPath(path)));

    QString error;
    // recover builds the MP4 from the working audio and then removes that file.
    QCOMPARE(QVantorRecorder::recover(path, &error), 0L);
    QVERIFY(!QFileInfo::exists(QVantorRecorder::workingAudioPath(path)));
    const ProbedAudio probed = probeAudio(path);
    QVERIFY(probed.ok);
    // Up to 1000 ms of the latest audio may be lost to the kill, but not more.
    QVERIFY2(probed.durationSeconds * 1000 > lastReported - 1000,
             qPrintable(
                 QStringLiteral("%1 s after %2 ms").arg(probed.durationSeconds).arg(lastReported)));

    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(path + QStringLiteral(".board"), &journal, false));
    // Every item the child had put is there (an item is reported only after it was written).
    QVERIFY2(journal.items.size() >= reportedItems,
             qPrintable(QStringLiteral("%1 of %2").arg(journal.items.size()).arg(reportedItems)));
    // The journal file ends on a whole record: its size equals the bytes the reader could parse.
    QCOMPARE(QFileInfo(path + QStringLiteral(".board")).size(), journal.validSize);
    // Item i carries the decimal text of i, as recordUntilKilled puts them.
    for (int i = 0; i < reportedItems; ++i)
        QCOMPARE(journal.items.at(i).bytes, QByteArray::number(i));
}

void TestQVantorRecorder::voiceLevelFollowsTheVoice_data()
{
    // The meter beside the time: the peak of the latest samples on a decibel scale over the top
    // 60 dB (full scale 100, -30 dB 50, -60 dB and below 0).
    QTest::addColumn<int>("amplitude");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("silence") << 0 << 0 << 0;
    // 328 is about 0.01 of full scale, -40 dB, which maps to 100 * 20 / 60, about 33; half scale
    // is about -6 dB, about 90.
    QTest::newRow("a whisper at -40 dB") << 328 << 30 << 37;
    QTest::newRow("a voice at half scale") << 16384 << 88 << 92;
    QTest::newRow("full scale") << 32767 << 98 << 100;
}

void TestQVantorRecorder::voiceLevelFollowsTheVoice()
{
    QFETCH(int, amplitude);
    QFETCH(int, low);
    QFETCH(int, high);
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory([amplitude] {
        // A square wave: its peak is its amplitude in every block the meter sees.
        return new QGeneratedAudioSource(
            [amplitude](qint64 index) { return qint16((index / 50) % 2 ? amplitude : -amplitude); });
    });
    QCOMPARE(recorder.voiceLevel(), 0);
    QCOMPARE(recorder.create(m_dir.filePath(QStringLiteral("level.mp4")), false), 0L);
    QCOMPARE(recorder.start(), 0L);
    // QTRY_VERIFY2 retries while the event loop runs, since the meter can only rise once samples
    // have reached it.
    QTRY_VERIFY2(recorder.voiceLevel() >= low && recorder.voiceLevel() <= high,
                 qPrintable(QString::number(recorder.voiceLevel())));
    recordFor(300);
    // The reading must still hold 300 ms later, so it is not a one-off peak.
    QVERIFY2(recorder.voiceLevel() >= low && recorder.voiceLevel() <= high,
             qPrintable(QString::number(recorder.voiceLevel())));
    // Paused, the meter rests.
    QCOMPARE(recorder.pause(), 0L);
    QCOMPARE(recorder.voiceLevel(), 0);
    QCOMPARE(recorder.stop(), 0L);
}

void TestQVantorRecorder::silenceStandsInForMissingVoice_data()
{
    QTest::addColumn<int>("device"); // 0 the real default, 1 refuses to start, 2 stays mute
    QTest::newRow("default device") << 0;
    QTest::newRow("device refuses to start") << 1;
    QTest::newRow("device delivers nothing") << 2;
}

void TestQVantorRecorder::silenceStandsInForMissingVoice()
{
    QFETCH(int, device);
    // Row 0 only makes sense without a microphone, when the default device itself is missing.
    if (device == 0 && !QAudioDeviceInfo::defaultInputDevice().isNull())
        QSKIP("this machine has a microphone");
    QVantorRecorder recorder;
    // Row 0 sets no factory, so the recorder's own default source is used; row 1 gets a source
    // whose start fails, row 2 one that starts but stays mute.
    if (device != 0)
        recorder.setAudioSourceFactory([device] { return new BrokenDevice(device == 2); });
    const QString path = m_dir.filePath(QStringLiteral("silence%1.mp4").arg(device));
    QCOMPARE(recorder.create(path, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    recordFor(2200);
    // isUsingSilence reports that generated silence replaced the device.
    QVERIFY(recorder.isUsingSilence());
    // The time the mute device was given is filled, not lost.
    QVERIFY2(recorder.getDuration() > 2000, qPrintable(QString::number(recorder.getDuration())));
    QCOMPARE(recorder.stop(), 0L);
    const ProbedAudio probed = probeAudio(path);
    QVERIFY(probed.ok);
    // The file holds that silence, its length within 3 ms of the reported duration.
    QVERIFY(qAbs(probed.durationSeconds * 1000 - recorder.getDuration()) < 3);
}

void TestQVantorRecorder::resourcesAreEmbedded()
{
    // A name with CJK characters and a space checks that paths are handled as Unicode and that the
    // stored file name keeps them.
    const QString picture = m_dir.filePath(QStringLiteral("板书 图.png"));
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("picture bytes");
    }
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(ToneSourceFactory().factory());
    const QString path = m_dir.filePath(QStringLiteral("resources.mp4"));
    QCOMPARE(recorder.create(path, false), 0L);
    // The same picture is accepted both as a quoted path and as a file URL.
    QCOMPARE(recorder.putResource(QStringLiteral("{a}.png"),
                                  QLatin1Char('"') + picture + QLatin1Char('"')),
             0L);
    QCOMPARE(
        recorder.putResource(QStringLiteral("{b}.png"), QUrl::fromLocalFile(picture).toString()),
        0L);
    // A missing file is refused with a negative result.
    QVERIFY(recorder.putResource(QStringLiteral("{c}.png"), m_dir.filePath("missing.png")) < 0);
    // A slide put again each time its page is shown is kept once; changed content is kept again.
    QCOMPARE(recorder.putResource(QStringLiteral("{a}.png"), picture), 0L);
    const QString changed = m_dir.filePath(QStringLiteral("changed.png"));
    {
        QFile f(changed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("other bytes");
    }
    QCOMPARE(recorder.putResource(QStringLiteral("{a}.png"), changed), 0L);
    // Changed content under an id already used is stored again and answers 0, yet leaves a message
    // in lastError.
    QVERIFY(!recorder.lastError().isEmpty());
    QCOMPARE(recorder.start(), 0L);
    recordFor(100);
    QCOMPARE(recorder.stop(), 0L);
    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(path + QStringLiteral(".board"), &journal, true));
    // Three stored resources in put order: a, b, then the changed a; the repeat of a left no
    // record.
    QCOMPARE(journal.resources.size(), 3);
    QCOMPARE(journal.resources.at(0).bytes, QByteArray("picture bytes"));
    QCOMPARE(journal.resources.at(1).id, QStringLiteral("{b}.png"));
    QCOMPARE(journal.resources.at(1).fileName, QStringLiteral("板书 图.png"));
    QCOMPARE(journal.resources.at(2).id, QStringLiteral("{a}.png"));
    QCOMPARE(journal.resources.at(2).bytes, QByteArray("other bytes"));
}

void TestQVantorRecorder::stopAtOnceLeavesAnEmptyLesson()
{
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(ToneSourceFactory().factory());
    const QString path = m_dir.filePath(QStringLiteral("empty.mp4"));
    QCOMPARE(recorder.create(path, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    QCOMPARE(recorder.stop(), 0L);
    // Stopping right after start records no sample, so the duration is zero.
    QCOMPARE(recorder.getDuration(), 0L);
    const ProbedAudio probed = probeAudio(path);
    // An MP4 holding no sound at all: there is no track to hold zero samples.
    QVERIFY(probed.ok);
    QCOMPARE(probed.streams, 0);
    QVERIFY(probed.durationSeconds < 0.001);
    // Stopping again, or without a recording, changes nothing.
    QCOMPARE(recorder.stop(), 0L);
    QVERIFY(QFileInfo::exists(path));
}

// Records until killed, reporting after each board item how far it got.
static int recordUntilKilled(const QString &path)
{
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory(ToneSourceFactory().factory());
    // Returns 1 only when the recording cannot begin; otherwise the loop never ends and the
    // parent's kill is the only way out.
    if (recorder.create(path, false) != 0 || recorder.start() != 0)
        return 1;
    for (int i = 0;; ++i) {
        recorder.putPageDataStream(QByteArray::number(i), 0);
        // Printed only after the put returned, so each line confirms one written item; fflush
        // pushes it through the pipe at once instead of leaving it in the stdio buffer.
        std::printf("%ld\n", recorder.getDuration());
        std::fflush(stdout);
        recordFor(100);
    }
}

int main(int argc, char **argv)
{
    // Both modes need the application object, so it is made before the command line is looked at.
    QCoreApplication app(argc, argv);
    // Child mode needs exactly the flag and a path; any other command line runs the tests.
    if (argc == 3 && QByteArray(argv[1]) == "--record-child")
        return recordUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestQVantorRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qvantorrecorder.moc"

// What a minute of recorded lesson costs: its size on disk (voice MP4 plus a busy board's time
// line) against the raw 16-bit voice, and the CPU the recorder spends per minute of audio as a
// share of one core. The encoder is measured on 60 s of a voice-like signal fed as fast as it
// takes it (thread CPU time), and the whole recording path (capture thread, clock-driven
// source, encoder, journal) in real time (process CPU time). Medians of several rounds.

#include "aacstreamwriter.h"
#include "audiosource.h"
#include "boardjournal.h"
#include "qvantorrecorder.h"

#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

const int kRate = 44100;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec / 1e6;
}

// Voiced syllables about four times a second: a gliding fundamental with harmonics under a
// syllable envelope, with breath noise between.
QVector<qint16> voice(int seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 300);
    QVector<qint16> samples(seconds * kRate);
    double phase = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double pitch =
            140 + 40 * std::sin(2 * M_PI * 0.3 * t) + 15 * std::sin(2 * M_PI * 5 * t);
        phase += 2 * M_PI * pitch / kRate;
        const double syllable = std::max(0.0, std::sin(2 * M_PI * 4.1 * t));
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(h * phase) / h;
        samples[i] = qint16(qBound(-32000.0, 6000 * syllable * v + noise(random), 32000.0));
    }
    return samples;
}

// A busy board: a stroke of 40 points every 1.5 s on average.
qint64 boardBytesPerMinute(const QString &path)
{
    BoardJournalWriter journal;
    if (!journal.create(path))
        return -1;
    std::mt19937 random(3);
    for (int n = 0; n < 40; ++n) {
        QByteArray stroke = "{\"x\":[";
        for (int p = 0; p < 80; ++p)
            stroke += QByteArray::number(int(random() % 19200)) + (p < 79 ? "," : "");
        stroke += "],\"t\":0,\"w\":4,\"c\":255}";
        journal.appendItem(n * 1500, n % 3, false, stroke);
    }
    journal.close();
    return QFileInfo(path).size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const int seconds = 60;
    const int rounds = 5;
    const QVector<qint16> pcm = voice(seconds);

    QVector<double> cpuShares, mediaMb;
    for (int round = 0; round < rounds; ++round) {
        const QString adts = dir.filePath(QStringLiteral("voice.adts"));
        const QString mp4 = dir.filePath(QStringLiteral("voice.mp4"));
        AacStreamWriter writer;
        QString error;
        if (!writer.open(adts, 64000, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const double start = threadCpuSeconds();
        // Blocks as a microphone delivers them (about 23 ms each).
        for (int i = 0; i < pcm.size(); i += 1024)
            writer.writePcm(pcm.constData() + i, qMin(1024, pcm.size() - i), kRate, 1);
        writer.finish();
        const double encodeCpu = threadCpuSeconds() - start;
        if (!finishAdtsToMp4(adts, mp4, pcm.size(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        cpuShares << encodeCpu / seconds;
        mediaMb << QFileInfo(mp4).size() / 1e6 * 60 / seconds;
    }
    const double boardMb = boardBytesPerMinute(dir.filePath(QStringLiteral("board"))) / 1e6;
    const double rawMb = 2.0 * kRate * 60 / 1e6;

    // The whole path in real time.
    QVector<double> pathShares;
    const QVector<qint16> *source = &pcm;
    for (int round = 0; round < 3; ++round) {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([source] {
            return new QGeneratedAudioSource(
                [source](qint64 i) { return source->at(int(i % source->size())); });
        });
        recorder.create(dir.filePath(QStringLiteral("live.mp4")), false);
        const double start = processCpuSeconds();
        recorder.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        recorder.pause();
        const double cpu = processCpuSeconds() - start;
        const double recorded = recorder.getDuration() / 1000.0;
        recorder.stop();
        pathShares << cpu / recorded;
    }

    const double lessonMb = median(mediaMb) + boardMb;
    std::printf("lesson size per minute (voice MP4 + busy board): %.3f MB/min (goal <= 1.35)\n",
                lessonMb);
    std::printf(
        "  voice %.3f MB/min, board %.3f MB/min; raw 16-bit voice %.3f MB/min, ratio %.3f\n",
        median(mediaMb),
        boardMb,
        rawMb,
        lessonMb / rawMb);
    std::printf("encoder CPU per minute of audio: %.2f %% of one core (goal <= 5 %%)\n",
                100 * median(cpuShares));
    std::printf("whole recording path in real time: %.2f %% of one core\n",
                100 * median(pathShares));
    return 0;
}

// From play to the first frame of a big board lesson: a 60-minute lesson with 100,000 board
// items over 50 slide pages, opened by the student's player and shown until the whiteboard page
// has loaded and the lesson plays on it. Against the recorder's own open of the same lesson (the
// board time line read, the media loaded) as the baseline, measured in the same run. Also the
// player process's peak memory (the page's renderer is a process of its own and not counted).
// Medians of several rounds.

#include "board/qrecordboarddisplayer.h"
#include "player/qrecordplayerobject.h"

#include <audiosource.h>
#include <boardjournal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <qrecordplayer.h>
#include <qvantorrecorder.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

const qint64 kLessonMs = 60LL * 60 * 1000;
const int kItems = 100000;
const int kPages = 50;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QByteArray stroke(std::mt19937 &random)
{
    QByteArray text = "{\"x\":[";
    int x = int(random() % 15000) + 1000, y = int(random() % 8000) + 1000;
    for (int p = 0; p < 20; ++p) {
        x += int(random() % 200) - 100;
        y += int(random() % 200) - 100;
        text += QByteArray::number(x) + ',' + QByteArray::number(y) + (p + 1 < 20 ? "," : "");
    }
    return text + "],\"t\":0,\"w\":4,\"c\":" + QByteArray::number(int(random() % 0xffffff)) + "}";
}

// The lesson's time line: each page opens with its slide, then strokes and moved pictures.
void writeLesson(const QString &boardPath, const QByteArray &pictureBytes)
{
    BoardJournalWriter journal;
    journal.create(boardPath);
    journal.appendResource(0, QStringLiteral("{pic}.png"), QStringLiteral("pic.png"), pictureBytes);
    for (int page = 0; page < kPages; ++page)
        journal.appendResource(0,
                               QStringLiteral("{slide%1}.JPG").arg(page),
                               QStringLiteral("slide%1.png").arg(page),
                               pictureBytes);
    std::mt19937 random(7);
    const int perPage = kItems / kPages;
    for (int i = 0; i < kItems; ++i) {
        const qint64 t = qint64(i) * kLessonMs / kItems;
        const int page = i / perPage;
        QByteArray item;
        if (i % perPage == 0)
            item = "{\"ppt\":\"{slide" + QByteArray::number(page) + "}.JPG\"}";
        else if (i % 500 == 3)
            item = "{\"m\":" + QByteArray(i % 1500 == 3 ? "1" : "3")
                   + ",\"id\":\"{pic}.png\",\"u\":\"\",\"w\":64,\"h\":48,\"r\":0,\"l\":"
                   + QByteArray::number(i % 700) + ",\"t\":" + QByteArray::number(i % 400) + "}";
        else
            item = stroke(random);
        journal.appendItem(t, page, false, item);
    }
    journal.close();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picturePath = dir.filePath(QStringLiteral("pic.png"));
    image.save(picturePath);
    QFile picture(picturePath);
    picture.open(QIODevice::ReadOnly);

    // A case folder: a short real media file whose time line is the 60-minute one below.
    const QString folder = dir.path() + QStringLiteral("/case/");
    QDir().mkpath(folder);
    const QString media = folder + QStringLiteral("guidance_record.mp4");
    {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        recorder.create(media, false);
        recorder.start();
        QTest::qWait(1500);
        recorder.stop();
    }
    writeLesson(media + QStringLiteral(".board"), picture.readAll());

    const long baseKb = statusKb("VmRSS");
    QVector<double> openMs, firstFrameMs;
    const int rounds = 5;
    QRecordPlayerObject player;
    for (int round = 0; round < rounds; ++round) {
        // Baseline: the recorder alone opens the lesson.
        {
            QElapsedTimer timer;
            timer.start();
            QRecordPlayer bare;
            bare.open(media);
            QTest::qWaitFor([&] { return bare.isLoaded(); }, 30000);
            openMs << timer.nsecsElapsed() / 1e6;
        }
        QElapsedTimer timer;
        timer.start();
        player.open(folder);
        player.show();
        const bool playing = QTest::qWaitFor(
            [&] {
                return player.recordPlayer()->isPlaying() && player.recordPlayer()->position() > 0;
            },
            60000);
        firstFrameMs << timer.nsecsElapsed() / 1e6;
        if (!playing) {
            std::fprintf(stderr, "the lesson did not start playing\n");
            return 1;
        }
        player.quit(false);
        QTest::qWait(200);
    }
    // The first play loads the whiteboard page; later ones find it loaded.
    const double cold = firstFrameMs.first();
    firstFrameMs.removeFirst();
    const double first = median(firstFrameMs), baseline = median(openMs);
    std::printf(
        "lesson: %d items over %lld min, %d slide pages\n", kItems, kLessonMs / 60000, kPages);
    std::printf("first play, page loaded anew: %.0f ms\n", cold);
    std::printf("play to first frame: median %.0f ms (spread %.0f-%.0f), goal <= 1000 ms\n",
                first,
                *std::min_element(firstFrameMs.begin(), firstFrameMs.end()),
                *std::max_element(firstFrameMs.begin(), firstFrameMs.end()));
    std::printf("recorder open alone (baseline): median %.0f ms\n", baseline);
    std::printf("ratio play/baseline: %.2f\n", first / baseline);
    std::printf("player process peak memory: %ld MB (%ld MB before the lesson)\n",
                statusKb("VmHWM") / 1024,
                baseKb / 1024);
    return 0;
}

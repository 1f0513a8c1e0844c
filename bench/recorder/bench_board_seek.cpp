// Seeking to the end of a 60-minute lesson with 100,000 board items: the time until the board
// is redrawn (reset, then every item before the position, as the player does on a seek) against
// drawing the same final state once (the final strokes, pictures, slide and background handed
// to the page directly), both in the real whiteboard page. Also shows what applying the items
// one by one would cost, measured on a prefix. Medians of several interleaved rounds.

#include "board/qrecordboarddisplayer.h"
#include "board/learncasebrowswer.h"

#include <audiosource.h>
#include <boardjournal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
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

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QByteArray stroke(std::mt19937 &random)
{
    QByteArray text = "{\"x\":[";
    const int points = 20;
    int x = int(random() % 15000) + 1000, y = int(random() % 8000) + 1000;
    for (int p = 0; p < points; ++p) {
        x += int(random() % 200) - 100;
        y += int(random() % 200) - 100;
        text += QByteArray::number(x) + ',' + QByteArray::number(y) + (p + 1 < points ? "," : "");
    }
    text += "],\"t\":0,\"w\":4,\"c\":" + QByteArray::number(int(random() % 0xffffff)) + "}";
    return text;
}

struct FinalState
{
    QString strokes; // the last page replacement and every stroke after it
    QStringList pictures;
    QString slideId;
    QString background;
};

// Writes the lesson's time line: a page switch (a whole page of strokes) every five minutes,
// pictures moved about, a slide per page, a few backgrounds and strokes in between.
FinalState writeLesson(const QString &boardPath, const QString &picturePath)
{
    FinalState final;
    BoardJournalWriter journal;
    journal.create(boardPath);
    QFile picture(picturePath);
    picture.open(QIODevice::ReadOnly);
    const QByteArray pictureBytes = picture.readAll();
    journal.appendResource(0, QStringLiteral("{pic}.png"), QStringLiteral("pic.png"), pictureBytes);
    journal.appendResource(
        0, QStringLiteral("{slide}.JPG"), QStringLiteral("slide.png"), pictureBytes);
    std::mt19937 random(11);
    QByteArray pageStrokes;
    for (int i = 0; i < kItems; ++i) {
        const qint64 t = qint64(i) * kLessonMs / kItems;
        QByteArray item;
        if (i % 8333 == 0) {
            // A page shown again: its earlier strokes as one item.
            item = pageStrokes.isEmpty() ? stroke(random) + stroke(random) : pageStrokes;
            pageStrokes.clear();
            final.strokes = QString::fromUtf8(item);
        } else if (i % 8333 == 1) {
            item = "{\"ppt\":\"{slide}.JPG\"}";
            final.slideId = QStringLiteral("{slide}.JPG");
        } else if (i % 20000 == 2) {
            item = "{\"bg\":\"" + QByteArray::number(i / 20000 % 12) + ".png\"}";
            final.background = QString::fromUtf8(item);
            journal.appendItem(t, -1, true, item);
            continue;
        } else if (i % 500 == 3) {
            item = "{\"m\":" + QByteArray(i % 1500 == 3 ? "1" : "3")
                   + ",\"id\":\"{pic}.png\",\"u\":\"\",\"w\":64,\"h\":48,\"r\":0,\"l\":"
                   + QByteArray::number(i % 700) + ",\"t\":" + QByteArray::number(i % 400) + "}";
            final.pictures << QString::fromUtf8(item);
        } else {
            item = stroke(random);
            if (pageStrokes.size() < 200000)
                pageStrokes += item;
            final.strokes += QString::fromUtf8(item);
        }
        journal.appendItem(t, i / 8333, false, item);
    }
    journal.close();
    return final;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picturePath = dir.filePath(QStringLiteral("pic.png"));
    image.save(picturePath);

    // A short real media file; its time line is the 60-minute one written below.
    const QString media = dir.filePath(QStringLiteral("lesson.mp4"));
    {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        recorder.create(media, false);
        recorder.start();
        QTest::qWait(200);
        recorder.stop();
    }
    const FinalState final = writeLesson(media + QStringLiteral(".board"), picturePath);

    QRecordPlayer player;
    player.open(media);
    QRecordBoardDisplayer displayer;
    displayer.attach(&player);
    QSignalSpy loaded(&displayer, &QRecordBoardDisplayer::loaded);
    displayer.show();
    if (!loaded.wait(60000)) {
        std::fprintf(stderr, "the whiteboard page did not load\n");
        return 1;
    }
    QTest::qWait(200);
    const QVector<const QBoardDataHandle *> &items = player.boardItems();
    std::printf("lesson: %d items over %lld min\n", items.size(), kLessonMs / 60000);

    LearnCaseBrowswer *page = displayer.page();
    const QString pictureFile = player.getResourcePath(QStringLiteral("{pic}.png"));
    QStringList pictures;
    for (QString event : final.pictures)
        pictures << event.replace(QStringLiteral("\"u\":\"\""),
                                  QStringLiteral("\"u\":\"") + pictureFile + QLatin1Char('"'));
    const QString slideFile = player.getResourcePath(final.slideId);

    QVector<double> seekMs, onceMs;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        displayer.resetBoard();
        displayer.applyItemsBefore(items, kLessonMs + 1);
        seekMs << timer.nsecsElapsed() / 1e6;

        timer.restart();
        displayer.resetBoard();
        page->setBackground(QStringLiteral("image/bg") + final.background.section('"', 3, 3));
        page->setBackImage(slideFile);
        page->setBoardData(final.strokes);
        page->setPictureData(pictures.join(QStringLiteral("@@@!!!@@@")));
        onceMs << timer.nsecsElapsed() / 1e6;
    }
    // Item by item, as straight playback applies them, on a prefix.
    const int prefix = 2000;
    displayer.resetBoard();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < prefix; ++i)
        displayer.applyItem(items.at(i));
    const double perItemMs = timer.nsecsElapsed() / 1e6 / prefix;

    const double seek = median(seekMs), once = median(onceMs);
    std::printf("seek to the end, board redrawn: median %.1f ms\n", seek);
    std::printf("final state drawn once (baseline): median %.1f ms\n", once);
    std::printf("ratio seek / baseline: %.2f\n", seek / once);
    std::printf("item by item: %.3f ms per item, %.0f ms for %d items (ratio %.1f)\n",
                perItemMs,
                perItemMs * items.size(),
                items.size(),
                perItemMs * items.size() / once);
    return 0;
}

// Seeking to the end of a 60-minute lesson with 100,000 board items on twelve pages: the time
// until the board is redrawn (reset, then the items the player hands its board on a seek: those
// of the page shown there and the last background) against drawing the same final state once
// (the last page's strokes, pictures and slide and the background handed to the page directly,
// the pictures once as the page's events and once as the one picture they leave), both in the
// real whiteboard page. Also shows what applying the items one by one would cost, measured on a
// prefix. Medians of several interleaved rounds.

#include "board/learncasebrowswer.h"
#include "board/qrecordboarddisplayer.h"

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
// Twelve pages of five minutes each.
const int kItemsPerPage = 8334;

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

// What the board shows at the end: the last page as it stood, and the last background.
struct FinalState
{
    QString strokes;      // the last page replacement and every stroke after it
    QStringList pictures; // the last page's picture events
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
        if (i % kItemsPerPage == 0) {
            // A page shown again: its earlier strokes as one item.
            item = pageStrokes.isEmpty() ? stroke(random) + stroke(random) : pageStrokes;
            pageStrokes.clear();
            final.strokes = QString::fromUtf8(item);
            final.pictures.clear();
        } else if (i % kItemsPerPage == 1) {
            item = "{\"ppt\":\"{slide}.JPG\"}";
            final.slideId = QStringLiteral("{slide}.JPG");
        } else if (i % 20000 == 2) {
            // One of the built-in backgrounds (a lesson naming another is refused).
            const int n = i / 20000 % 16;
            item = "{\"bg\":\"" + QByteArray::number(n) + (n < 6 ? ".jpg" : ".png") + "\"}";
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
        journal.appendItem(t, i / kItemsPerPage, false, item);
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

    // The pictures as the page's events left them: the last one added, where it was last moved
    // (every event of this lesson carries all of a picture's values).
    const QString finalPicture =
        QString(pictures.last()).replace(QStringLiteral("{\"m\":3"), QStringLiteral("{\"m\":1"));
    const auto drawFinalState = [&](const QString &pictureData) {
        QElapsedTimer timer;
        timer.start();
        displayer.resetBoard();
        page->setBackground(QStringLiteral("image/bg") + final.background.section('"', 3, 3));
        page->setBackImage(slideFile);
        page->setBoardData(final.strokes);
        page->setPictureData(pictureData);
        return timer.nsecsElapsed() / 1e6;
    };

    QVector<double> seekMs, allItemsMs, onceMs, picturesOnceMs;
    const int rounds = 7;
    for (int round = 0; round < rounds; ++round) {
        // As the player seeks: the board reset, then the items that draw the page shown there.
        QElapsedTimer timer;
        timer.start();
        displayer.resetBoard();
        displayer.applyItemsBefore(player.boardStateAt(kLessonMs + 1), kLessonMs + 1);
        seekMs << timer.nsecsElapsed() / 1e6;
        // Every item of the lesson handed over at once, which a driver must take too: the same
        // final board (the pages share one picture and one slide).
        timer.restart();
        displayer.resetBoard();
        displayer.applyItemsBefore(items, kLessonMs + 1);
        allItemsMs << timer.nsecsElapsed() / 1e6;
        onceMs << drawFinalState(pictures.join(QStringLiteral("@@@!!!@@@")));
        picturesOnceMs << drawFinalState(finalPicture);
    }
    // Item by item, as straight playback applies them, on a prefix.
    const int prefix = 2000;
    displayer.resetBoard();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < prefix; ++i)
        displayer.applyItem(items.at(i));
    const double perItemMs = timer.nsecsElapsed() / 1e6 / prefix;

    const double seek = median(seekMs), once = median(onceMs), strict = median(picturesOnceMs);
    std::printf("seek to the end, board redrawn: median %.1f ms (spread %.1f-%.1f)\n",
                seek,
                *std::min_element(seekMs.begin(), seekMs.end()),
                *std::max_element(seekMs.begin(), seekMs.end()));
    std::printf("final state drawn once (baseline), picture events as recorded: median %.1f ms\n",
                once);
    std::printf("ratio seek / baseline: %.2f\n", seek / once);
    std::printf("final state drawn once, the final picture alone: median %.1f ms (ratio %.2f)\n",
                strict,
                seek / strict);
    const double all = median(allItemsMs);
    std::printf("all %d items handed over at once: median %.1f ms (ratio %.2f to the final "
                "picture alone)\n",
                items.size(),
                all,
                all / strict);
    std::printf("item by item: %.3f ms per item, %.0f ms for %d items (ratio %.1f)\n",
                perItemMs,
                perItemMs * items.size(),
                items.size(),
                perItemMs * items.size() / once);
    return 0;
}

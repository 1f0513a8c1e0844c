// Memory of a lesson of 200 slide pages: each page a slide (a 400 KB picture embedded in the
// board time line) and a few strokes. Two measures, each in a fresh process so that memory freed
// by one step is not reused by the next: the peak resident memory added while the player opens
// the lesson and the board is drawn page after page (a seek to each page, its slide resolved to
// a file as a board would), and while a recording continues from the end of the lesson. Both are
// set against the size of the lesson's time line, which an implementation that reads the whole
// stream into memory cannot stay under. Linux only: the peak comes from /proc/self/status.

#include <audiosource.h>
#include <boardjournal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <qboarddatahandle.h>
#include <qrecordplayer.h>
#include <qrecordplayerdriver.h>
#include <qvantorrecorder.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const int kPages = 200;
const int kSlideBytes = 400 * 1024;
const int kStrokesPerPage = 20;

// A field of /proc/self/status in kB; -1 when missing.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak from the present resident size.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void writeLesson(const QString &dir)
{
    const QString media = dir + QStringLiteral("/lesson.mp4");
    {
        // A short real voice: the time line below fits inside it.
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        recorder.create(media, false);
        recorder.start();
        QTest::qWait(kPages * 2 + 200);
        recorder.stop();
    }
    BoardJournalWriter journal;
    journal.create(media + QStringLiteral(".board"));
    QRandomGenerator random(7);
    QByteArray slide(kSlideBytes, Qt::Uninitialized);
    for (int page = 0; page < kPages; ++page) {
        const qint64 t = page * 2;
        // Pictures do not compress: random bytes stand for a slide's JPEG.
        random.fillRange(reinterpret_cast<quint32 *>(slide.data()), kSlideBytes / 4);
        const QString id = QStringLiteral("{slide-%1}.JPG").arg(page);
        journal.appendResource(t, id, QStringLiteral("slide.jpg"), slide);
        journal.appendItem(t, page, false, "{\"ppt\":\"" + id.toUtf8() + "\"}");
        for (int s = 0; s < kStrokesPerPage; ++s)
            journal.appendItem(t,
                               page,
                               false,
                               "{\"x\":[" + QByteArray::number(100 + s) + ",200,900,"
                                   + QByteArray::number(400 + page) + "],\"t\":0,\"w\":4,\"c\":0}");
    }
    journal.close();
}

// Draws nothing, but resolves every slide it is handed to a file, as the board does.
class SlideDriver : public QRecordPlayerDriver
{
public:
    explicit SlideDriver(QRecordPlayer *player)
        : m_player(player)
    {}
    int resetBoard() override { return 0; }
    int applyItem(const QBoardDataHandle *item) override
    {
        const QByteArray bytes(item->data(), item->size());
        if (bytes.startsWith("{\"ppt\":\"")) {
            const QString id = QString::fromUtf8(bytes.mid(8, bytes.size() - 10));
            if (QFileInfo(m_player->getResourcePath(id)).size() == kSlideBytes)
                ++slidesShown;
        }
        return item->value();
    }
    int applyItemsBefore(const QVector<const QBoardDataHandle *> &items, qint64 positionMs) override
    {
        int value = 0;
        for (const QBoardDataHandle *item : items) {
            if (item->timeStamp() < positionMs)
                value = applyItem(item);
        }
        return value;
    }
    using QRecordPlayerDriver::applyItem;
    using QRecordPlayerDriver::applyItemsBefore;

    int slidesShown = 0;

private:
    QRecordPlayer *m_player;
};

// Starts a new peak and returns the resident size it starts from, in kB.
qint64 startPeak()
{
    QTest::qWait(50);
    const qint64 before = statusKb("VmRSS");
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
        std::exit(1);
    }
    return before;
}

// The measures of one step in this process; prints "<check> <peak added in kB>...".
int measure(const QString &what, const QString &dir)
{
    const QString media = dir + QStringLiteral("/lesson.mp4");
    QVector<qint64> peaks;
    int check = 0;
    if (what == QLatin1String("play")) {
        QRecordPlayer player;
        SlideDriver driver(&player);
        player.attachDriver(&driver);
        qint64 before = startPeak();
        player.open(media);
        peaks << statusKb("VmHWM") - before;
        // The media player's own threads keep allocating while the media loads; that is not
        // the lesson's doing, so drawing is measured once they are done.
        if (!QTest::qWaitFor([&] { return player.isLoaded(); }, 20000))
            std::fprintf(stderr, "the media did not load; drawing is measured all the same\n");
        QTest::qWait(1000);
        before = startPeak();
        // Every page in turn, as a viewer stepping through the lesson would see it.
        for (int page = 0; page < kPages; ++page)
            player.seek(page * 2 + 1);
        peaks << statusKb("VmHWM") - before;
        check = driver.slidesShown;
    } else {
        QVantorRecorder recorder;
        recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
        const qint64 before = startPeak();
        recorder.createFromSource(dir + QStringLiteral("/continued.mp4"), media, kPages * 2);
        recorder.stop();
        peaks << statusKb("VmHWM") - before;
        BoardJournalContents contents;
        BoardJournal::read(dir + QStringLiteral("/continued.mp4.board"), &contents, false);
        check = contents.resources.size();
    }
    std::printf("%d", check);
    for (qint64 peak : peaks)
        std::printf(" %lld", peak);
    std::printf("\n");
    return 0;
}

double medianOf(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--write")) {
        writeLesson(args.at(2));
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("--measure"))
        return measure(args.at(2), args.at(3));

    QTemporaryDir dir;
    if (!dir.isValid() || QProcess::execute(app.applicationFilePath(), {"--write", dir.path()}))
        return 1;
    const double boardMb =
        QFileInfo(dir.filePath(QStringLiteral("lesson.mp4.board"))).size() / 1048576.0;
    std::printf("lesson: %d slide pages, time line of %.1f MB\n", kPages, boardMb);

    const struct
    {
        const char *what;
        QStringList labels;
    } steps[] = {{"play", {"player opens the lesson", "player draws every page in turn"}},
                 {"continue", {"recording continues from its end"}}};
    for (const auto &step : steps) {
        QVector<QVector<double>> peaks(step.labels.size());
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            child.start(app.applicationFilePath(), {"--measure", step.what, dir.path()});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(
                    stderr, "%s: %s\n", step.what, child.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
            if (out.value(0).toInt() != kPages || out.size() != peaks.size() + 1) {
                std::fprintf(stderr,
                             "%s: %d of %d slides came through\n",
                             step.what,
                             out.value(0).toInt(),
                             kPages);
                return 1;
            }
            for (int i = 0; i < peaks.size(); ++i)
                peaks[i] << out.at(i + 1).toDouble() / 1024.0;
        }
        for (int i = 0; i < peaks.size(); ++i) {
            const double peak = medianOf(peaks.at(i));
            std::printf("%s: peak memory added %.1f MB (median of 3, spread %.1f-%.1f), "
                        "ratio to the time line %.2f\n",
                        qPrintable(step.labels.at(i)),
                        peak,
                        *std::min_element(peaks.at(i).begin(), peaks.at(i).end()),
                        *std::max_element(peaks.at(i).begin(), peaks.at(i).end()),
                        peak / boardMb);
        }
    }
    return 0;
}

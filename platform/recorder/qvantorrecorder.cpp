/*
 * Records a lesson's voice and board. QVantorRecorder runs on the caller's thread and keeps the
 * board items both in memory and in the journal. It drives a RecorderCaptureEngine on its own
 * capture thread through blocking queued calls. The engine takes PCM from an audio source and
 * encodes it to the ADTS working file. It publishes the sample count through a shared atomic,
 * which the recorder reads as its recording clock. A recording is opened by create or
 * createFromSource, then run with start and pause; stop finishes the encoder, closes the journal
 * and converts the voice to MP4.
 */
#include "qvantorrecorder.h"

#include "aacstreamwriter.h"
#include "audiosource.h"
#include "boardjournal.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <thread>

namespace {

const int kBitRate = 64000;
// A microphone that delivers nothing for this long is taken to be dead.
const qint64 kMuteDeviceMs = 1500;

// Rounds down to whole milliseconds; board times and getDuration both come from this.
qint64 samplesToMs(qint64 samples)
{
    return samples * 1000 / AacStreamWriter::SampleRate;
}

// Multiplies before dividing, so no whole milliseconds are lost before the division; qint64 keeps
// the product in range for any lesson length.
qint64 msToSamples(qint64 ms)
{
    return ms * AacStreamWriter::SampleRate / 1000;
}

} // namespace

// Lives on the capture thread: owns the voice source and the encoder, so that capture and
// encoding never wait for the user interface.
class RecorderCaptureEngine : public QObject, public QRecorderAudioSink
{
public:
    // The counter is shared with the recorder, which reads it on its own thread without waiting
    // for this one.
    explicit RecorderCaptureEngine(std::shared_ptr<std::atomic<qint64>> samples)
        : m_samples(std::move(samples))
    {}
    ~RecorderCaptureEngine() override { finish(); }

    // Resets every counter and starts paused, so writePcm drops anything until start. The shared
    // counter is zeroed even when the writer fails to open.
    bool open(const QString &adtsPath, QString *error)
    {
        m_paused = true;
        m_silence = false;
        m_activeMs = 0;
        m_deviceFrames = 0;
        m_liveSamples = 0;
        m_baseSamples = 0;
        const bool ok = m_writer.open(adtsPath, kBitRate, error);
        m_samples->store(0);
        return ok;
    }

    // Starts re-encoding the first `samples` of the source's voice on a worker thread, so that
    // continuing a long lesson does not hold up the window. Voice recorded meanwhile waits in a
    // queue and follows the source's voice in the stream. False when the source has no readable
    // voice at all.
    bool beginPrime(const QString &source, qint64 samples, QString *error)
    {
        // A trial decode limited to one sample, with a sink that discards it, proves the source
        // has readable voice before anything is committed; a negative result means failure.
        if (decodeAudioMono(
                source, 1, [](const float *, int) { return true; }, error)
            < 0)
            return false;
        // The counter jumps to the target at once, so getDuration and new board times continue
        // from the position before the re-encoding is done.
        m_baseSamples = samples;
        m_samples->store(samples);
        m_priming = true;
        // While m_priming is set, only this thread touches m_writer; writePcm meanwhile only
        // queues.
        m_primer = std::thread([this, source, samples] {
            QString primeError;
            qint64 got = decodeAudioMono(
                source,
                samples,
                [this](const float *data, int count) { return m_writer.writeMono(data, count); },
                &primeError);
            // On a decode failure, what did reach the writer is counted, and the gap below is
            // filled with silence.
            if (got < 0) {
                qWarning().noquote() << "recorder: cannot continue from" << source << primeError;
                got = m_writer.samplesWritten();
            }
            // A position past the source's end keeps its place with silence, so the copied
            // board items stay in step.
            if (got < samples) {
                // The silence buffer is capped at 1<<20 samples and written repeatedly: 3,000,000
                // missing samples go out as 1,048,576, 1,048,576 and then 902,848.
                const QVector<float> zeros(int(qMin<qint64>(samples - got, 1 << 20)), 0.0f);
                for (qint64 left = samples - got; left > 0; left -= zeros.size())
                    m_writer.writeMono(zeros.constData(), qMin<qint64>(left, zeros.size()));
            }
            // Queued with this object as context, so endPrime runs on the capture thread, where
            // writePcm runs and the queue lives.
            QMetaObject::invokeMethod(
                this, [this] { endPrime(); }, Qt::QueuedConnection);
        });
        return true;
    }

    // The first call creates the source (the factory's, else the microphone) and the watchdog;
    // later calls only resume after a pause. Nothing happens while the writer is closed.
    void start(const QVantorRecorder::AudioSourceFactory &factory)
    {
        if (!m_writer.isOpen())
            return;
        if (!m_source) {
            m_source.reset(factory ? factory() : new QMicrophoneAudioSource);
            m_paused = false;
            m_clock.start();
            // A null source, or one that refuses to start, is replaced by generated silence at
            // once.
            if (!m_source || !m_source->start(this))
                switchToSilence();
            if (!m_watchdog) {
                m_watchdog = new QTimer(this);
                // Every 250 ms the watchdog checks whether the device has delivered any frame.
                m_watchdog->setInterval(250);
                QObject::connect(m_watchdog, &QTimer::timeout, this, [this] { checkDevice(); });
            }
            m_watchdog->start();
            return;
        }
        if (!m_paused)
            return;
        m_paused = false;
        m_clock.start();
        m_source->resume();
    }

    // The active time is banked here so that the mute check and the silence backfill count only
    // time spent recording. The level is zeroed so a meter falls to silence.
    void pause()
    {
        if (m_paused || !m_source)
            return;
        m_activeMs += m_clock.elapsed();
        m_paused = true;
        m_level.store(0);
        m_source->suspend();
    }

    // Returns the exact number of samples recorded, -1 when the encoder failed.
    qint64 finish()
    {
        // The watchdog and the source stop first so no more PCM arrives. endPrime then joins the
        // primer and flushes the queue before the writer is finished. The total is taken before
        // finish, and it is -1 when finishing fails.
        if (m_watchdog)
            m_watchdog->stop();
        if (m_source) {
            m_source->stop();
            m_source.reset();
        }
        m_paused = true;
        endPrime();
        if (!m_writer.isOpen())
            return -1;
        const qint64 total = m_writer.samplesWritten();
        return m_writer.finish() ? total : -1;
    }

    bool silence() const { return m_silence; }
    int level() const { return m_level.load(); }

    // Drops PCM while paused, while the writer is closed or when the block is empty. Only frames
    // from a real device feed m_deviceFrames, so a generated source never convinces the watchdog
    // that a device is alive.
    void writePcm(const qint16 *interleaved, int frames, int sampleRate, int channels) override
    {
        if (m_paused || !m_writer.isOpen() || frames <= 0)
            return;
        if (m_source && m_source->isDevice())
            m_deviceFrames += frames;
        measureLevel(interleaved, frames * channels);
        if (m_priming) {
            m_queue.append({QVector<qint16>(interleaved, interleaved + frames * channels),
                            sampleRate,
                            channels});
            // While priming, the count is an estimate converted to the writer's rate: 441 frames
            // at 44100 Hz count as SampleRate/100 samples. endPrime later replaces it with the
            // exact count.
            m_liveSamples += qint64(frames) * AacStreamWriter::SampleRate / sampleRate;
            m_samples->store(m_baseSamples + m_liveSamples);
            return;
        }
        // Counts what the writer actually produced, since it resamples, rather than the frames
        // handed in.
        const qint64 before = m_writer.samplesWritten();
        m_writer.writePcm(interleaved, frames, sampleRate, channels);
        m_liveSamples += m_writer.samplesWritten() - before;
        m_samples->store(m_writer.samplesWritten());
    }

private:
    struct QueuedPcm
    {
        QVector<qint16> samples;
        int sampleRate;
        int channels;
    };

    // Back on the capture thread once the source's voice is in: the voice recorded meanwhile
    // follows it.
    void endPrime()
    {
        // Safe to call twice: finish calls it, and so does the queued call from the primer.
        if (!m_priming)
            return;
        if (m_primer.joinable())
            m_primer.join();
        m_priming = false;
        // Blocks go to the writer in the order they arrived, after the source's voice.
        for (const QueuedPcm &block : qAsConst(m_queue))
            m_writer.writePcm(block.samples.constData(),
                              block.samples.size() / block.channels,
                              block.sampleRate,
                              block.channels);
        m_queue.clear();
        // The estimate kept during priming is replaced by the writer's exact count.
        m_liveSamples = m_writer.samplesWritten() - m_baseSamples;
        m_samples->store(m_writer.samplesWritten());
    }

    // Peak of all channels, in dB below full scale, mapped from -60..0 dB onto 0..100. A peak of
    // 16384 gives -6.02 dB, which maps to 90. An empty or all-zero block gives -100 dB, which
    // clamps to 0.
    void measureLevel(const qint16 *samples, int count)
    {
        int peak = 0;
        for (int i = 0; i < count; ++i)
            peak = qMax(peak, qAbs(int(samples[i])));
        const double db = peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -100.0;
        m_level.store(qBound(0, int(std::lround((db + 60.0) * 100.0 / 60.0)), 100));
    }

    // Gives up only when the device has delivered no frame at all since it started and at least
    // 1500 ms of unpaused time have passed; once any frame arrives, it never switches.
    void checkDevice()
    {
        if (m_paused || m_silence || !m_source || !m_source->isDevice() || m_deviceFrames > 0)
            return;
        if (m_activeMs + m_clock.elapsed() >= kMuteDeviceMs) {
            qWarning() << "recorder: the microphone delivers nothing; recording silence instead";
            switchToSilence();
        }
    }

    // The missing samples are the active time converted to samples, minus those already recorded:
    // 1500 ms active with nothing recorded writes 1500 ms of mono zeros. This happens before the
    // generated source starts, so the backfill comes first in the stream.
    void switchToSilence()
    {
        if (m_source)
            m_source->stop();
        m_silence = true;
        auto *silence = new QGeneratedAudioSource;
        m_source.reset(silence);
        // The time already spent recording is filled so the voice keeps pace with the clock.
        const qint64 missing = msToSamples(m_activeMs + m_clock.elapsed()) - m_liveSamples;
        if (missing > 0) {
            const QVector<qint16> zeros(int(missing), 0);
            writePcm(zeros.constData(), zeros.size(), AacStreamWriter::SampleRate, 1);
        }
        silence->start(this);
    }

    // Written on the capture thread and the primer thread, and read by the recorder on its own
    // thread.
    std::shared_ptr<std::atomic<qint64>> m_samples;
    AacStreamWriter m_writer; // the primer thread's alone while m_priming is set
    std::unique_ptr<QRecorderAudioSource> m_source;
    QTimer *m_watchdog = nullptr;
    QElapsedTimer m_clock;
    // Unpaused milliseconds banked before the current run; m_clock times the run in progress.
    qint64 m_activeMs = 0;
    qint64 m_deviceFrames = 0;
    // Samples of the continued source's voice that precede the live voice in the stream.
    qint64 m_baseSamples = 0; // the continued source's part
    qint64 m_liveSamples = 0; // recorded here since the first start
    bool m_paused = true;
    bool m_silence = false;
    std::atomic<int> m_level{0};
    // Set by beginPrime and cleared by endPrime, both on the capture thread.
    bool m_priming = false;
    std::thread m_primer;
    // Live PCM held back while the primer owns the writer.
    QVector<QueuedPcm> m_queue;
};

// The capture thread is not started here; ensureThread starts it when the first recording opens.
QVantorRecorder::QVantorRecorder(QObject *parent)
    : QObject(parent)
    , m_journal(new BoardJournalWriter)
    , m_samples(std::make_shared<std::atomic<qint64>>(0))
{}

// Stopping first writes the MP4 of a recording still open. The engine is deleted on its own
// thread, where its watchdog timer lives, by a blocking call made before the thread quits.
QVantorRecorder::~QVantorRecorder()
{
    if (m_state != State::Idle)
        stop();
    if (m_thread) {
        QMetaObject::invokeMethod(
            m_engine, [this] { delete m_engine; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
    clearItems();
}

void QVantorRecorder::setAudioSourceFactory(AudioSourceFactory factory)
{
    m_sourceFactory = std::move(factory);
}

QString QVantorRecorder::workingAudioPath(const QString &path)
{
    return path + QStringLiteral(".adts");
}

QString QVantorRecorder::boardPath(const QString &path)
{
    return path + QStringLiteral(".board");
}

// Stores and logs the message and passes the status back, so callers can return fail(...)
// directly.
long QVantorRecorder::fail(long status, const QString &message)
{
    m_lastError = message;
    qWarning().noquote() << "recorder:" << message;
    return status;
}

// One thread and one engine per recorder, reused by every recording it makes.
void QVantorRecorder::ensureThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("recorder capture"));
    m_engine = new RecorderCaptureEngine(m_samples);
    m_engine->moveToThread(m_thread);
    m_thread->start();
}

// The time line and m_boardItems own the handles. m_pages holds the same page handles as the time
// line, so it is only cleared, never deleted from.
void QVantorRecorder::clearItems()
{
    for (auto &entry : m_timeLine)
        delete entry.second;
    m_timeLine.clear();
    m_pages.clear();
    qDeleteAll(m_boardItems);
    m_boardItems.clear();
    m_resourceDigests.clear();
    m_lastItemMs = 0;
}

// A recording still running is stopped (and its MP4 written) first. The journal is created before
// the voice; when the voice cannot open, the journal is closed and the state stays Idle.
bool QVantorRecorder::openRecording(const QString &path)
{
    if (m_state != State::Idle)
        stop();
    clearItems();
    m_lastError.clear();
    ensureThread();
    m_path = path;
    if (!m_journal->create(boardPath(path))) {
        fail(-1,
             QStringLiteral("cannot write the board time line ") + boardPath(path) + ": "
                 + m_journal->errorString());
        return false;
    }
    bool ok = false;
    QString error;
    const QString adts = workingAudioPath(path);
    // The blocking call lets the lambda fill ok and error by reference, since this thread waits
    // for it.
    QMetaObject::invokeMethod(
        m_engine, [&] { ok = m_engine->open(adts, &error); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        m_journal->close();
        fail(-1, QStringLiteral("cannot record the voice: ") + error);
        return false;
    }
    m_state = State::Ready;
    return true;
}

// The flag argument is ignored.
long QVantorRecorder::create(const QString &path, bool)
{
    return openRecording(path) ? 0 : -1;
}

// Returns -2 for continuing into its own file, -1 when the new recording cannot open and -3 when
// the source's voice cannot be read.
long QVantorRecorder::createFromSource(const QString &path, const QString &source, unsigned long ms)
{
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return fail(-2, QStringLiteral("a recording cannot continue into its own file"));
    BoardJournalContents contents;
    // Resource bytes stay in the source file; they are copied over piece by piece below.
    const bool haveBoard = BoardJournal::read(boardPath(source), &contents, false);
    if (!openRecording(path))
        return -1;

    QString error;
    bool primed = false;
    // The priming runs to this exact sample, and every item before ms keeps its time unchanged.
    const qint64 samples = msToSamples(qint64(ms));
    QMetaObject::invokeMethod(
        m_engine,
        [&] { primed = m_engine->beginPrime(source, samples, &error); },
        Qt::BlockingQueuedConnection);
    if (!primed) {
        // The new recording still records; it only cannot carry the earlier part.
        return fail(-3, QStringLiteral("cannot continue from ") + source + ": " + error);
    }

    // Items are split as live puts are: whole-board items go to m_boardItems with NoPage, the
    // others to their page and to the time line. m_lastItemMs advances, so no later item is
    // stamped earlier.
    if (haveBoard) {
        QVector<QByteArray> kept;
        for (const BoardJournalItem &item : qAsConst(contents.items)) {
            if (item.timeMs >= qint64(ms))
                break; // items are in time order
            m_journal->appendItem(item.timeMs, item.pageId, item.wholeBoard, item.bytes);
            auto *handle = new QBoardDataHandle(
                item.timeMs, item.wholeBoard ? QBoardDataHandle::NoPage : item.pageId, item.bytes);
            if (item.wholeBoard) {
                m_boardItems.append(handle);
            } else {
                m_pages[item.pageId].append(handle);
                m_timeLine.emplace(item.timeMs, handle);
            }
            m_lastItemMs = item.timeMs;
            kept.append(item.bytes);
        }
        // A resource is kept when it was put before the position or when a kept item names it
        // (an item and its resource are put one after the other and may straddle the position).
        for (const BoardJournalResource &res : qAsConst(contents.resources)) {
            // Each kept item's bytes are searched for the id as a UTF-8 substring. Carried digests
            // stop a later putResource of the same content from embedding it again.
            bool needed = res.timeMs < qint64(ms);
            const QByteArray id = res.id.toUtf8();
            for (int i = 0; !needed && i < kept.size(); ++i)
                needed = kept.at(i).contains(id);
            QByteArray digest;
            if (needed && m_journal->appendResourceFrom(boardPath(source), res, &digest))
                m_resourceDigests.insert(res.id, digest);
            else if (needed)
                qWarning().noquote() << "recorder: cannot carry over" << res.id << "from" << source;
        }
    }
    return 0;
}

// Moves from Ready or Paused to Recording; a second start while recording returns 0. The factory
// is copied so the capture thread uses a copy that stays put while this thread waits.
long QVantorRecorder::start()
{
    if (m_state == State::Idle)
        return fail(-1, QStringLiteral("start without a recording"));
    if (m_state == State::Recording)
        return 0;
    const AudioSourceFactory factory = m_sourceFactory;
    QMetaObject::invokeMethod(
        m_engine, [&] { m_engine->start(factory); }, Qt::BlockingQueuedConnection);
    m_state = State::Recording;
    return 0;
}

// Pausing while paused returns 0; pausing from Idle or Ready returns -1.
long QVantorRecorder::pause()
{
    if (m_state != State::Recording)
        return m_state == State::Paused ? 0 : -1;
    QMetaObject::invokeMethod(
        m_engine, [&] { m_engine->pause(); }, Qt::BlockingQueuedConnection);
    m_state = State::Paused;
    return 0;
}

// Order matters. The engine finishes first to give the exact sample total, then the journal
// closes, then the MP4 is written. The working file is removed only after a successful conversion,
// so recover can still use it. The state is Idle even when a step fails.
long QVantorRecorder::stop()
{
    if (m_state == State::Idle)
        return 0;
    qint64 total = -1;
    QMetaObject::invokeMethod(
        m_engine, [&] { total = m_engine->finish(); }, Qt::BlockingQueuedConnection);
    m_journal->close();
    m_state = State::Idle;
    const QString adts = workingAudioPath(m_path);
    QString error;
    // An encoder failure still leaves whatever frames reached the working file.
    if (!finishAdtsToMp4(adts, m_path, total, &error))
        return fail(-1, QStringLiteral("cannot write the lesson media ") + m_path + ": " + error);
    QFile::remove(adts);
    return total < 0 ? fail(-1, QStringLiteral("the voice encoder failed")) : 0;
}

// While priming, this already includes the part carried from the source.
long QVantorRecorder::getDuration() const
{
    return long(samplesToMs(m_samples->load()));
}

int QVantorRecorder::voiceLevel() const
{
    // Read from the capture thread's engine without waiting for it: a meter polls often.
    return m_engine ? m_engine->level() : 0;
}

// Unlike voiceLevel, this waits for the capture thread to answer.
bool QVantorRecorder::isUsingSilence() const
{
    bool silence = false;
    if (m_engine)
        QMetaObject::invokeMethod(
            m_engine, [&] { silence = m_engine->silence(); }, Qt::BlockingQueuedConnection);
    return silence;
}

// Example: with 5000 ms carried from a source and the sample clock reading 4990 ms, the item is
// stamped 5000.
qint64 QVantorRecorder::nowMs()
{
    // Items are put in time order; the sample clock only ever moves forward, but keep the
    // order even if a source were to stall.
    m_lastItemMs = qMax(m_lastItemMs, samplesToMs(m_samples->load()));
    return m_lastItemMs;
}

long QVantorRecorder::putPageDataStream(const QByteArray &data, long pageId)
{
    if (m_state == State::Idle)
        return fail(-1, QStringLiteral("board data without a recording"));
    const qint64 t = nowMs();
    auto *handle = new QBoardDataHandle(t, pageId, data);
    m_pages[pageId].append(handle);
    m_timeLine.emplace(t, handle);
    if (!m_journal->appendItem(t, pageId, false, data))
        return fail(
            -1, QStringLiteral("cannot write the board time line: ") + m_journal->errorString());
    return 0;
}

// The second argument is ignored. A whole-board item gets NoPage and no time line entry.
long QVantorRecorder::putBoardDataStream(const QByteArray &data, long)
{
    if (m_state == State::Idle)
        return fail(-1, QStringLiteral("board data without a recording"));
    const qint64 t = nowMs();
    m_boardItems.append(new QBoardDataHandle(t, QBoardDataHandle::NoPage, data));
    if (!m_journal->appendItem(t, QBoardDataHandle::NoPage, true, data))
        return fail(
            -1, QStringLiteral("cannot write the board time line: ") + m_journal->errorString());
    return 0;
}

// Normalisation runs in order: surrounding quotes are stripped, a file: URL becomes a local path,
// and back slashes turn into slashes only when the path does not exist as written.
long QVantorRecorder::putResource(const QString &id, const QString &url)
{
    if (m_state == State::Idle)
        return fail(-1, QStringLiteral("a resource without a recording"));
    // Pages hand over their pictures as the board shows them: quoted, as URLs or with back
    // slashes.
    QString path = url.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    if (!QFileInfo::exists(path) && path.contains(QLatin1Char('\\')))
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(-1, QStringLiteral("cannot embed ") + url + ": " + file.errorString());
    const QByteArray bytes = file.readAll();
    // Content is compared per id: the same id with new bytes is embedded again, and the same bytes
    // under a new id are embedded too.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    if (m_resourceDigests.value(id) == digest)
        return 0;
    m_resourceDigests.insert(id, digest);
    // The resource is stamped with nowMs, which also moves m_lastItemMs forward.
    if (!m_journal->appendResource(nowMs(), id, QFileInfo(path).fileName(), bytes))
        return fail(
            -1, QStringLiteral("cannot write the board time line: ") + m_journal->errorString());
    return 0;
}

// Points into m_pages, and stays valid until a page is added or the items are cleared.
QVector<QBoardDataHandle *> *QVantorRecorder::getPageData(long page)
{
    auto it = m_pages.find(page);
    return it == m_pages.end() ? nullptr : &it.value();
}

// Static, so it works without a recorder or a capture thread. With no working voice file but the
// media present, the recording counts as already finished. -1 is passed as the total because the
// exact count is not known here.
long QVantorRecorder::recover(const QString &path, QString *errorMessage)
{
    const QString adts = workingAudioPath(path);
    if (QFileInfo::exists(boardPath(path)))
        BoardJournal::repair(boardPath(path));
    if (!QFileInfo::exists(adts)) {
        if (QFileInfo::exists(path))
            return 0;
        if (errorMessage)
            *errorMessage = QStringLiteral("nothing to recover at ") + path;
        return -1;
    }
    if (!finishAdtsToMp4(adts, path, -1, errorMessage))
        return -1;
    QFile::remove(adts);
    return 0;
}

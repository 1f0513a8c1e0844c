/*
 * Two audio sources feed 16-bit PCM to a QRecorderAudioSink. QGeneratedAudioSource fires a 10 ms
 * precise timer, works out from an elapsed-time clock how many samples should exist by now, and
 * computes each with the generator before sending them in blocks. Its suspend and resume rebase
 * the clock so paused time produces nothing. QMicrophoneAudioSource opens the default input device
 * in a 16-bit little-endian format and forwards what it reads, keeping incomplete frames for the
 * next read.
 */
#include "audiosource.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QTimer>

QRecorderAudioSink::~QRecorderAudioSink() = default;

QRecorderAudioSource::~QRecorderAudioSource() = default;

QGeneratedAudioSource::QGeneratedAudioSource(Generator generator, int sampleRate)
    : m_generator(std::move(generator))
    , m_sampleRate(sampleRate)
{}

QGeneratedAudioSource::~QGeneratedAudioSource()
{
    stop();
}

bool QGeneratedAudioSource::start(QRecorderAudioSink *sink)
{
    m_sink = sink;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(10);
        connect(m_timer, &QTimer::timeout, this, &QGeneratedAudioSource::deliverDue);
    }
    // Rebasing on the samples already produced lets a restart continue the index sequence without
    // a burst for the time spent stopped.
    m_producedAtResume = m_produced;
    m_clock.start();
    m_running = true;
    m_timer->start();
    return true;
}

void QGeneratedAudioSource::suspend()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_timer)
        m_timer->stop();
}

void QGeneratedAudioSource::resume()
{
    if (m_running || !m_sink)
        return;
    m_producedAtResume = m_produced;
    m_clock.start();
    m_running = true;
    m_timer->start();
}

void QGeneratedAudioSource::stop()
{
    suspend();
    m_sink = nullptr;
}

void QGeneratedAudioSource::deliverDue()
{
    if (!m_running || !m_sink)
        return;
    // Samples due since the last start or resume: after 25 ms at 44100 Hz, 25,000,000 * 44100 /
    // 1,000,000,000 gives 1102 by integer division, and the tick delivers the difference from what
    // was produced.
    const qint64 due = m_producedAtResume + m_clock.nsecsElapsed() * m_sampleRate / 1000000000;
    qint64 count = due - m_produced;
    QVector<qint16> block;
    while (count > 0) {
        // Blocks of at most 4096 samples bound the buffer when a tick comes late.
        const int n = int(qMin<qint64>(count, 4096));
        block.resize(n);
        for (int i = 0; i < n; ++i)
            block[i] = m_generator ? m_generator(m_produced + i) : qint16(0);
        m_produced += n;
        count -= n;
        m_sink->writePcm(block.constData(), n, m_sampleRate, 1);
    }
}

QMicrophoneAudioSource::QMicrophoneAudioSource() = default;

QMicrophoneAudioSource::~QMicrophoneAudioSource()
{
    stop();
}

bool QMicrophoneAudioSource::start(QRecorderAudioSink *sink)
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    // When the preferred format is refused, the nearest one is taken, but only signed 16-bit
    // little-endian is accepted because readAvailable reinterprets the bytes as qint16. Rate and
    // channel count may differ and are passed to the sink with each block.
    if (!device.isFormatSupported(format))
        format = device.nearestFormat(format);
    if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt
        || format.byteOrder() != QAudioFormat::LittleEndian || format.channelCount() < 1)
        return false;
    m_sink = sink;
    m_sampleRate = format.sampleRate();
    m_channels = format.channelCount();
    m_input = new QAudioInput(device, format, this);
    m_device = m_input->start();
    if (!m_device || m_input->error() != QAudio::NoError) {
        stop();
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, &QMicrophoneAudioSource::readAvailable);
    return true;
}

void QMicrophoneAudioSource::readAvailable()
{
    if (!m_device || !m_sink)
        return;
    // Leftover bytes of the last read come first. With two channels a frame is 4 bytes, so 10
    // bytes give 2 frames and carry 2 bytes.
    QByteArray bytes = m_carry + m_device->readAll();
    const int frameBytes = 2 * m_channels;
    const int frames = bytes.size() / frameBytes;
    m_carry = bytes.mid(frames * frameBytes);
    if (frames > 0)
        m_sink->writePcm(
            reinterpret_cast<const qint16 *>(bytes.constData()), frames, m_sampleRate, m_channels);
}

void QMicrophoneAudioSource::suspend()
{
    if (m_input)
        m_input->suspend();
}

void QMicrophoneAudioSource::resume()
{
    if (m_input)
        m_input->resume();
}

void QMicrophoneAudioSource::stop()
{
    if (m_input) {
        m_input->stop();
        delete m_input;
        m_input = nullptr;
    }
    m_sink = nullptr;
    // Clearing the carry keeps stale bytes out of a later start.
    m_carry.clear();
}

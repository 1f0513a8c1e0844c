#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

class QAudioInput;
class QIODevice;
class QTimer;

// Where a source hands its samples: interleaved signed 16-bit PCM of its own rate and channels.
class QRecorderAudioSink
{
public:
    QRecorderAudioSink() = default;
    virtual ~QRecorderAudioSink();
    virtual void writePcm(const qint16 *interleaved, int frames, int sampleRate, int channels) = 0;

private:
    Q_DISABLE_COPY(QRecorderAudioSink)
};

// The voice of a recording. A source is created, started, suspended, resumed and stopped on the
// recorder's capture thread and delivers through the sink from that thread.
class QRecorderAudioSource
{
public:
    QRecorderAudioSource() = default;
    virtual ~QRecorderAudioSource();

    // False when the source cannot deliver at all (no device, the device refuses to start).
    virtual bool start(QRecorderAudioSink *sink) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    // Whether this source is a microphone whose silence should be noticed.
    virtual bool isDevice() const { return false; }

private:
    Q_DISABLE_COPY(QRecorderAudioSource)
};

// A clock-driven source: delivers as many samples as the time it has been running asks for,
// each computed by the generator from its index (silence without one). Stands in for the
// microphone when there is none, and feeds known signals through the real encoder in tests.
class QGeneratedAudioSource : public QObject, public QRecorderAudioSource
{
    Q_OBJECT
public:
    using Generator = std::function<qint16(qint64 sampleIndex)>;

    explicit QGeneratedAudioSource(Generator generator = Generator(), int sampleRate = 44100);
    ~QGeneratedAudioSource() override;

    bool start(QRecorderAudioSink *sink) override;
    void suspend() override;
    void resume() override;
    void stop() override;

    qint64 samplesDelivered() const { return m_produced; }

private:
    void deliverDue();

    Generator m_generator;
    int m_sampleRate;
    QRecorderAudioSink *m_sink = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_producedAtResume = 0;
    qint64 m_produced = 0;
    bool m_running = false;
};

// The default input device through Qt Multimedia.
class QMicrophoneAudioSource : public QObject, public QRecorderAudioSource
{
    Q_OBJECT
public:
    QMicrophoneAudioSource();
    ~QMicrophoneAudioSource() override;

    bool start(QRecorderAudioSink *sink) override;
    void suspend() override;
    void resume() override;
    void stop() override;
    bool isDevice() const override { return true; }

private:
    void readAvailable();

    QRecorderAudioSink *m_sink = nullptr;
    QAudioInput *m_input = nullptr;
    QPointer<QIODevice> m_device;
    int m_sampleRate = 0;
    int m_channels = 0;
    QByteArray m_carry; // an odd trailing byte waits for its partner
};

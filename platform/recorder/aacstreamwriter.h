#pragma once

#include <QFile>
#include <QString>
#include <QVector>

#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Encodes the voice of a recording to AAC (FFmpeg's native encoder, mono, 44.1 kHz) and
// appends every encoded frame to a working file in ADTS form. ADTS frames carry their own
// headers, so the working file stays readable up to its last complete frame when the process
// dies; finishAdtsToMp4 turns it into the lesson's MP4.
class AacStreamWriter
{
public:
    static constexpr int SampleRate = 44100;
    static constexpr int FrameSamples = 1024;

    AacStreamWriter();
    ~AacStreamWriter();

    bool open(const QString &adtsPath, int bitRate, QString *errorMessage);
    bool isOpen() const { return m_codec != nullptr; }
    // Interleaved signed 16-bit PCM of any rate and channel count.
    bool writePcm(const qint16 *interleaved, int frames, int sampleRate, int channels);
    // Mono samples already at SampleRate.
    bool writeMono(const float *samples, qint64 count);
    // Samples accepted so far: the length of the recording, independent of any clock.
    qint64 samplesWritten() const { return m_samplesWritten; }
    // Encodes what is buffered, drains the encoder and closes the working file.
    bool finish();

private:
    Q_DISABLE_COPY(AacStreamWriter)

    bool encodeBuffered(bool flush);
    bool drainPackets();
    void release();

    QFile m_file;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwrContext *m_swr = nullptr;
    int m_swrRate = 0;
    int m_swrChannels = 0;
    QVector<float> m_pending;
    qint64 m_samplesWritten = 0;
    qint64 m_samplesEncoded = 0;
};

// Writes the finished MP4 (AAC in MP4, encoder priming trimmed by an edit list) from an ADTS
// working file. totalSamples is the recording's exact length, or -1 when it is not known (a
// recording recovered after a crash), in which case every complete frame is kept. The MP4 is
// written beside mp4Path and renamed over it, so a failure never leaves half a lesson.
bool finishAdtsToMp4(const QString &adtsPath,
                     const QString &mp4Path,
                     qint64 totalSamples,
                     QString *errorMessage);

// Decodes the first audio stream of a media file to mono float samples at 44.1 kHz, with the
// encoder's priming removed, handing them on in chunks; stops after maxSamples (-1: all) or when
// the consumer returns false. Returns the number of samples handed on, -1 on failure.
qint64 decodeAudioMono(const QString &path,
                       qint64 maxSamples,
                       const std::function<bool(const float *, int)> &consumer,
                       QString *errorMessage);

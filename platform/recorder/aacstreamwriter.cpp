/*
 * Encodes mono 44.1 kHz float audio to AAC and stores each packet as a self-describing ADTS frame
 * in a working file, later remuxes that file into an MP4, and decodes any audio file back to mono
 * floats. AacStreamWriter's path runs from open to writePcm or writeMono. writePcm first resamples
 * and mixes down through libswresample. Samples wait in m_pending until encodeBuffered cuts
 * 1024-sample frames, and drainPackets writes each packet the encoder returns. finish flushes the
 * resampler, the partial frame and the encoder before release. finishAdtsToMp4 scans the working
 * file for complete frames and writes them with trimmed timestamps into a temporary file that is
 * renamed into place, while decodeAudioMono decodes, resamples and hands chunks to a consumer
 * until a limit or the consumer stops it.
 */
#include "aacstreamwriter.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// Size of an ADTS header without CRC; the writer never adds a CRC, so each frame it writes is this
// plus the payload.
const int kAdtsHeaderSize = 7;
// Written into the ADTS profile field as this minus one, and into the MP4's AudioSpecificConfig as
// is.
const int kAacLowComplexity = 2; // audio object type

// Returns the position of rate in the 13-entry sampling-rate table used by ADTS headers and the
// AudioSpecificConfig, so 44100 gives 4; any rate not listed gives -1.
int frequencyIndex(int rate)
{
    static const int rates[] = {
        96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    for (int i = 0; i < 13; ++i) {
        if (rates[i] == rate)
            return i;
    }
    return -1;
}

// The libraries' chatter (encoder statistics, muxer passes) is not for our users' consoles.
void quietLibraries()
{
    // The lambda runs once per process because a function-local static is initialized once, so
    // every entry point can call this cheaply.
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    Q_UNUSED(once)
}

// Turns a negative libav error code into readable text; the buffer is zeroed so an unwritten
// result reads as empty.
QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Fills the 7 bytes at h for a frame of payloadSize bytes. The 13-bit frame length counts the
// header too and is split across bytes 3 to 5. For a 200-byte payload the length is 207: byte 4
// becomes 207>>3 = 25 and byte 5 becomes (207&7)<<5 | 0x1F = 0xFF, which finishAdtsToMp4
// reassembles to 207.
void writeAdtsHeader(char *h, int payloadSize)
{
    const int length = payloadSize + kAdtsHeaderSize;
    const int freq = frequencyIndex(AacStreamWriter::SampleRate);
    const int channels = 1;
    h[0] = char(0xFF);
    h[1] = char(0xF1); // MPEG-4, layer 0, no CRC
    // Profile field (object type minus one), then the 4-bit rate index, then the top bit of the
    // channel count; with index 4 and one channel this byte is 0x50.
    h[2] = char(((kAacLowComplexity - 1) << 6) | (freq << 2) | (channels >> 2));
    h[3] = char(((channels & 3) << 6) | (length >> 11));
    h[4] = char((length >> 3) & 0xFF);
    h[5] = char(((length & 7) << 5) | 0x1F);
    h[6] = char(0xFC);
}

} // namespace

AacStreamWriter::AacStreamWriter() = default;

AacStreamWriter::~AacStreamWriter()
{
    release();
}

// Each pointer is checked and the free functions reset it, so release can run repeatedly: from
// failed opens, from finish and again from the destructor.
void AacStreamWriter::release()
{
    if (m_codec)
        avcodec_free_context(&m_codec);
    if (m_frame)
        av_frame_free(&m_frame);
    if (m_packet)
        av_packet_free(&m_packet);
    if (m_swr)
        swr_free(&m_swr);
    // Zeroing these forces writePcm to build a new resampler after the next open.
    m_swrRate = m_swrChannels = 0;
    if (m_file.isOpen())
        m_file.close();
}

// Resets all state first, so a writer can be reopened after finish. The encoder is set up for
// planar float mono at SampleRate with time base 1/SampleRate, which matches the frames
// encodeBuffered builds and the pts it counts in samples. On any failure the partial setup is
// released and isOpen() stays false.
bool AacStreamWriter::open(const QString &adtsPath, int bitRate, QString *errorMessage)
{
    quietLibraries();
    release();
    m_pending.clear();
    m_samplesWritten = m_samplesEncoded = 0;
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        if (errorMessage)
            *errorMessage = QStringLiteral("the AAC encoder is not available");
        return false;
    }
    m_codec = avcodec_alloc_context3(codec);
    m_codec->sample_rate = SampleRate;
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&m_codec->ch_layout, 1);
    m_codec->bit_rate = bitRate;
    m_codec->time_base = AVRational{1, SampleRate};
    const int rc = avcodec_open2(m_codec, codec, nullptr);
    if (rc < 0) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot open the AAC encoder: ") + ffmpegError(rc);
        release();
        return false;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_file.setFileName(adtsPath);
    // Truncate discards an earlier working file at the same path.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (errorMessage)
            *errorMessage = m_file.errorString();
        release();
        return false;
    }
    return true;
}

bool AacStreamWriter::writePcm(const qint16 *interleaved, int frames, int sampleRate, int channels)
{
    // Empty or invalid input still counts as success while the writer is open, and as failure when
    // it is closed.
    if (!m_codec || frames <= 0 || channels <= 0 || sampleRate <= 0)
        return m_codec != nullptr;
    // The resampler is kept while the input format stays the same and rebuilt when rate or channel
    // count changes, since both are fixed at swr_init. It turns interleaved 16-bit audio of any
    // layout into one float channel at SampleRate, so 480 stereo frames at 48 kHz come out as
    // about 441 mono samples.
    if (!m_swr || m_swrRate != sampleRate || m_swrChannels != channels) {
        if (m_swr)
            swr_free(&m_swr);
        AVChannelLayout in, out;
        av_channel_layout_default(&in, channels);
        av_channel_layout_default(&out, 1);
        if (swr_alloc_set_opts2(&m_swr,
                                &out,
                                AV_SAMPLE_FMT_FLT,
                                SampleRate,
                                &in,
                                AV_SAMPLE_FMT_S16,
                                sampleRate,
                                0,
                                nullptr)
                < 0
            || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return false;
        }
        m_swrRate = sampleRate;
        m_swrChannels = channels;
    }
    // swr_get_out_samples bounds what this call can produce, including samples held back from
    // earlier calls; at least one element is allocated even when that bound is zero.
    const int capacity = swr_get_out_samples(m_swr, frames);
    QVector<float> converted(qMax(capacity, 1));
    uint8_t *outData[1] = {reinterpret_cast<uint8_t *>(converted.data())};
    const uint8_t *inData[1] = {reinterpret_cast<const uint8_t *>(interleaved)};
    const int produced = swr_convert(m_swr, outData, capacity, inData, frames);
    if (produced < 0)
        return false;
    return writeMono(converted.constData(), produced);
}

// Samples are counted toward samplesWritten as they are accepted, before encoding, so the count is
// the recording's length in samples.
bool AacStreamWriter::writeMono(const float *samples, qint64 count)
{
    if (!m_codec)
        return false;
    if (count <= 0)
        return true;
    m_pending.append(QVector<float>(samples, samples + count));
    m_samplesWritten += count;
    return encodeBuffered(false);
}

// Cuts m_pending into 1024-sample frames and sends each to the encoder, leaving the remainder for
// the next call; with flush a final shorter frame carries the rest. With 2500 pending, a normal
// call encodes 2048 and keeps 452, and a flushing call then sends one 452-sample frame. Consumed
// samples are removed once at the end rather than after each frame.
bool AacStreamWriter::encodeBuffered(bool flush)
{
    int offset = 0;
    while (m_pending.size() - offset >= FrameSamples || (flush && m_pending.size() > offset)) {
        const int n = qMin(FrameSamples, m_pending.size() - offset);
        // Unreferencing lets av_frame_get_buffer allocate fresh storage for this frame's size
        // while the encoder may still hold the previous buffer.
        av_frame_unref(m_frame);
        m_frame->nb_samples = n;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = SampleRate;
        av_channel_layout_default(&m_frame->ch_layout, 1);
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        memcpy(m_frame->data[0], m_pending.constData() + offset, size_t(n) * sizeof(float));
        // Timestamps count samples in the 1/SampleRate time base, so frames get pts 0, 1024, 2048
        // and so on.
        m_frame->pts = m_samplesEncoded;
        m_samplesEncoded += n;
        offset += n;
        if (avcodec_send_frame(m_codec, m_frame) < 0 || !drainPackets())
            return false;
    }
    m_pending.remove(0, offset);
    return true;
}

// Collects every packet the encoder has ready and appends each as an ADTS frame. EAGAIN means the
// encoder needs more input and EOF means a flush is complete; both end the loop normally.
bool AacStreamWriter::drainPackets()
{
    for (;;) {
        const int rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        QByteArray frame(kAdtsHeaderSize + m_packet->size, Qt::Uninitialized);
        writeAdtsHeader(frame.data(), m_packet->size);
        memcpy(frame.data() + kAdtsHeaderSize, m_packet->data, size_t(m_packet->size));
        av_packet_unref(m_packet);
        // Every frame goes to the operating system at once (about 43 a second): a killed
        // recorder loses only what the encoder still holds.
        if (m_file.write(frame) != frame.size() || !m_file.flush())
            return false;
    }
}

// The order matters. Samples delayed in the resampler go through writeMono first, then the partial
// frame is flushed, and then a null frame puts the encoder into draining so drainPackets receives
// its last packets. Each step runs even after an earlier one failed, because ok comes last in
// every conjunction. release closes the file in every case.
bool AacStreamWriter::finish()
{
    if (!m_codec)
        return false;
    bool ok = true;
    if (m_swr) {
        // The resampler may hold a few samples of delay.
        QVector<float> tail(swr_get_out_samples(m_swr, 0) + 1);
        uint8_t *outData[1] = {reinterpret_cast<uint8_t *>(tail.data())};
        const int produced = swr_convert(m_swr, outData, tail.size(), nullptr, 0);
        if (produced > 0)
            ok = writeMono(tail.constData(), produced);
    }
    ok = encodeBuffered(true) && ok;
    ok = avcodec_send_frame(m_codec, nullptr) >= 0 && ok;
    ok = drainPackets() && ok;
    release();
    return ok;
}

// Reads the whole working file into memory, gathers complete ADTS frames and muxes their payloads
// as AAC packets into mp4Path plus .part, then moves that file over mp4Path. Stream parameters
// come from the first frame's header. Every failure after the part file is opened removes it, and
// errors are reported through errorMessage when one is given.
bool finishAdtsToMp4(const QString &adtsPath,
                     const QString &mp4Path,
                     qint64 totalSamples,
                     QString *errorMessage)
{
    auto fail = [errorMessage](const QString &text) {
        if (errorMessage)
            *errorMessage = text;
        return false;
    };
    quietLibraries();
    QFile adts(adtsPath);
    if (!adts.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the working audio: ") + adts.errorString());
    const QByteArray data = adts.readAll();
    adts.close();

    // Collect complete frames; a torn or damaged tail ends the stream.
    QVector<QPair<int, int>> frames; // payload offset, payload size
    int sampleRateIndex = -1, channels = 0, objectType = 0;
    int pos = 0;
    // A frame is taken only if its header matches the sync pattern and its full length lies within
    // the data; the first mismatch or short frame ends the scan and keeps everything before it.
    while (data.size() - pos >= kAdtsHeaderSize) {
        const auto *h = reinterpret_cast<const uchar *>(data.constData() + pos);
        // Masking with 0xF6 checks the sync bits and a zero layer while ignoring the version bit
        // and the protection bit.
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
            break;
        // A protection bit of zero means a 2-byte CRC follows the 7 header bytes, so the payload
        // starts 9 bytes in.
        const bool hasCrc = !(h[1] & 1);
        const int headerSize = hasCrc ? 9 : 7;
        const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (length < headerSize || data.size() - pos < length)
            break;
        if (sampleRateIndex < 0) {
            // Reverses writeAdtsHeader: profile plus one gives the object type, followed by the
            // rate index and the 3-bit channel configuration split across bytes 2 and 3.
            objectType = ((h[2] >> 6) & 3) + 1;
            sampleRateIndex = (h[2] >> 2) & 0xF;
            channels = ((h[2] & 1) << 2) | (h[3] >> 6);
        }
        frames.append(qMakePair(pos + headerSize, length - headerSize));
        pos += length;
    }
    static const int rates[] = {
        96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    if (frames.isEmpty()) {
        // A recording stopped before its first frame is still a lesson, an empty one.
        objectType = kAacLowComplexity;
        sampleRateIndex = frequencyIndex(AacStreamWriter::SampleRate);
        channels = 1;
    }
    // Indexes above 12 have no entry in the rates table.
    if (sampleRateIndex < 0 || sampleRateIndex > 12 || channels < 1)
        return fail(QStringLiteral("the working audio is not AAC as this recorder writes it"));
    const int sampleRate = rates[sampleRateIndex];
    // One frame of 1024 samples is treated as encoder priming, so frame i is timed at i*1024 -
    // 1024 and the first frame sits before zero. With an unknown length and 10 frames,
    // totalSamples becomes 10*1024 - 1024 = 9216.
    const qint64 priming = AacStreamWriter::FrameSamples;
    if (totalSamples < 0)
        totalSamples =
            qMax<qint64>(0, qint64(frames.size()) * AacStreamWriter::FrameSamples - priming);

    // Writing beside the target and renaming afterwards means mp4Path only ever receives a
    // complete file.
    const QString partPath = mp4Path + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(partPath);
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", partName.constData()) < 0 || !out)
        return fail(QStringLiteral("cannot create the MP4 muxer"));
    // Closes the output file if it was opened and frees the muxer; every exit after allocation
    // goes through it.
    auto cleanup = [&out] {
        if (out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    };
    AVStream *stream = avformat_new_stream(out, nullptr);
    AVCodecParameters *par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->sample_rate = sampleRate;
    av_channel_layout_default(&par->ch_layout, channels);
    par->frame_size = AacStreamWriter::FrameSamples;
    // initial_padding passes the priming count to the muxer so the leading samples are trimmed
    // from playback.
    par->initial_padding = int(priming);
    // AudioSpecificConfig: object type, sampling frequency index, channel configuration.
    par->extradata = static_cast<uint8_t *>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    par->extradata_size = 2;
    // Two-byte AudioSpecificConfig: 5 bits of object type, 4 of rate index and 4 of channel
    // configuration. For object type 2, index 4 and one channel the bytes are 0x12 and 0x08.
    par->extradata[0] = uint8_t((objectType << 3) | (sampleRateIndex >> 1));
    par->extradata[1] = uint8_t(((sampleRateIndex & 1) << 7) | (channels << 3));
    stream->time_base = AVRational{1, sampleRate};

    int rc = avio_open(&out->pb, partName.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        cleanup();
        return fail(QStringLiteral("cannot write ") + partPath + QStringLiteral(": ")
                    + ffmpegError(rc));
    }
    AVDictionary *options = nullptr;
    // faststart makes the muxer place the index at the front of the file once writing ends, so
    // players can start before reading all of it.
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(out, &options);
    av_dict_free(&options);
    if (rc < 0) {
        cleanup();
        QFile::remove(partPath);
        return fail(QStringLiteral("cannot start the MP4: ") + ffmpegError(rc));
    }
    AVPacket *packet = av_packet_alloc();
    bool ok = true;
    // With totalSamples 2000, frame 0 gets pts -1024 and duration 1024, frame 1 gets pts 0 and
    // duration 1024, and frame 2 gets pts 1024 and duration 976. Frame 3 at pts 2048 is dropped,
    // so the last packet's short duration cuts the tail padding.
    for (int i = 0; i < frames.size() && ok; ++i) {
        const qint64 pts = qint64(i) * AacStreamWriter::FrameSamples - priming;
        if (pts >= totalSamples)
            break; // only padding of the last frame is left
        const qint64 duration = qMin<qint64>(AacStreamWriter::FrameSamples, totalSamples - pts);
        if (av_new_packet(packet, frames[i].second) < 0) {
            ok = false;
            break;
        }
        memcpy(packet->data, data.constData() + frames[i].first, size_t(frames[i].second));
        packet->stream_index = 0;
        // stream->time_base is read after avformat_write_header, which may replace it, so values
        // are rescaled from 1/sampleRate.
        packet->pts = packet->dts = av_rescale_q(pts, AVRational{1, sampleRate}, stream->time_base);
        packet->duration = av_rescale_q(duration, AVRational{1, sampleRate}, stream->time_base);
        // Each AAC packet decodes on its own, so each is marked as a key frame.
        packet->flags |= AV_PKT_FLAG_KEY;
        rc = av_interleaved_write_frame(out, packet);
        av_packet_unref(packet);
        if (rc < 0)
            ok = fail(QStringLiteral("cannot write the MP4: ") + ffmpegError(rc));
    }
    av_packet_free(&packet);
    // The trailer is written even after a failed packet so the muxer finishes before cleanup; its
    // own failure also fails the call.
    if (av_write_trailer(out) < 0)
        ok = fail(QStringLiteral("cannot finish the MP4"));
    cleanup();
    if (!ok) {
        QFile::remove(partPath);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old MP4 is removed first.
    QFile::remove(mp4Path);
    if (!QFile::rename(partPath, mp4Path)) {
        QFile::remove(partPath);
        return fail(QStringLiteral("cannot move the MP4 into place at ") + mp4Path);
    }
    return true;
}

// Returns the count of samples passed to consumer, or -1. Output is mono float at SampleRate
// whatever the file's format. The consumer receives a pointer into a buffer that is reused between
// calls, so it must copy what it keeps.
qint64 decodeAudioMono(const QString &path,
                       qint64 maxSamples,
                       const std::function<bool(const float *, int)> &consumer,
                       QString *errorMessage)
{
    auto fail = [errorMessage](const QString &text) {
        if (errorMessage)
            *errorMessage = text;
        return qint64(-1);
    };
    quietLibraries();
    AVFormatContext *in = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = avformat_open_input(&in, name.constData(), nullptr, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("cannot open ") + path + QStringLiteral(": ") + ffmpegError(rc));
    // The destructor frees whatever was acquired when the function returns, on error paths as well
    // as on success.
    struct Resources
    {
        AVFormatContext *in = nullptr;
        AVCodecContext *codec = nullptr;
        SwrContext *swr = nullptr;
        AVPacket *packet = nullptr;
        AVFrame *frame = nullptr;
        ~Resources()
        {
            av_frame_free(&frame);
            av_packet_free(&packet);
            swr_free(&swr);
            avcodec_free_context(&codec);
            avformat_close_input(&in);
        }
    } r;
    r.in = in;
    if (avformat_find_stream_info(in, nullptr) < 0)
        return fail(QStringLiteral("cannot read the streams of ") + path);
    const AVCodec *decoder = nullptr;
    // Besides the stream index, av_find_best_stream returns the decoder for the chosen audio
    // stream.
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder)
        return fail(path + QStringLiteral(" has no audio"));
    r.codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(r.codec, in->streams[index]->codecpar);
    // pkt_timebase tells the decoder how to read this stream's packet timestamps.
    r.codec->pkt_timebase = in->streams[index]->time_base;
    if (avcodec_open2(r.codec, decoder, nullptr) < 0)
        return fail(QStringLiteral("cannot open the audio decoder"));
    r.packet = av_packet_alloc();
    r.frame = av_frame_alloc();

    // The container's length bounds the output: the last AAC frame is padded past it.
    qint64 limit = maxSamples;
    const AVStream *stream = in->streams[index];
    // When the container knows the stream's duration, it is converted to samples at SampleRate and
    // becomes the limit if it is tighter than maxSamples; a duration of 90000 in a 1/44100 time
    // base gives a limit of 90000 samples.
    if (stream->duration > 0) {
        const qint64 streamSamples = av_rescale_q(
            stream->duration, stream->time_base, AVRational{1, AacStreamWriter::SampleRate});
        if (limit < 0 || streamSamples < limit)
            limit = streamSamples;
    }
    qint64 delivered = 0;
    bool stop = false;
    QVector<float> converted;
    // Resamples one decoded frame and hands on at most what remains under limit; null data with a
    // zero count flushes the resampler instead. The resampler is created lazily from the decoder's
    // layout, format and rate. stop is set when the consumer declines or the limit is reached, and
    // false is returned only on resampler errors.
    auto deliver = [&](const uint8_t **data, int count) -> bool {
        if (!r.swr) {
            AVChannelLayout out;
            av_channel_layout_default(&out, 1);
            if (swr_alloc_set_opts2(&r.swr,
                                    &out,
                                    AV_SAMPLE_FMT_FLT,
                                    AacStreamWriter::SampleRate,
                                    &r.codec->ch_layout,
                                    r.codec->sample_fmt,
                                    r.codec->sample_rate,
                                    0,
                                    nullptr)
                    < 0
                || swr_init(r.swr) < 0)
                return false;
        }
        // One extra slot keeps the flushing call from getting a zero-sized buffer.
        const int capacity = swr_get_out_samples(r.swr, count) + 1;
        converted.resize(capacity);
        uint8_t *outData[1] = {reinterpret_cast<uint8_t *>(converted.data())};
        const int produced = swr_convert(r.swr, outData, capacity, data, count);
        if (produced < 0)
            return false;
        int take = produced;
        if (limit >= 0)
            take = int(qMin<qint64>(take, limit - delivered));
        if (take > 0) {
            delivered += take;
            if (!consumer(converted.constData(), take))
                stop = true;
        }
        if (limit >= 0 && delivered >= limit)
            stop = true;
        return true;
    };
    // Pulls every decoded frame now available and returns true, with stop set once delivery ends
    // the stream; it returns false on decoder or resampler errors and shares rc with the read
    // loop.
    auto receive = [&]() -> bool {
        for (;;) {
            rc = avcodec_receive_frame(r.codec, r.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            const bool ok =
                deliver(const_cast<const uint8_t **>(r.frame->extended_data), r.frame->nb_samples);
            av_frame_unref(r.frame);
            if (!ok)
                return false;
            if (stop)
                return true;
        }
    };
    while (!stop && av_read_frame(in, r.packet) >= 0) {
        if (r.packet->stream_index == index) {
            rc = avcodec_send_packet(r.codec, r.packet);
            av_packet_unref(r.packet);
            // Invalid data is tolerated, so a damaged packet is skipped rather than ending the
            // decode.
            if (rc < 0 && rc != AVERROR_INVALIDDATA)
                return fail(QStringLiteral("cannot decode ") + path + QStringLiteral(": ")
                            + ffmpegError(rc));
            if (!receive())
                return fail(QStringLiteral("cannot decode ") + path);
        } else {
            av_packet_unref(r.packet);
        }
    }
    // Runs only when reading reached the end: the null packet drains the decoder, and then the
    // resampler's held samples are flushed.
    if (!stop) {
        avcodec_send_packet(r.codec, nullptr);
        if (!receive())
            return fail(QStringLiteral("cannot decode ") + path);
        if (!stop && r.swr) {
            // Flush what the resampler still holds.
            if (!deliver(nullptr, 0))
                return fail(QStringLiteral("cannot decode ") + path);
        }
    }
    return delivered;
}

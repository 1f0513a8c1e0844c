/*
 * Wraps the ffprobe and ffmpeg programs for media tests. probeAudio() runs ffprobe with JSON
 * output and fills a ProbedAudio from the container and the first stream. makeTestVideo() has
 * ffmpeg generate a test picture and a sine tone of the same length and encodes them for the
 * chosen container. Both report failure, a default result or false, when the program cannot run,
 * times out or exits with an error.
 */
#include "testmedia.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

ProbedAudio probeAudio(const QString &path)
{
    ProbedAudio result;
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"),
                 QStringLiteral("error"),
                 QStringLiteral("-show_streams"),
                 QStringLiteral("-show_format"),
                 QStringLiteral("-of"),
                 QStringLiteral("json"),
                 path});
    // A timeout of 30 s, a program that cannot start or a non-zero exit leaves the default result,
    // with ok false.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    // ffprobe names MP4 files with a comma-separated list of formats such as "mov,mp4,...", so a
    // substring test is used.
    result.ok =
        format.value(QStringLiteral("format_name")).toString().contains(QLatin1String("mp4"));
    // ffprobe writes durations and sample rates as JSON strings, hence toString() before
    // converting; channels is a plain number.
    result.formatDurationSeconds = format.value(QStringLiteral("duration")).toString().toDouble();
    // The container's duration stays the result when there are no streams at all.
    result.durationSeconds = result.formatDurationSeconds;
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    result.streams = streams.size();
    if (streams.isEmpty())
        return result;
    // Only the first stream is read, whatever type it is.
    const QJsonObject s = streams.at(0).toObject();
    result.codec = s.value(QStringLiteral("codec_name")).toString();
    result.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
    result.channels = s.value(QStringLiteral("channels")).toInt();
    result.durationSeconds = s.value(QStringLiteral("duration")).toString().toDouble();
    return result;
}

bool makeTestVideo(const QString &path, int seconds, const QString &container)
{
    const QString length = QString::number(seconds);
    // Both lavfi sources have the same duration, so video and audio end together; -y overwrites an
    // existing file.
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=320x240:rate=25:duration=") + length,
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=") + length};
    if (container == QLatin1String("webm")) {
        args << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-b:v")
             << QStringLiteral("200k") << QStringLiteral("-deadline") << QStringLiteral("realtime")
             << QStringLiteral("-c:a") << QStringLiteral("libopus");
    } else {
        // Used for every container other than "webm". yuv420p keeps the H.264 output playable by
        // common decoders. No output format is given, so ffmpeg picks the container from the
        // path's extension.
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac");
    }
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Waits up to 120 s; this is also false when ffmpeg could not be started.
    if (!ffmpeg.waitForFinished(120000))
        return false;
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

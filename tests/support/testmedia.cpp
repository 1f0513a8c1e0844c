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
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    result.ok =
        format.value(QStringLiteral("format_name")).toString().contains(QLatin1String("mp4"));
    result.formatDurationSeconds = format.value(QStringLiteral("duration")).toString().toDouble();
    result.durationSeconds = result.formatDurationSeconds;
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    result.streams = streams.size();
    if (streams.isEmpty())
        return result;
    const QJsonObject s = streams.at(0).toObject();
    result.codec = s.value(QStringLiteral("codec_name")).toString();
    result.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
    result.channels = s.value(QStringLiteral("channels")).toInt();
    result.durationSeconds = s.value(QStringLiteral("duration")).toString().toDouble();
    return result;
}

#pragma once

#include "audiosource.h"
#include "qvantorrecorder.h"
#include "testmedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVector>

#include <atomic>
#include <cmath>
#include <memory>

// A voice whose every sample is known: a 440 Hz tone whose loudness swells slowly, so that any
// shift of the audio in time shows as a large difference.
inline qint16 lessonTone(qint64 index)
{
    const double t = double(index) / 44100.0;
    const double envelope = 0.5 + 0.4 * std::sin(2 * M_PI * 0.7 * t);
    return qint16(12000.0 * envelope * std::sin(2 * M_PI * 440.0 * t));
}

// Hands the recorder a tone source and counts the samples it produced.
struct ToneSourceFactory
{
    std::shared_ptr<std::atomic<qint64>> produced = std::make_shared<std::atomic<qint64>>(0);

    QVantorRecorder::AudioSourceFactory factory() const
    {
        auto counter = produced;
        return [counter]() -> QRecorderAudioSource * {
            return new QGeneratedAudioSource([counter](qint64 index) {
                counter->fetch_add(1);
                return lessonTone(index);
            });
        };
    }
};

// Lets the recorder run for about `ms` of wall time while the event loop turns.
inline void recordFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QTest::qWait(10);
}

// Decodes a media file with the ffmpeg program to mono 16-bit samples at 44.1 kHz.
inline QVector<qint16> decodeWithFfmpeg(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-i"),
                  path,
                  QStringLiteral("-f"),
                  QStringLiteral("s16le"),
                  QStringLiteral("-ac"),
                  QStringLiteral("1"),
                  QStringLiteral("-ar"),
                  QStringLiteral("44100"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    QVector<qint16> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

inline bool haveFfmpegTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

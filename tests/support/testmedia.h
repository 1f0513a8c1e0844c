#pragma once

#include <QString>

struct ProbedAudio
{
    bool ok = false; // an MP4 that ffprobe reads
    int streams = 0;
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    // The first stream's duration (the container's when the stream has none).
    double durationSeconds = 0;
    double formatDurationSeconds = 0;
};

// What ffprobe (not our own code) reads from a media file.
ProbedAudio probeAudio(const QString &path);

// Encodes a test video with the ffmpeg program: a moving test picture with a tone, `seconds`
// long. "mp4" is H.264/AAC in MP4, "webm" VP9/Opus in WebM, "mkv" H.264/AAC in Matroska.
// False when ffmpeg (or its encoder) is missing or fails.
bool makeTestVideo(const QString &path,
                   int seconds,
                   const QString &container = QStringLiteral("mp4"));

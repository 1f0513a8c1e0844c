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

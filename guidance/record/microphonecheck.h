#pragma once

#include <QString>

// Opens the default microphone for a moment, before a recording starts, so that a missing or
// refusing microphone is told to the teacher instead of recording silence without a word.
class MicrophoneCheck
{
public:
    // True when the microphone opened; otherwise `reason` says why, in the teacher's words.
    static bool check(QString *reason);
};

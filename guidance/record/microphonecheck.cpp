/*
 * Checks that the default audio input can actually start, and gives a reason when there is no
 * device or it will not open.
 */
#include "microphonecheck.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>

bool MicrophoneCheck::check(QString *reason)
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull()) {
        if (reason)
            *reason = QStringLiteral("没有找到麦克风");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    // When 44.1 kHz mono 16-bit PCM is not offered, the device's closest format is used instead,
    // so the check tests opening rather than one exact format.
    if (!device.isFormatSupported(format))
        format = device.nearestFormat(format);
    QAudioInput input(device, format);
    QIODevice *stream = input.start();
    const bool opened = stream && input.error() == QAudio::NoError;
    input.stop();
    if (!opened && reason)
        *reason = QStringLiteral("麦克风（%1）无法打开").arg(device.deviceName());
    return opened;
}

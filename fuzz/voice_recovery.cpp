// The voice working file a killed recording leaves behind (ADTS frames, the last one perhaps
// torn), turned into the lesson's MP4 by recover().
#include "fuzzsupport.h"
#include "qvantorrecorder.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString media = Fuzz::workDir() + QStringLiteral("/guidance_record.mp4");
    QFile::remove(media);
    Fuzz::writeInput(QStringLiteral("guidance_record.mp4.adts"), data, size);
    QString error;
    const long status = QVantorRecorder::recover(media, &error);
    if (status == 0) {
        Fuzz::check(QFileInfo(media).isFile(), "a recovered recording has its media");
        Fuzz::check(!QFileInfo::exists(QVantorRecorder::workingAudioPath(media)),
                    "a recovered recording's working file is gone");
    } else {
        Fuzz::check(!error.isEmpty(), "a failed recovery says why");
        Fuzz::check(!QFileInfo::exists(media), "a failed recovery leaves no half media");
    }
    return 0;
}

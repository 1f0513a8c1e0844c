#pragma once

#include "latin1.h"

#include <QFileInfo>
#include <QLatin1String>
#include <QString>
#include <QUuid>

// The fixed names of a case's files, in its case folder, its temporary working folder and its
// package. Every place that opens or writes one of them takes the name from here.
namespace CaseFiles {

// The lesson's voice (AAC in MP4) and its board time line beside it.
constexpr QLatin1String kMedia = "guidance_record.mp4"_l1;
constexpr QLatin1String kBoard = "guidance_record.mp4.board"_l1;
// Checkpoints: a JSON array of the case's checkpoints.
constexpr QLatin1String kCheckpoints = "guidance_record.bookmark"_l1;
// Description: the case's JSON description (type, cover, remark, folder, attachments).
constexpr QLatin1String kDescription = "guidance_record.other"_l1;
// The one archive a case travels as.
constexpr QLatin1String kPackage = "guidance_record.guidance"_l1;
// A custom cover picture (no extension) and the teacher's picture.
constexpr QLatin1String kCover = "cover"_l1;
constexpr QLatin1String kTeacherPicture = "teacher_head.jpg"_l1;
// Page pictures of a lesson being recorded, one "<page id>.jpg" each.
constexpr QLatin1String kThumbnailFolder = "thumbnail"_l1;
// The working copy of a saved case's media opened for preview and continuation (its board time
// line beside it).
constexpr QLatin1String kPreviewMedia = "guidance_record_tmp.mp4"_l1;

// The working media file of one recording run in a temporary folder: a fresh recording is run 0,
// each continuation the next number.
inline QString runMedia(int run)
{
    return QString::number(run) + QLatin1String(".mp4");
}

// The board time line the recorder keeps beside any media file (QVantorRecorder::boardPath;
// spelled out here so that this list stays free of the recorder's headers).
inline QString boardOf(const QString &mediaPath)
{
    return mediaPath + QLatin1String(".board");
}

// A user's usage record of a case, beside the lesson's media: the media's folder and complete
// base name, "-", the user id, "-", the case id in brace form, ".usage". Another user's or
// another case's record is never read by mistake.
inline QString usageFile(const QString &mediaPath, int userId, const QUuid &caseId)
{
    const QFileInfo media(mediaPath);
    return media.path() + QLatin1Char('/') + media.completeBaseName() + QLatin1Char('-')
           + QString::number(userId) + QLatin1Char('-') + caseId.toString()
           + QLatin1String(".usage");
}

} // namespace CaseFiles

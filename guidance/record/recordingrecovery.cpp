/*
 * Scans the case working folders under a root for takes that can be brought back. It also removes
 * folders that hold no file, and marks or restores takes that were kept without saving. The
 * scanning and removing functions all go through caseFolders, which skips the slide pictures
 * folder and the excepted case. recover either repairs a cut-off take through QVantorRecorder or,
 * for a kept take, removes its marker; discard deletes the whole folder.
 */
#include "recordingrecovery.h"

#include "casefiles.h"
#include "qvantorrecorder.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The slide pictures of imported presentations live beside the case folders.
const char kSlidesFolder[] = "ppt2jpg";
// Beside a finished take the teacher left without saving it (the window closed mid-recording).
const char kKeptMarker[] = ".kept-take";

// Paths are compared after cleaning their absolute forms, so "a/b/" and "a/./b" match. An empty
// path matches nothing, which is why an empty `except` excludes no folder.
bool sameFolder(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty()
           && QDir::cleanPath(QFileInfo(a).absoluteFilePath())
                  == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QVector<QFileInfo> caseFolders(const QString &root, const QString &except)
{
    QVector<QFileInfo> folders;
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String(kSlidesFolder) || sameFolder(entry.filePath(), except))
            continue;
        folders.append(entry);
    }
    return folders;
}

bool holdsAnyFile(const QString &folder)
{
    // Subfolders, hidden and system files all count, so a folder holding only a marker file is not
    // empty, while one holding only empty subfolders is.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return it.hasNext();
}

} // namespace

QString RecordingRecovery::workingRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QDir::separator()
           + QStringLiteral("guidancetmp");
}

QVector<RecordingRecovery::UnfinishedTake> RecordingRecovery::findUnfinished(const QString &root,
                                                                             const QString &except)
{
    // Matches only a run number followed by ".mp4.adts"; for example, "3.mp4.adts" gives run 3.
    static const QRegularExpression workingVoice(QStringLiteral("^(\\d+)\\.mp4\\.adts$"));
    QVector<UnfinishedTake> takes;
    for (const QFileInfo &folder : caseFolders(root, except)) {
        const QDir dir(folder.filePath());
        UnfinishedTake latest;
        int latestRun = -1;
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
            const QRegularExpressionMatch match = workingVoice.match(file.fileName());
            if (!match.hasMatch())
                continue;
            const QString media = dir.filePath(CaseFiles::runMedia(match.captured(1).toInt()));
            // Without its journal a voice file is no lesson the teacher could get back.
            if (!QFileInfo::exists(CaseFiles::boardOf(media)))
                continue;
            const int run = match.captured(1).toInt();
            // Only the highest journaled run is kept: with runs 1 and 3 both journaled, 3 wins in
            // whatever order the entries come.
            if (run <= latestRun)
                continue;
            latestRun = run;
            latest.folder = QDir::toNativeSeparators(dir.absolutePath()) + QDir::separator();
            latest.mediaPath = media;
            latest.modified = file.lastModified();
        }
        // A kept take counts only when no voice working file qualified. It gets run 0 so that the
        // check below still appends it.
        const QFileInfo kept(dir.filePath(QLatin1String(kKeptMarker)));
        const QString keptMedia = dir.filePath(CaseFiles::kMedia);
        if (latestRun < 0 && kept.exists() && QFileInfo::exists(keptMedia)
            && QFileInfo::exists(CaseFiles::boardOf(keptMedia))) {
            latest.folder = QDir::toNativeSeparators(dir.absolutePath()) + QDir::separator();
            latest.mediaPath = keptMedia;
            latest.modified = kept.lastModified();
            latest.finished = true;
            latestRun = 0;
        }
        if (latestRun >= 0)
            takes.append(latest);
    }
    // Newest first, by the modification time of the voice file or of the marker.
    std::sort(takes.begin(), takes.end(), [](const UnfinishedTake &a, const UnfinishedTake &b) {
        return a.modified > b.modified;
    });
    return takes;
}

int RecordingRecovery::removeEmptyFolders(const QString &root, const QString &except)
{
    int removed = 0;
    for (const QFileInfo &folder : caseFolders(root, except)) {
        // removeRecursively runs only when holdsAnyFile found nothing, and a folder is counted
        // only when its removal succeeded.
        if (!holdsAnyFile(folder.filePath()) && QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

bool RecordingRecovery::removeEmptyFolder(const QString &root, const QString &folder)
{
    // Only a folder found among the case folders may be removed; any other path returns false and
    // is left alone.
    for (const QFileInfo &candidate : caseFolders(root, QString())) {
        if (sameFolder(candidate.filePath(), folder))
            return !holdsAnyFile(folder) && QDir(folder).removeRecursively();
    }
    return false;
}

bool RecordingRecovery::keepForLater(const QString &folder)
{
    const QString media = QDir(folder).filePath(CaseFiles::kMedia);
    if (!QFileInfo::exists(media) || !QFileInfo::exists(CaseFiles::boardOf(media)))
        return false;
    QFile marker(QDir(folder).filePath(QLatin1String(kKeptMarker)));
    // Opening for writing creates the marker; its presence alone is what findUnfinished checks.
    return marker.open(QIODevice::WriteOnly);
}

bool RecordingRecovery::recover(const UnfinishedTake &take, QString *errorMessage)
{
    if (take.finished) {
        // Taken back: from now on it is the case being made, no longer one to offer.
        if (!QFileInfo::exists(take.mediaPath)) {
            if (errorMessage)
                *errorMessage = QStringLiteral("%1 is gone").arg(take.mediaPath);
            return false;
        }
        // Once the marker is gone, the take is no longer offered by findUnfinished.
        QFile::remove(QDir(take.folder).filePath(QLatin1String(kKeptMarker)));
        return true;
    }
    // Success needs both a zero return from the recorder and the finished media file on disk
    // afterwards.
    return QVantorRecorder::recover(take.mediaPath, errorMessage) == 0
           && QFileInfo::exists(take.mediaPath);
}

bool RecordingRecovery::discard(const UnfinishedTake &take)
{
    return QDir(take.folder).removeRecursively();
}

#include "lessonpair.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const char kWithBoard[] = "board\n";
const char kWithoutBoard[] = "no board\n";

QString boardOf(const QString &media)
{
    return media + QStringLiteral(".board");
}

// Copies source to target (replacing it) and makes sure the bytes are on the disk before the
// caller goes on: the marker written next promises that they are.
bool copyFlushed(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            *error = source + QStringLiteral(": ") + in.errorString();
            return false;
        }
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got) {
            *error = target + QStringLiteral(": ") + out.errorString();
            return false;
        }
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        *error = target + QStringLiteral(": cannot flush to disk");
        return false;
    }
    return true;
}

// So that the renames themselves survive a power cut, not only a killed process.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool moveOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

namespace LessonPair {

QString markerPath(const QString &targetMedia)
{
    return targetMedia + QStringLiteral(".pair");
}

QString partialPath(const QString &targetPath)
{
    return targetPath + QStringLiteral(".partial");
}

void settle(const QString &targetMedia)
{
    const QString marker = markerPath(targetMedia);
    const QString board = boardOf(targetMedia);
    QFile markerFile(marker);
    if (!markerFile.exists()) {
        // Copies that never got as far as the marker are incomplete: the previous pair holds.
        QFile::remove(partialPath(targetMedia));
        QFile::remove(partialPath(board));
        return;
    }
    if (!markerFile.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "recorder: cannot read" << marker << markerFile.errorString();
        return;
    }
    const bool withBoard = markerFile.readAll() == kWithBoard;
    markerFile.close();
    // Each step can be repeated: a file already moved is simply no longer there to move.
    bool done = true;
    if (QFileInfo::exists(partialPath(targetMedia)))
        done = moveOver(partialPath(targetMedia), targetMedia) && done;
    if (withBoard && QFileInfo::exists(partialPath(board)))
        done = moveOver(partialPath(board), board) && done;
    if (!withBoard && QFileInfo::exists(board))
        done = QFile::remove(board) && done;
    if (!done) {
        qWarning().noquote() << "recorder: cannot put the finished lesson in place at"
                             << targetMedia;
        return;
    }
    syncFolderOf(targetMedia);
    QFile::remove(marker);
}

bool replace(const QString &sourceMedia,
             const QString &targetMedia,
             QString *errorMessage,
             QString *failedFile)
{
    QString error;
    QString failed;
    const auto fail = [&] {
        QFile::remove(partialPath(targetMedia));
        QFile::remove(partialPath(boardOf(targetMedia)));
        if (errorMessage)
            *errorMessage = error;
        if (failedFile)
            *failedFile = failed;
        return false;
    };
    settle(targetMedia);
    if (QFileInfo::exists(markerPath(targetMedia))) {
        // An earlier replacement is still to be finished; its files must not be touched.
        if (errorMessage)
            *errorMessage =
                QStringLiteral("cannot finish putting earlier lesson files in place at ")
                + targetMedia;
        if (failedFile)
            *failedFile = targetMedia;
        return false;
    }
    if (QFileInfo(sourceMedia).absoluteFilePath() == QFileInfo(targetMedia).absoluteFilePath())
        return true; // already in place; copying a file onto itself would only destroy it
    if (!QFileInfo(sourceMedia).isFile()) {
        error = QStringLiteral("no media at ") + sourceMedia;
        failed = targetMedia;
        return fail();
    }

    const QString sourceBoard = boardOf(sourceMedia);
    const QString targetBoard = boardOf(targetMedia);
    const bool withBoard = QFileInfo::exists(sourceBoard);
    if (!copyFlushed(sourceMedia, partialPath(targetMedia), &error)) {
        failed = targetMedia;
        return fail();
    }
    if (withBoard && !copyFlushed(sourceBoard, partialPath(targetBoard), &error)) {
        failed = targetBoard;
        return fail();
    }
    QSaveFile marker(markerPath(targetMedia));
    if (!marker.open(QIODevice::WriteOnly) || !marker.write(withBoard ? kWithBoard : kWithoutBoard)
        || !marker.commit()) {
        error = markerPath(targetMedia) + QStringLiteral(": ") + marker.errorString();
        failed = targetMedia;
        return fail();
    }
    syncFolderOf(targetMedia);
    // From here on the new pair is the one that counts, even if this process dies now.
    settle(targetMedia);
    if (QFileInfo::exists(markerPath(targetMedia))) {
        // The marker stays, so the next settle() finishes the job; report it all the same.
        if (errorMessage)
            *errorMessage =
                QStringLiteral("cannot rename the new lesson files into place at ") + targetMedia;
        if (failedFile)
            *failedFile = targetMedia;
        return false;
    }
    if (!withBoard) {
        if (errorMessage)
            *errorMessage = QStringLiteral("no board time line at ") + sourceBoard;
        if (failedFile)
            *failedFile = targetBoard;
        return false;
    }
    return true;
}

} // namespace LessonPair

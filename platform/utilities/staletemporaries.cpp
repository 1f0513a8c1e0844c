/*
 * Creates temporary folders and files with mkdtemp and mkostemps and locks each one at once with
 * flock. remove() treats any entry it can lock without waiting as abandoned. A cleaner can slip in
 * between creation and locking; lockFresh catches this because the link count drops to zero, and
 * makeDir and makeFile then retry with a new name, up to kAttempts times.
 */
#include "staletemporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcTemporaries, "utilities.temporaries")

namespace StaleTemporaries {

namespace {

// A few tries are plenty: a cleaner can only take a temporary in the moment between its
// creation and its lock.
constexpr int kAttempts = 8;

enum class Lock { Held, Gone, Failed };

// Locks the just created temporary behind `fd`, waiting for a cleaner that may have locked it
// first. Gone when a cleaner removed it meanwhile. A file system without locks (some network
// shares) still gets the temporary, unlocked: cleaners then never remove it.
Lock lockFresh(int fd)
{
    // The blocking lock is retried when interrupted by a signal. ENOLCK and EOPNOTSUPP are not
    // failures: the temporary is kept unlocked.
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
        return Lock::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Lock::Failed;
    // A temporary removed while this call waited for the lock has a link count of zero.
    return st.st_nlink == 0 ? Lock::Gone : Lock::Held;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString Held::filePath() const
{
    return QFile::decodeName(m_path);
}

void Held::release()
{
    // Safe to call twice; the temporary itself is neither removed nor renamed.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool makeDir(const QString &prefix, Held *held, QString *errorMessage)
{
    // Drops any temporary this Held already owned, leaving it in place and unlocked.
    held->release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The path is rebuilt on each try because mkdtemp overwrites the six X's in place.
        QByteArray path = QFile::encodeName(prefix) + "XXXXXX";
        if (!::mkdtemp(path.data())) {
            *errorMessage =
                QStringLiteral("cannot create a folder %1XXXXXX: %2").arg(prefix, errnoText());
            return false;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // ENOENT means a cleaner removed the new folder before it could be opened, so another name
        // is tried.
        if (fd < 0 && errno == ENOENT)
            continue;
        const Lock lock = fd < 0 ? Lock::Failed : lockFresh(fd);
        if (lock == Lock::Held) {
            held->m_fd = fd;
            held->m_path = path;
            return true;
        }
        // Reached on Gone or Failed; Gone loops to a new name, and Failed also removes the folder.
        if (fd >= 0)
            ::close(fd);
        if (lock == Lock::Failed) {
            *errorMessage =
                QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(path), errnoText());
            ::rmdir(path.constData());
            return false;
        }
    }
    *errorMessage = QStringLiteral("cannot keep a folder %1XXXXXX").arg(prefix);
    return false;
}

bool makeFile(const QString &prefix, const QString &suffix, Held *held, QString *errorMessage)
{
    held->release();
    const QByteArray encodedSuffix = QFile::encodeName(suffix);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray path = QFile::encodeName(prefix) + "XXXXXX" + encodedSuffix;
        // The suffix length tells mkostemps where the X's end, so the random part sits before the
        // suffix.
        const int fd = ::mkostemps(path.data(), encodedSuffix.size(), O_CLOEXEC);
        if (fd < 0) {
            *errorMessage = QStringLiteral("cannot create a file %1XXXXXX%2: %3")
                                .arg(prefix, suffix, errnoText());
            return false;
        }
        const Lock lock = lockFresh(fd);
        if (lock == Lock::Held) {
            held->m_fd = fd;
            held->m_path = path;
            return true;
        }
        ::close(fd);
        if (lock == Lock::Failed) {
            *errorMessage =
                QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(path), errnoText());
            ::unlink(path.constData());
            return false;
        }
    }
    *errorMessage = QStringLiteral("cannot keep a file %1XXXXXX%2").arg(prefix, suffix);
    return false;
}

int remove(const QString &dir, const QStringList &nameFilters)
{
    const QStringList names = QDir(dir).entryList(
        nameFilters, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString &name : names) {
        const QString path = dir + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(path);
        // O_NONBLOCK keeps opening a special file from hanging, and O_NOFOLLOW makes symlinks fail
        // to open, so they are skipped.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Held by a writer, or on a file system that cannot say: not ours to remove.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        bool done = false;
        // Only folders and regular files are removed. The lock stays held through the removal, so
        // a writer waiting in lockFresh wakes to find a link count of zero.
        if (S_ISDIR(st.st_mode))
            done = QDir(path).removeRecursively();
        else if (S_ISREG(st.st_mode))
            done = ::unlink(encoded.constData()) == 0;
        ::close(fd);
        // Only entries actually removed are counted.
        if (done) {
            ++removed;
            qCInfo(lcTemporaries).noquote() << "removed" << path << "left by a stopped writer";
        }
    }
    return removed;
}

} // namespace StaleTemporaries

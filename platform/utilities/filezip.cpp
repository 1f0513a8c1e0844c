/*
 * Packs files or a folder tree into zip archives through ZipWriter and unpacks archives through
 * libzip, reporting byte progress and honouring a stop flag that another thread sets. Packing
 * builds a list of Entry values (disk path, name in the archive, store or deflate, folder or
 * file). writeArchive checks and measures all of them before the writer opens, and Packing counts
 * the bytes as they go in. Unpacking runs in passes: read and check each entry's name and declared
 * sizes, check free space and growth ratios, check the folders already in the target, and only
 * then write. Each file is written through folder descriptors opened without following links.
 */
#include "filezip.h"

#include "staletemporaries.h"
#include "zipwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStorageInfo>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <functional>

Q_LOGGING_CATEGORY(lcZip, "utilities.zip")

namespace {

// A null pointer means the caller gave no stop flag. A relaxed load is enough because the flag is
// only polled and needs to show the other thread's write eventually.
bool stopRequested(const bool *stop)
{
    // Set by another thread while we read it: read it as the atomic it is used as.
    return stop && __atomic_load_n(stop, __ATOMIC_RELAXED);
}

bool isCompressedAlready(const QString &name)
{
    // Built once on first use. Suffixes are compared lower-cased, so "Clip.MP4" is stored too,
    // while a name with no suffix is deflated.
    static const QSet<QString> suffixes = {
        QStringLiteral("mp4"),      QStringLiteral("m4a"),  QStringLiteral("m4v"),
        QStringLiteral("mov"),      QStringLiteral("mkv"),  QStringLiteral("webm"),
        QStringLiteral("avi"),      QStringLiteral("flv"),  QStringLiteral("wmv"),
        QStringLiteral("mp3"),      QStringLiteral("aac"),  QStringLiteral("ogg"),
        QStringLiteral("jpg"),      QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"),      QStringLiteral("webp"), QStringLiteral("zip"),
        QStringLiteral("gz"),       QStringLiteral("7z"),   QStringLiteral("rar"),
        QStringLiteral("guidance"), QStringLiteral("docx"), QStringLiteral("pptx"),
        QStringLiteral("xlsx")};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// Bytes packed so far, reported as `progress` about a thousand times over the whole archive.
struct Packing
{
    const bool *stop = nullptr;
    // The sum of the file sizes measured before writing; folders add nothing.
    qint64 total = 0;
    qint64 done = 0;
    // The done count at which the next report is due.
    qint64 nextReport = 0;
    // The index of the entry being added, handed to each report.
    int entry = 0;
    std::function<void(int, qint64, qint64)> report;

    // Answers false once stop is set, and the writer's callback passes that answer on. Reports
    // come every thousandth of the total, at least one byte apart: a total of 5,000,000 reports
    // every 5,000 bytes, and a total of 300 reports every byte. done is clamped to total, so a
    // file that grew after it was measured never reports past 100 percent, and reaching the total
    // always reports.
    bool advance(qint64 bytes)
    {
        if (stopRequested(stop))
            return false;
        // With nothing to pack the step would be zero, so reporting is skipped entirely.
        if (total <= 0)
            return true;
        done = qMin(total, done + bytes);
        if (done >= nextReport || done == total) {
            nextReport = done + qMax<qint64>(total / 1000, 1);
            report(entry, total, done);
        }
        return true;
    }
};

QString zipErrorText(zip_t *za)
{
    // The archive-wide libzip error text, used when an entry cannot be opened for reading.
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(za)));
}

// Entry names as written by other tools may use backslashes; any path that is absolute, has a
// drive, or steps up is refused.
bool safeEntryPath(const QString &name, QString *relative)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash, or ':' as second character as in "C:x", would place the entry outside the
    // target. A NUL would cut the name short in system calls.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return false;
    // Empty parts are dropped, so "a//b/" becomes "a/b", a folder entry loses its trailing slash,
    // and "a\\b.txt" becomes "a/b.txt". A name made only of slashes leaves no part and is refused.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        // A "." part is refused outright rather than dropped, so each accepted name has one
        // spelling for the duplicate check.
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    *relative = parts.join(QLatin1Char('/'));
    return true;
}

// Unpacking trusts no size an archive declares without these bounds: a small package that would
// fill a student's disk is refused before anything is written.
// What must stay free on the target's disk after unpacking: a tenth of what is unpacked, at
// least 8 MB, so that a student's disk is never filled to the last byte.
qint64 freeMarginBytes(qint64 unpackedBytes)
{
    // Example: 50 MB unpacked keeps 8 MB free, since a tenth is only 5 MB; 1 GB unpacked keeps
    // about 102 MB free.
    return qMax<qint64>(8LL * 1024 * 1024, unpackedBytes / 10);
}
// Deflate shrinks text a few times and media not at all; an entry or archive that claims to
// grow more than this, past the floor below, is made to fill disks.
constexpr qint64 kMaxInflation = 100;
constexpr qint64 kInflationFloorBytes = 16LL * 1024 * 1024;
// More than any disk holds; keeps the sums below from overflowing.
constexpr qint64 kMaxEntryBytes = 1LL << 50;

// True only past 16 MB unpacked. 20 MB from 100 KB packed divides to about 205 KB, which is more
// than 100 KB, so it is refused. 20 MB from 300 KB passes, and 10 MB passes from any packed size.
// A negative packed size counts as zero.
bool inflatesSuspiciously(qint64 unpackedBytes, qint64 packedBytes)
{
    return unpackedBytes > kInflationFloorBytes
           && unpackedBytes / kMaxInflation > qMax<qint64>(packedBytes, 0);
}

// Owns one descriptor and closes it when it leaves scope. Copying is deleted so the descriptor is
// closed only once, and a negative value means there is nothing to close.
struct Fd
{
    int fd;
    explicit Fd(int f)
        : fd(f)
    {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// Whether every part of `relative` that exists already below `rootFd` is a real folder (the
// last part of a file entry may be a file): a link there would lead outside the target.
bool staysInside(int rootFd, const QString &relative, bool isDir)
{
    // Each growing prefix is examined with AT_SYMLINK_NOFOLLOW, so a link is seen as itself and
    // never followed.
    const QStringList parts = relative.split(QLatin1Char('/'));
    QByteArray path;
    for (int i = 0; i < parts.size(); ++i) {
        if (!path.isEmpty())
            path += '/';
        path += QFile::encodeName(parts.at(i));
        struct stat st;
        if (::fstatat(rootFd, path.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (S_ISLNK(st.st_mode))
            return false;
        const bool last = i == parts.size() - 1;
        // A folder entry needs every part to be a real folder. A file entry may end on an existing
        // non-folder, which is unlinked and replaced later.
        if (!S_ISDIR(st.st_mode) && !(last && !isDir))
            return false;
    }
    return true;
}

// Opens (creating as needed) the folder that holds `relative` below `rootFd`, one part at a
// time and never through a link. For a folder entry that is the folder itself. The file name
// is left in `leaf`.
int openParent(int rootFd, const QString &relative, bool isDir, QString *leaf, QString *error)
{
    // For "a/b/c.txt" the loop opens a, then b, and leaves c.txt in leaf. For a folder entry "a/b"
    // every part is opened and leaf stays empty.
    QStringList parts = relative.split(QLatin1Char('/'));
    *leaf = isDir ? QString() : parts.takeLast();
    // A duplicate of rootFd is walked, so closing the previous folder at each step never closes
    // the caller's root.
    int dir = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (const QString &part : qAsConst(parts)) {
        if (dir < 0)
            break;
        const QByteArray name = QFile::encodeName(part);
        // O_NOFOLLOW together with O_DIRECTORY makes a link or a file on the way fail with ELOOP
        // or ENOTDIR instead of being entered.
        int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is accepted because the folder may appear between the open and the mkdir; the
            // second open then checks what it really is.
            if (::mkdirat(dir, name.constData(), 0755) != 0 && errno != EEXIST) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(dir);
                return -1;
            }
            next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // After a failed step dir becomes negative and the next turn ends the loop, so the first
        // error is kept.
        if (next < 0)
            *error = errno == ELOOP || errno == ENOTDIR
                         ? QStringLiteral("\"%1\" is no folder of the target").arg(part)
                         : QString::fromLocal8Bit(std::strerror(errno));
        ::close(dir);
        dir = next;
    }
    if (dir < 0 && error->isEmpty())
        *error = QString::fromLocal8Bit(std::strerror(errno));
    // The caller owns the returned descriptor; on failure it is -1 and error is set.
    return dir;
}

} // namespace

FileZip::FileZip(QObject *parent)
    : QObject(parent)
{}

int FileZip::RemoveStaleArchives(const QString &folder)
{
    // Passes one wildcard pattern built from the writer's temporary suffix; StaleTemporaries
    // decides which matching files are stale.
    return StaleTemporaries::remove(folder, {QLatin1Char('*') + ZipWriter::temporarySuffix()});
}

bool FileZip::fail(const QString &message)
{
    // Keeps the message for errorString, logs it and answers false, so callers can end with return
    // fail(...).
    m_error = message;
    qCWarning(lcZip).noquote() << message;
    return false;
}

bool FileZip::ZipFiles2(const QStringList &files,
                        const QString &archive,
                        const QString &mediaPath,
                        bool *stop)
{
    // The media name follows the archive: "x/guidance_record.guidance" gives
    // "guidance_record.mp4". With no media path, no file is renamed.
    const QString mediaName = mediaPath.isEmpty()
                                  ? QString()
                                  : QFileInfo(archive).completeBaseName() + QStringLiteral(".mp4");
    QVector<Entry> entries;
    QSet<QString> names;
    for (const QString &file : files) {
        Entry entry;
        entry.path = file;
        // Absolute paths are compared, so a relative and an absolute spelling of the media file
        // still match.
        const bool isMedia =
            !mediaPath.isEmpty()
            && QFileInfo(file).absoluteFilePath() == QFileInfo(mediaPath).absoluteFilePath();
        entry.name = isMedia ? mediaName : QFileInfo(file).fileName();
        entry.store = isMedia || isCompressedAlready(entry.name);
        // Files from different folders can share a name, as "a/1.png" and "b/1.png" do. The call
        // then fails before any archive is created.
        if (names.contains(entry.name))
            return fail(QStringLiteral("two files named %1 for %2").arg(entry.name, archive));
        names.insert(entry.name);
        entries.append(entry);
    }
    return writeArchive(entries, archive, stop);
}

bool FileZip::ZipDir(const QString &dir, const QString &archive, bool *stop)
{
    const QDir root(dir);
    if (!root.exists())
        return fail(QStringLiteral("no folder %1 to zip").arg(dir));
    const QString archivePath = QFileInfo(archive).absoluteFilePath();
    QVector<Entry> entries;
    QVector<Entry> dirs;
    // NoSymLinks leaves out links to files and to folders alike, so the walk never follows one out
    // of dir.
    QDirIterator it(root.absolutePath(),
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                        | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = root.relativeFilePath(path);
        // Folders become entries of their own so that empty folders survive packing.
        if (info.isDir()) {
            dirs.append({path, name, false, true});
            continue;
        }
        // The archive itself is skipped when it is being written inside the folder being packed.
        if (info.absoluteFilePath() == archivePath)
            continue;
        entries.append({path, name, isCompressedAlready(name)});
    }
    const auto byName = [](const Entry &a, const Entry &b) {
        return a.name < b.name;
    };
    // Sorting by relative name makes the archive's order independent of the order the file system
    // lists files in.
    std::sort(entries.begin(), entries.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    // Folders go first, so each precedes the files stored in it.
    return writeArchive(dirs + entries, archive, stop);
}

bool FileZip::writeArchive(const QVector<Entry> &entries, const QString &archive, bool *stop)
{
    // Cleared first so that errorString describes only this call.
    m_error.clear();
    Packing packing;
    packing.stop = stop;
    packing.report = [this](int entry, qint64 total, qint64 done) {
        emit progress(entry, total, done);
    };
    for (const Entry &entry : entries) {
        struct stat st;
        // Every entry is checked and measured before the writer opens, so a missing file fails
        // with nothing created. stat follows links, and only regular files and folders pass.
        if (::stat(QFile::encodeName(entry.path).constData(), &st) != 0
            || (entry.isDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            return fail(QStringLiteral("cannot zip %1: no such file").arg(entry.path));
        if (!entry.isDir)
            packing.total += st.st_size;
    }

    // Through this callback, progress reports and the stop flag reach the writer while it copies
    // bytes.
    ZipWriter writer(QFileInfo(archive).absoluteFilePath(),
                     [&packing](qint64 bytes) { return packing.advance(bytes); });
    if (!writer.open())
        return fail(QStringLiteral("cannot create %1: %2").arg(archive, writer.errorString()));
    // Listeners turn progress into a percentage: with no bytes at all there is nothing to report.
    if (packing.total > 0)
        emit progress(0, packing.total, 0);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        // Set before each add, so reports made during that add carry its index.
        packing.entry = i;
        const bool added = entry.isDir ? writer.addDirectory(
                               entry.name, QFileInfo(entry.path).lastModified().toSecsSinceEpoch())
                                       : writer.addFile(entry.path, entry.name, entry.store);
        if (!added)
            return fail(QStringLiteral("cannot write %1: %2").arg(archive, writer.errorString()));
    }
    if (!writer.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(archive, writer.errorString()));
    // When the last advance did not land on the total, for example because files shrank after
    // being measured, one closing report at 100 percent is sent. It names the last index, or 0 for
    // an empty list.
    if (packing.done < packing.total)
        emit progress(qMax(0, entries.size() - 1), packing.total, packing.total);
    return true;
}

bool FileZip::Unzip(const QString &archive, const QString &targetDir, bool *stop)
{
    m_error.clear();
    int errorCode = 0;
    // errorCode carries libzip's reason when the open fails.
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &errorCode);
    if (!za)
        return fail(QStringLiteral("cannot open %1 (libzip error %2)").arg(archive).arg(errorCode));
    // zip_discard closes the archive on every return path without writing anything back.
    struct Closer
    {
        zip_t *za;
        ~Closer() { zip_discard(za); }
    } closer{za};

    // The first pass gathers what later passes need about each entry: its index, normalized path,
    // whether it is a folder, its declared size (0 for folders) and its packed size.
    struct Item
    {
        zip_uint64_t index;
        QString relative;
        bool isDir;
        qint64 size;
        qint64 packedSize;
    };
    QVector<Item> items;
    QSet<QString> seen;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry whose name or either size libzip cannot report is refused, because every later
        // check relies on them.
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0
            || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_COMP_SIZE))
            return fail(QStringLiteral("%1: unreadable entry %2").arg(archive).arg(i));
        const QString name = QString::fromUtf8(st.name);
        QString relative;
        if (!safeEntryPath(name, &relative))
            return fail(QStringLiteral("%1: refused entry \"%2\" outside the target folder")
                            .arg(archive, name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix, the file mode sits in the upper 16 bits of the external
        // attributes. A mode of S_IFLNK marks a symbolic link, which is refused wherever it
        // points.
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            return fail(QStringLiteral("%1: refused link entry \"%2\"").arg(archive, name));
        // Which of two entries of one name would win depends on the tool that unpacks: a
        // package that can be read two ways is refused.
        if (seen.contains(relative))
            return fail(QStringLiteral("%1: refused second entry named \"%2\"").arg(archive, name));
        seen.insert(relative);
        // Folder status comes from the raw name's trailing slash or backslash, since normalization
        // has already removed it.
        const bool isDir = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        // Each declared size is capped at 2^50 bytes, and the running total is checked after each
        // addition. The sum therefore stays below 2^51 and never overflows qint64.
        if (st.size > zip_uint64_t(kMaxEntryBytes))
            return fail(QStringLiteral("%1: refused entry \"%2\" of %3 bytes")
                            .arg(archive, name)
                            .arg(st.size));
        const qint64 size = isDir ? 0 : qint64(st.size);
        // A packed size past the cap is clamped rather than refused, because it serves only as the
        // divisor in the growth check.
        const qint64 packed =
            qint64(qMin<zip_uint64_t>(st.comp_size, zip_uint64_t(kMaxEntryBytes)));
        items.append({zip_uint64_t(i), relative, isDir, size, packed});
        total += size;
        if (total > kMaxEntryBytes)
            return fail(QStringLiteral("%1: refused archive of more than %2 bytes")
                            .arg(archive)
                            .arg(kMaxEntryBytes));
    }
    // The target may not exist yet, so the code walks up to its nearest existing folder. For
    // example, with only "/home/u" present, "/home/u/new/sub" is measured on /home/u's disk.
    QString existing = QFileInfo(targetDir).absoluteFilePath();
    while (!QFileInfo(existing).isDir() && !QFileInfo(existing).isRoot())
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    const qint64 available = storage.bytesAvailable();
    const qint64 needed = total + freeMarginBytes(total);
    // Skipped when the disk cannot be measured or there is nothing to unpack. Example: 200 MB
    // declared needs 220 MB free.
    if (storage.isValid() && available >= 0 && total > 0 && needed > available)
        return fail(QStringLiteral("not enough free space to unpack %1: it needs %2 MB, %3 MB "
                                   "are free")
                        .arg(archive)
                        .arg(needed / (1024 * 1024))
                        .arg(available / (1024 * 1024)));
    for (const Item &item : qAsConst(items)) {
        // Each entry's own ratio is checked first; after that, the whole declared total is checked
        // against the archive file's size on disk.
        if (inflatesSuspiciously(item.size, item.packedSize))
            return fail(QStringLiteral("%1: refused entry \"%2\": %3 bytes would unpack to %4")
                            .arg(archive, item.relative)
                            .arg(item.packedSize)
                            .arg(item.size));
    }
    const qint64 archiveBytes = QFileInfo(archive).size();
    if (inflatesSuspiciously(total, archiveBytes))
        return fail(QStringLiteral("%1: refused archive of %2 bytes that would unpack to %3")
                        .arg(archive)
                        .arg(archiveBytes)
                        .arg(total));

    if (!QDir().mkpath(targetDir))
        return fail(QStringLiteral("cannot create %1").arg(targetDir));
    // The target folder is resolved once here, links included; below it, no link is followed.
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    const Fd rootFd(
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.fd < 0)
        return fail(QStringLiteral("cannot open %1: %2")
                        .arg(targetDir, QString::fromLocal8Bit(std::strerror(errno))));
    // Everything is checked before anything is written: a folder already in the target may be
    // a link leading elsewhere, and a refused archive leaves no trace.
    for (const Item &item : qAsConst(items)) {
        // One refusal here fails the call before any file or folder has been created under the
        // target.
        if (!staysInside(rootFd.fd, item.relative, item.isDir))
            return fail(QStringLiteral("%1: refused entry \"%2\" outside the target folder")
                            .arg(archive, item.relative));
    }
    // done counts bytes over all entries and drives a report every thousandth of the total.
    qint64 done = 0;
    qint64 nextReport = 0;
    if (total > 0)
        emit progress(0, total, 0);
    // One 1 MB buffer is reused for every entry.
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (int n = 0; n < items.size(); ++n) {
        const Item &item = items.at(n);
        // Each folder is opened without following links, so what was checked above is what
        // is written through, even if the target changes meanwhile.
        QString leaf;
        QString error;
        const Fd parent(openParent(rootFd.fd, item.relative, item.isDir, &leaf, &error));
        if (parent.fd < 0)
            return fail(
                QStringLiteral("%1: refused entry \"%2\": %3").arg(archive, item.relative, error));
        // Opening a folder entry's full path in openParent has already created it.
        if (item.isDir)
            continue;
        const QByteArray leafName = QFile::encodeName(leaf);
        // A file already there may be a hard link to one outside: replace it, never write
        // into it.
        if (::unlinkat(parent.fd, leafName.constData(), 0) != 0 && errno != ENOENT)
            return fail(
                QStringLiteral("%1: cannot replace \"%2\": %3")
                    .arg(archive, item.relative, QString::fromLocal8Bit(std::strerror(errno))));
        zip_file_t *in = zip_fopen_index(za, item.index, 0);
        if (!in)
            return fail(QStringLiteral("%1: cannot read \"%2\": %3")
                            .arg(archive, item.relative, zipErrorText(za)));
        // O_EXCL with O_NOFOLLOW fails if anything, a link included, took the name after the
        // unlink, so nothing is written through it.
        const int out = ::openat(parent.fd,
                                 leafName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0644);
        if (out < 0) {
            zip_fclose(in);
            return fail(
                QStringLiteral("%1: cannot write \"%2\": %3")
                    .arg(archive, item.relative, QString::fromLocal8Bit(std::strerror(errno))));
        }
        qint64 written = 0;
        for (;;) {
            // The flag is checked before each chunk, so a stop takes effect within about 1 MB of
            // reading.
            if (stopRequested(stop)) {
                error = QStringLiteral("stopped");
                break;
            }
            const zip_int64_t got = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0) {
                error = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(in)));
                break;
            }
            // At the end of the data an entry shorter than declared also fails, for example 10
            // bytes declared and only 8 read.
            if (got == 0) {
                if (written != item.size)
                    error = QStringLiteral("shorter than the %1 bytes it declares").arg(item.size);
                break;
            }
            // The declared sizes are what the space and ratio checks trusted.
            if (got > item.size - written) {
                error = QStringLiteral("longer than the %1 bytes it declares").arg(item.size);
                break;
            }
            const char *p = buffer.constData();
            zip_int64_t left = got;
            // write may take fewer bytes than asked, so the loop continues from where it stopped.
            // It also retries after an interruption by a signal (EINTR).
            while (left > 0) {
                const ssize_t w = ::write(out, p, size_t(left));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0) {
                    error = QString::fromLocal8Bit(std::strerror(errno));
                    break;
                }
                p += w;
                left -= w;
            }
            if (!error.isEmpty())
                break;
            written += got;
            done += got;
            if (total > 0 && done >= nextReport) {
                nextReport = done + qMax<qint64>(total / 1000, 1);
                emit progress(n, total, qMin(done, total));
            }
        }
        zip_fclose(in);
        // A failing close can report a late write error, so it counts unless an error is already
        // known.
        if (::close(out) != 0 && error.isEmpty())
            error = QString::fromLocal8Bit(std::strerror(errno));
        if (!error.isEmpty()) {
            ::unlinkat(parent.fd, leafName.constData(), 0);
            return fail(
                QStringLiteral("%1: cannot unpack \"%2\": %3").arg(archive, item.relative, error));
        }
    }
    // The final report at 100 percent names the last index, or 0 when there are no entries.
    if (total > 0)
        emit progress(qMax(0, items.size() - 1), total, total);
    return true;
}

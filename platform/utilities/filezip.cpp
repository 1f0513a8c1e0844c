#include "filezip.h"

#include "filecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcZip, "utilities.zip")

namespace {

bool stopRequested(const bool *stop)
{
    // Set by another thread while we read it: read it as the atomic it is used as.
    return stop && __atomic_load_n(stop, __ATOMIC_RELAXED);
}

bool isCompressedAlready(const QString &name)
{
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

// Shared by the sources of one archive: bytes read so far, for progress and cancellation.
struct Packing
{
    FileZip *zip = nullptr;
    const bool *stop = nullptr;
    qint64 total = 0;
    qint64 done = 0;
    qint64 nextReport = 0;
    std::function<void(int, qint64, qint64)> report;

    void advance(int entry, qint64 bytes)
    {
        if (total <= 0)
            return;
        done = qMin(total, done + bytes);
        if (done >= nextReport || done == total) {
            nextReport = done + qMax<qint64>(total / 1000, 1);
            report(entry, total, done);
        }
    }
};

// A file read for libzip with large reads, counting bytes as they go in.
struct FileSource
{
    QByteArray path;
    qint64 size = 0;
    time_t mtime = 0;
    int entry = 0;
    int fd = -1;
    Packing *packing = nullptr;
    zip_error_t error;
    QByteArray buffer;
    qint64 bufferPos = 0;
    qint64 bufferLen = 0;

    zip_int64_t read(char *data, zip_uint64_t len)
    {
        if (stopRequested(packing->stop)) {
            zip_error_set(&error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        zip_uint64_t given = 0;
        while (given < len) {
            if (bufferPos == bufferLen) {
                ssize_t n;
                do {
                    n = ::read(fd, buffer.data(), size_t(buffer.size()));
                } while (n < 0 && errno == EINTR);
                if (n < 0) {
                    zip_error_set(&error, ZIP_ER_READ, errno);
                    return -1;
                }
                if (n == 0)
                    break;
                bufferPos = 0;
                bufferLen = n;
            }
            const qint64 take = qMin<qint64>(qint64(len - given), bufferLen - bufferPos);
            std::memcpy(data + given, buffer.constData() + bufferPos, size_t(take));
            bufferPos += take;
            given += zip_uint64_t(take);
        }
        packing->advance(entry, qint64(given));
        return zip_int64_t(given);
    }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto *self = static_cast<FileSource *>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            self->fd = ::open(self->path.constData(), O_RDONLY | O_CLOEXEC);
            if (self->fd < 0) {
                zip_error_set(&self->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            ::posix_fadvise(self->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            if (self->buffer.isEmpty())
                self->buffer.resize(256 * 1024);
            self->bufferPos = self->bufferLen = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char *>(data), len);
        case ZIP_SOURCE_CLOSE:
            if (self->fd >= 0)
                ::close(self->fd);
            self->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = zip_uint64_t(self->size);
            st->mtime = self->mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, len);
        case ZIP_SOURCE_FREE:
            if (self->fd >= 0)
                ::close(self->fd);
            zip_error_fini(&self->error);
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN,
                                                  ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR,
                                                  ZIP_SOURCE_FREE,
                                                  -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Where libzip writes an archive: a temporary file beside it, renamed over it on commit, written
// through a buffer of 256 KB (libzip's own file output writes 4 KB at a time, which costs more
// than the copying itself for a lesson's media; 4 MB writes measured slower and less steady than
// 256 KB ones).
struct ArchiveSink
{
    QByteArray path;
    QByteArray temporary;
    int fd = -1;
    QByteArray buffer;
    qint64 used = 0;
    zip_error_t error;

    bool flush()
    {
        const char *p = buffer.constData();
        qint64 left = used;
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                zip_error_set(&error, ZIP_ER_WRITE, errno);
                return false;
            }
            p += n;
            left -= n;
        }
        used = 0;
        return true;
    }

    void discard()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            ::unlink(temporary.constData());
        }
    }

    zip_int64_t write(const void *data, zip_uint64_t len)
    {
        const char *p = static_cast<const char *>(data);
        zip_uint64_t left = len;
        while (left > 0) {
            if (used == buffer.size() && !flush())
                return -1;
            const qint64 take = qMin<qint64>(qint64(left), buffer.size() - used);
            std::memcpy(buffer.data() + used, p, size_t(take));
            used += take;
            p += take;
            left -= zip_uint64_t(take);
        }
        return zip_int64_t(len);
    }

    zip_int64_t beginWrite()
    {
        temporary = path + ".XXXXXX";
        fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            zip_error_set(&error, ZIP_ER_TMPOPEN, errno);
            return -1;
        }
        ::fchmod(fd, 0644);
        if (buffer.isEmpty())
            buffer.resize(256 * 1024);
        used = 0;
        return 0;
    }

    zip_int64_t commitWrite()
    {
        if (!flush())
            return -1;
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0 || ::rename(temporary.constData(), path.constData()) != 0) {
            zip_error_set(&error, closed != 0 ? ZIP_ER_WRITE : ZIP_ER_RENAME, errno);
            ::unlink(temporary.constData());
            return -1;
        }
        return 0;
    }

    zip_int64_t handle(void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // Always a new archive: it replaces whatever is at the path on commit.
            zip_error_set(&error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            return beginWrite();
        case ZIP_SOURCE_WRITE:
            return write(data, len);
        case ZIP_SOURCE_SEEK_WRITE: {
            auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &error);
            if (!args || !flush())
                return -1;
            if (::lseek(fd, args->offset, args->whence) < 0) {
                zip_error_set(&error, ZIP_ER_SEEK, errno);
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at < 0) {
                zip_error_set(&error, ZIP_ER_TELL, errno);
                return -1;
            }
            return zip_int64_t(at + used);
        }
        case ZIP_SOURCE_COMMIT_WRITE:
            return commitWrite();
        case ZIP_SOURCE_ROLLBACK_WRITE:
            discard();
            return 0;
        case ZIP_SOURCE_REMOVE:
            if (::unlink(path.constData()) != 0 && errno != ENOENT) {
                zip_error_set(&error, ZIP_ER_REMOVE, errno);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, len);
        case ZIP_SOURCE_FREE:
            discard();
            zip_error_fini(&error);
            delete this;
            return 0;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<ArchiveSink *>(state)->handle(data, len, cmd);
    }
};

QString zipErrorText(zip_t *za)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(za)));
}

// Entry names as written by other tools may use backslashes; any path that is absolute, has a
// drive, or steps up is refused.
bool safeEntryPath(const QString &name, QString *relative)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    *relative = parts.join(QLatin1Char('/'));
    return true;
}

bool isInside(const QString &canonicalRoot, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty()
           && (canonical == canonicalRoot
               || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
}

} // namespace

FileZip::FileZip(QObject *parent)
    : QObject(parent)
{}

bool FileZip::fail(const QString &message)
{
    m_error = message;
    qCWarning(lcZip).noquote() << message;
    return false;
}

bool FileZip::ZipFiles2(const QStringList &files,
                        const QString &archive,
                        const QString &mediaPath,
                        bool *stop)
{
    const QString mediaName = mediaPath.isEmpty()
                                  ? QString()
                                  : QFileInfo(archive).completeBaseName() + QStringLiteral(".mp4");
    QVector<Entry> entries;
    QSet<QString> names;
    for (const QString &file : files) {
        Entry entry;
        entry.path = file;
        const bool isMedia =
            !mediaPath.isEmpty()
            && QFileInfo(file).absoluteFilePath() == QFileInfo(mediaPath).absoluteFilePath();
        entry.name = isMedia ? mediaName : QFileInfo(file).fileName();
        entry.store = isMedia || isCompressedAlready(entry.name);
        if (names.contains(entry.name))
            return fail(QStringLiteral("two files named %1 for %2").arg(entry.name, archive));
        names.insert(entry.name);
        entries.append(entry);
    }
    return writeArchive(entries, {}, archive, stop);
}

bool FileZip::ZipDir(const QString &dir, const QString &archive, bool *stop)
{
    const QDir root(dir);
    if (!root.exists())
        return fail(QStringLiteral("no folder %1 to zip").arg(dir));
    const QString archivePath = QFileInfo(archive).absoluteFilePath();
    QVector<Entry> entries;
    QStringList dirs;
    QDirIterator it(root.absolutePath(),
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                        | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = root.relativeFilePath(path);
        if (info.isDir()) {
            dirs.append(name);
            continue;
        }
        if (info.absoluteFilePath() == archivePath)
            continue;
        entries.append({path, name, isCompressedAlready(name)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.name < b.name;
    });
    dirs.sort();
    return writeArchive(entries, dirs, archive, stop);
}

bool FileZip::writeArchive(const QVector<Entry> &entries,
                           const QStringList &dirs,
                           const QString &archive,
                           bool *stop)
{
    m_error.clear();
    Packing packing;
    packing.zip = this;
    packing.stop = stop;
    packing.report = [this](int entry, qint64 total, qint64 done) {
        emit progress(entry, total, done);
    };
    QVector<FileSource *> sources;
    for (int i = 0; i < entries.size(); ++i) {
        struct stat st;
        const QByteArray path = QFile::encodeName(entries.at(i).path);
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(QStringLiteral("cannot zip %1: no such file").arg(entries.at(i).path));
        auto *source = new FileSource;
        source->path = path;
        source->size = st.st_size;
        source->mtime = st.st_mtime;
        source->entry = i;
        source->packing = &packing;
        zip_error_init(&source->error);
        sources.append(source);
        packing.total += st.st_size;
    }
    auto freeUnused = [&sources](int from) {
        for (int i = from; i < sources.size(); ++i) {
            zip_error_fini(&sources[i]->error);
            delete sources[i];
        }
    };

    auto *sink = new ArchiveSink;
    sink->path = QFile::encodeName(QFileInfo(archive).absoluteFilePath());
    zip_error_init(&sink->error);
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t *output = zip_source_function_create(ArchiveSink::callback, sink, &openError);
    zip_t *za =
        output ? zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &openError) : nullptr;
    if (!za) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&openError));
        zip_error_fini(&openError);
        if (output)
            zip_source_free(output);
        else
            delete sink;
        freeUnused(0);
        return fail(QStringLiteral("cannot create %1: %2").arg(archive, why));
    }
    zip_error_fini(&openError);
    zip_register_cancel_callback_with_state(
        za,
        [](zip_t *, void *state) {
            return stopRequested(static_cast<const bool *>(state)) ? 1 : 0;
        },
        nullptr,
        stop);

    for (const QString &dir : dirs) {
        if (zip_dir_add(za, dir.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
            const QString why = zipErrorText(za);
            zip_discard(za);
            freeUnused(0);
            return fail(QStringLiteral("cannot add %1 to %2: %3").arg(dir, archive, why));
        }
    }
    for (int i = 0; i < entries.size(); ++i) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_function_create(FileSource::callback, sources[i], &error);
        zip_error_fini(&error);
        if (!source) {
            zip_discard(za);
            freeUnused(i);
            return fail(QStringLiteral("cannot read %1").arg(entries.at(i).path));
        }
        const zip_int64_t index =
            zip_file_add(za, entries.at(i).name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            const QString why = zipErrorText(za);
            zip_source_free(source);
            zip_discard(za);
            freeUnused(i + 1);
            return fail(
                QStringLiteral("cannot add %1 to %2: %3").arg(entries.at(i).path, archive, why));
        }
        zip_set_file_compression(za,
                                 zip_uint64_t(index),
                                 entries.at(i).store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entries.at(i).store ? 0 : 1);
    }

    // Listeners turn progress into a percentage: with no bytes at all there is nothing to report.
    if (packing.total > 0)
        emit progress(0, packing.total, 0);
    if (zip_close(za) != 0) {
        const QString why = stopRequested(stop) ? QStringLiteral("stopped") : zipErrorText(za);
        // Drops libzip's temporary file; an archive that was there before stays as it was.
        zip_discard(za);
        return fail(QStringLiteral("cannot write %1: %2").arg(archive, why));
    }
    if (packing.done < packing.total)
        emit progress(qMax(0, entries.size() - 1), packing.total, packing.total);
    return true;
}

bool FileZip::Unzip(const QString &archive, const QString &targetDir, bool *stop)
{
    m_error.clear();
    int errorCode = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &errorCode);
    if (!za)
        return fail(QStringLiteral("cannot open %1 (libzip error %2)").arg(archive).arg(errorCode));
    struct Closer
    {
        zip_t *za;
        ~Closer() { zip_discard(za); }
    } closer{za};

    struct Item
    {
        zip_uint64_t index;
        QString relative;
        bool isDir;
        qint64 size;
    };
    QVector<Item> items;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0
            || !(st.valid & ZIP_STAT_NAME))
            return fail(QStringLiteral("%1: unreadable entry %2").arg(archive).arg(i));
        const QString name = QString::fromUtf8(st.name);
        QString relative;
        if (!safeEntryPath(name, &relative))
            return fail(QStringLiteral("%1: refused entry \"%2\" outside the target folder")
                            .arg(archive, name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            return fail(QStringLiteral("%1: refused link entry \"%2\"").arg(archive, name));
        const bool isDir = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        items.append({zip_uint64_t(i), relative, isDir, size});
        total += size;
    }

    if (!QDir().mkpath(targetDir))
        return fail(QStringLiteral("cannot create %1").arg(targetDir));
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    qint64 done = 0;
    qint64 nextReport = 0;
    if (total > 0)
        emit progress(0, total, 0);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (int n = 0; n < items.size(); ++n) {
        const Item &item = items.at(n);
        const QString path = root + QLatin1Char('/') + item.relative;
        const QString parent = item.isDir ? path : QFileInfo(path).path();
        // A folder that already exists in the target may be a link leading elsewhere.
        if (!QDir().mkpath(parent) || !isInside(root, parent))
            return fail(QStringLiteral("%1: refused entry \"%2\" outside the target folder")
                            .arg(archive, item.relative));
        if (item.isDir)
            continue;
        zip_file_t *in = zip_fopen_index(za, item.index, 0);
        if (!in)
            return fail(QStringLiteral("%1: cannot read \"%2\": %3")
                            .arg(archive, item.relative, zipErrorText(za)));
        const int out = ::open(QFile::encodeName(path).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                               0644);
        if (out < 0) {
            zip_fclose(in);
            return fail(QStringLiteral("%1: cannot write %2: %3")
                            .arg(archive, path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        QString error;
        for (;;) {
            if (stopRequested(stop)) {
                error = QStringLiteral("stopped");
                break;
            }
            const zip_int64_t got = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0) {
                error = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(in)));
                break;
            }
            if (got == 0)
                break;
            const char *p = buffer.constData();
            zip_int64_t left = got;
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
            done += got;
            if (total > 0 && done >= nextReport) {
                nextReport = done + qMax<qint64>(total / 1000, 1);
                emit progress(n, total, qMin(done, total));
            }
        }
        zip_fclose(in);
        if (::close(out) != 0 && error.isEmpty())
            error = QString::fromLocal8Bit(std::strerror(errno));
        if (!error.isEmpty()) {
            ::unlink(QFile::encodeName(path).constData());
            return fail(
                QStringLiteral("%1: cannot unpack \"%2\": %3").arg(archive, item.relative, error));
        }
    }
    if (total > 0)
        emit progress(qMax(0, items.size() - 1), total, total);
    return true;
}

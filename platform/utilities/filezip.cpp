#include "filezip.h"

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
#include <QVector>

#include <cerrno>
#include <cstring>
#include <functional>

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

// Bytes packed so far, reported as `progress` about a thousand times over the whole archive.
struct Packing
{
    const bool *stop = nullptr;
    qint64 total = 0;
    qint64 done = 0;
    qint64 nextReport = 0;
    int entry = 0;
    std::function<void(int, qint64, qint64)> report;

    bool advance(qint64 bytes)
    {
        if (stopRequested(stop))
            return false;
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
    QDirIterator it(root.absolutePath(),
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                        | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = root.relativeFilePath(path);
        if (info.isDir()) {
            dirs.append({path, name, false, true});
            continue;
        }
        if (info.absoluteFilePath() == archivePath)
            continue;
        entries.append({path, name, isCompressedAlready(name)});
    }
    const auto byName = [](const Entry &a, const Entry &b) {
        return a.name < b.name;
    };
    std::sort(entries.begin(), entries.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    return writeArchive(dirs + entries, archive, stop);
}

bool FileZip::writeArchive(const QVector<Entry> &entries, const QString &archive, bool *stop)
{
    m_error.clear();
    Packing packing;
    packing.stop = stop;
    packing.report = [this](int entry, qint64 total, qint64 done) {
        emit progress(entry, total, done);
    };
    for (const Entry &entry : entries) {
        struct stat st;
        if (::stat(QFile::encodeName(entry.path).constData(), &st) != 0
            || (entry.isDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            return fail(QStringLiteral("cannot zip %1: no such file").arg(entry.path));
        if (!entry.isDir)
            packing.total += st.st_size;
    }

    ZipWriter writer(QFileInfo(archive).absoluteFilePath(),
                     [&packing](qint64 bytes) { return packing.advance(bytes); });
    if (!writer.open())
        return fail(QStringLiteral("cannot create %1: %2").arg(archive, writer.errorString()));
    // Listeners turn progress into a percentage: with no bytes at all there is nothing to report.
    if (packing.total > 0)
        emit progress(0, packing.total, 0);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        packing.entry = i;
        const bool added = entry.isDir ? writer.addDirectory(
                               entry.name, QFileInfo(entry.path).lastModified().toSecsSinceEpoch())
                                       : writer.addFile(entry.path, entry.name, entry.store);
        if (!added)
            return fail(QStringLiteral("cannot write %1: %2").arg(archive, writer.errorString()));
    }
    if (!writer.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(archive, writer.errorString()));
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

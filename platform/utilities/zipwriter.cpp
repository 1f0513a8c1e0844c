/*
 * Builds a zip archive front to back through one staging buffer into a held temporary file, then
 * commits it by appending the central directory and renaming. Each entry goes through
 * writeLocalHeader, then streamFile (read, CRC, maybe deflate) or copyFile (kernel copy with a CRC
 * thread), then finishEntry, which patches the CRC and sizes back into the header; its Record is
 * kept for commit. m_offset is the archive's logical length, including the m_used bytes still in
 * m_buffer. Every failure goes through fail, which keeps the first message and removes the
 * temporary; calls run open, then adds, then commit.
 */
#include "zipwriter.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// Record signatures and field values of the zip format, all written little-endian through Fields.
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint16 kZip64ExtraId = 0x0001;
// The alignment extra field listed in the format's notes: a 16-bit alignment, then padding.
constexpr quint16 kAlignmentExtraId = 0xd935;
constexpr quint16 kUtf8Names = 0x0800;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
// Host in the high byte and version in the low byte, the same 45 that entries with Zip64 fields
// need.
constexpr quint16 kMadeByUnix = (3 << 8) | 45;
// In a 32-bit size or offset field this value says the real one is in a Zip64 field; any value at
// or above it is written there.
constexpr quint32 kMax32 = 0xffffffffu;
// Fixed part of a local header before the name; finishEntry relies on the CRC sitting at 14 and
// the 32-bit sizes at 18 within it.
constexpr int kLocalHeaderSize = 30;

// Size of the staging buffer and of each read streamFile makes from a source file.
constexpr qint64 kBufferSize = 256 * 1024;
// Stored files from this size on are copied by the kernel; smaller ones are not worth a thread
// and up to 64 KB of padding.
constexpr qint64 kKernelCopyFrom = 8 * 1024 * 1024;
// Boundary that kernel-copied data is padded to, so its data starts at a multiple of 65536.
constexpr qint64 kDataAlignment = 64 * 1024;

// What a temporary archive is called after its target's name and six random characters.
const char kTemporarySuffix[] = ".packing";

// Little-endian fields, as every number in a zip archive is written.
struct Fields
{
    QByteArray bytes;
    // Takes a quint32 so u32 can pass its halves; only the low 16 bits are kept, low byte first.
    void u16(quint32 v)
    {
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
    }
    void u32(quint32 v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void u64(quint64 v)
    {
        u32(quint32(v & 0xffffffffu));
        u32(quint32(v >> 32));
    }
};

// Packs local time into the DOS fields: hour<<11 | minute<<5 | second/2, and (year-1980)<<9 |
// month<<5 | day, so odd seconds round down. Example: 10:20:31 gives 10<<11 | 20<<5 | 15 = 21135.
// Times before 1980, or a failed conversion, give the earliest date the fields can hold.
void dosDateTime(qint64 mtime, quint16 *dosTime, quint16 *dosDate)
{
    const time_t t = time_t(mtime);
    struct tm local;
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        *dosTime = 0;
        *dosDate = (1 << 5) | 1; // 1980-01-01, the earliest the format can say
        return;
    }
    *dosTime = quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *dosDate = quint16(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes with pwrite in a loop until every byte is out, retrying on EINTR and moving on past short
// writes. The file position is never used, so buffered appends and back-patching need no seeks; on
// error the errno goes to *error. A size of 0 writes nothing and succeeds.
bool writeFully(int fd, const char *data, qint64 size, qint64 offset, int *error)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Ends the raw deflate stream on every return from streamFile, but only once deflateInit2 has
// succeeded and set ready.
struct Deflater
{
    z_stream stream{};
    bool ready = false;
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
};

} // namespace

// The path is encoded once to the local 8-bit form that the system calls take.
ZipWriter::ZipWriter(const QString &archive, Advance advance)
    : m_path(QFile::encodeName(archive))
    , m_advance(std::move(advance))
{}

// An archive that was never committed loses its temporary here.
ZipWriter::~ZipWriter()
{
    discard();
}

// Only the first message is kept, so a failure during cleanup cannot hide the cause; it always
// discards and returns false so callers can return its result directly.
bool ZipWriter::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    discard();
    return false;
}

// errno is read before any string is built, since those calls may change it.
bool ZipWriter::failErrno(const QString &what)
{
    const int error = errno;
    return fail(what + QStringLiteral(": ") + errnoText(error));
}

// Unlinks only while the descriptor is open: after commit has closed and renamed, m_fd is -1 and
// the finished archive stays. The held temporary is released in every case.
void ZipWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temporary.constData());
    }
    m_held.release();
}

QString ZipWriter::temporarySuffix()
{
    return QLatin1String(kTemporarySuffix);
}

bool ZipWriter::open()
{
    const QString archive = QFile::decodeName(m_path);
    const QString suffix = QLatin1String(kTemporarySuffix);
    // Packs killed or crashed before now left their temporaries beside their targets.
    StaleTemporaries::remove(QFileInfo(archive).path(), {QLatin1Char('*') + suffix});
    QString error;
    if (!StaleTemporaries::makeFile(archive + QLatin1Char('.'), suffix, &m_held, &error))
        return fail(error);
    m_temporary = m_held.path();
    // Our own descriptor, so that commit() can close it and hear of late write errors while
    // the lock stays held until the archive is renamed into place.
    m_fd = ::fcntl(m_held.fd(), F_DUPFD_CLOEXEC, 0);
    // The temporary is unlinked here because m_fd is still -1 and discard would not do it; errno
    // is restored afterwards so the message names the dup failure, not the unlink.
    if (m_fd < 0) {
        const int dupError = errno;
        ::unlink(m_temporary.constData());
        errno = dupError;
        return failErrno(QStringLiteral("cannot open the temporary archive"));
    }
    ::fchmod(m_fd, 0644);
    // Resets the buffer and both counters, so the archive starts at offset 0.
    m_buffer.resize(int(kBufferSize));
    m_used = 0;
    m_offset = 0;
    return true;
}

// Writes the buffered bytes at m_offset - m_used, where they belong, then empties the buffer;
// m_offset stays, since it already counts them. Example: m_offset 300000 with m_used 43856 writes
// at 256144.
bool ZipWriter::flush()
{
    int error = 0;
    if (!writeFully(m_fd, m_buffer.constData(), m_used, m_offset - m_used, &error)) {
        errno = error;
        return failErrno(QStringLiteral("write failed"));
    }
    m_used = 0;
    return true;
}

// Copies into the buffer and flushes only when it is full, so the file gets buffer-sized writes;
// m_offset grows with each byte taken, before it reaches the file.
bool ZipWriter::append(const void *data, qint64 size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        if (m_used == m_buffer.size() && !flush())
            return false;
        const qint64 take = qMin<qint64>(size, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, p, size_t(take));
        m_used += take;
        m_offset += take;
        p += take;
        size -= take;
    }
    return true;
}

// Overwrites bytes already counted in m_offset; callers only patch header fields, which lie wholly
// below m_offset. A target inside the buffer is changed there. A target straddling the buffer's
// start flushes first, so stale buffered bytes cannot later overwrite the direct write.
bool ZipWriter::writeAt(qint64 offset, const void *data, qint64 size)
{
    const qint64 bufferStart = m_offset - m_used;
    if (offset >= bufferStart) {
        std::memcpy(m_buffer.data() + (offset - bufferStart), data, size_t(size));
        return true;
    }
    if (offset + size > bufferStart && !flush())
        return false;
    int error = 0;
    if (!writeFully(m_fd, static_cast<const char *>(data), size, offset, &error)) {
        errno = error;
        return failErrno(QStringLiteral("write failed"));
    }
    return true;
}

// The name gets its trailing slash and the Unix mode goes into the upper 16 bits of the external
// attributes; no data follows, so CRC and sizes stay zero and no finishEntry is needed.
bool ZipWriter::addDirectory(const QString &name, qint64 mtime)
{
    Record record;
    record.name = name.toUtf8() + '/';
    record.externalAttributes = (quint32(S_IFDIR | 0755) << 16) | 0x10; // 0x10: a DOS folder
    if (!writeLocalHeader(&record, mtime, 0))
        return false;
    m_records.append(record);
    return true;
}

// Names over 65535 bytes fail, as the name length field has 16 bits. The record's offset is taken
// before anything is appended. With zip64Sizes a 20-byte Zip64 extra with zero sizes is reserved
// and both 32-bit sizes hold the marker.
bool ZipWriter::writeLocalHeader(Record *record, qint64 mtime, qint64 padTo)
{
    if (record->name.size() > 0xffff)
        return fail(QStringLiteral("name too long: %1").arg(QString::fromUtf8(record->name)));
    dosDateTime(mtime, &record->dosTime, &record->dosDate);
    record->offset = quint64(m_offset);

    Fields extra;
    if (record->zip64Sizes) {
        extra.u16(kZip64ExtraId);
        extra.u16(16);
        extra.u64(0); // both sizes, filled in by finishEntry()
        extra.u64(0);
    }
    if (padTo > 0) {
        // fixed is where the data would start: header, name, extras so far, the alignment field's
        // 4-byte header and its 2-byte value. Example: m_offset 1000, a 20-byte name and no Zip64
        // give fixed 1056 and padding 64480, so the data starts at 65536.
        const qint64 fixed =
            m_offset + kLocalHeaderSize + record->name.size() + extra.bytes.size() + 4 + 2;
        qint64 padding = (padTo - fixed % padTo) % padTo;
        // All extra fields share one 16-bit length: settle for half the alignment if needed.
        if (extra.bytes.size() + 4 + 2 + padding > 0xffff)
            padding -= padTo / 2;
        extra.u16(kAlignmentExtraId);
        // The field length counts the 2-byte alignment value plus the padding.
        extra.u16(quint32(2 + padding));
        extra.u16(quint32(padTo / 2)); // the alignment the data has in either case
        extra.bytes.append(QByteArray(int(padding), '\0'));
    }

    Fields header;
    header.u32(kLocalHeaderSignature);
    // Version needed to extract: 45 when the entry carries Zip64 fields, 20 otherwise.
    header.u16(record->zip64Sizes ? 45 : 20);
    header.u16(kUtf8Names);
    header.u16(record->method);
    header.u16(record->dosTime);
    header.u16(record->dosDate);
    header.u32(0); // CRC-32 and sizes, filled in by finishEntry()
    header.u32(record->zip64Sizes ? kMax32 : 0);
    header.u32(record->zip64Sizes ? kMax32 : 0);
    header.u16(quint32(record->name.size()));
    header.u16(quint32(extra.bytes.size()));
    header.bytes.append(record->name);
    header.bytes.append(extra.bytes);
    return append(header.bytes.constData(), header.bytes.size());
}

// Patches the local header in place: the CRC at 14, then either the two 64-bit sizes of the Zip64
// extra, which follows the name and its own 4-byte field header because it is always the first
// extra field, or the 32-bit compressed and uncompressed sizes at 18.
bool ZipWriter::finishEntry(const Record &record)
{
    const qint64 headerOffset = qint64(record.offset);
    Fields crc;
    crc.u32(record.crc);
    if (!writeAt(headerOffset + 14, crc.bytes.constData(), 4))
        return false;
    Fields sizes;
    if (record.zip64Sizes) {
        sizes.u64(record.size);
        sizes.u64(record.compressedSize);
        return writeAt(headerOffset + kLocalHeaderSize + record.name.size() + 4,
                       sizes.bytes.constData(),
                       sizes.bytes.size());
    }
    // An entry judged under 4 GB has only 32-bit size fields; if the file grew or deflating made
    // it larger past them, the entry fails.
    if (record.compressedSize >= kMax32 || record.size >= kMax32)
        return fail(
            QStringLiteral("%1 grew past 4 GB while packing").arg(QString::fromUtf8(record.name)));
    sizes.u32(quint32(record.compressedSize));
    sizes.u32(quint32(record.size));
    return writeAt(headerOffset + 18, sizes.bytes.constData(), sizes.bytes.size());
}

// Checks that the source is a regular file, writes the header, streams or copies the data, then
// patches the header and keeps the record. The size comes from fstat, and the data steps read
// exactly that many bytes.
bool ZipWriter::addFile(const QString &path, const QString &name, bool store)
{
    if (m_fd < 0)
        return fail(QStringLiteral("archive not open"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failErrno(QStringLiteral("cannot read %1").arg(path));
    // Closes the source descriptor on every return, failures included.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failErrno(QStringLiteral("cannot read %1").arg(path));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1 is not a file").arg(path));

    Record record;
    record.name = name.toUtf8();
    record.size = quint64(st.st_size);
    record.method = store ? kStored : kDeflated;
    record.externalAttributes = quint32(S_IFREG | 0644) << 16;
    // Deflating data that does not shrink adds a little: leave room for that below 4 GB.
    record.zip64Sizes = record.size >= (store ? quint64(kMax32) : quint64(0xff000000u));
    // Only stored files of 8 MB or more take the kernel copy, and only their headers are padded to
    // a 64 KB boundary.
    const bool kernelCopy = store && st.st_size >= kKernelCopyFrom;
    if (!writeLocalHeader(&record, st.st_mtime, kernelCopy ? kDataAlignment : 0))
        return false;
    const qint64 dataOffset = m_offset;
    if (!(kernelCopy ? copyFile(fd, &record) : streamFile(fd, &record)))
        return false;
    // Both data paths leave m_offset just past the entry's data, so this difference is the
    // compressed size.
    record.compressedSize = quint64(m_offset - dataOffset);
    if (!finishEntry(record))
        return false;
    m_records.append(record);
    return true;
}

// Reads exactly record->size bytes, updating the CRC per piece and appending it or deflating into
// the staging buffer. The loop runs once even for an empty file, so deflate still gets Z_FINISH
// and writes its final block; with n at 0 nothing is read, appended or reported.
bool ZipWriter::streamFile(int fd, Record *record)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Deflater deflater;
    if (record->method == kDeflated) {
        // Level 1: packing waits for this, and the small files it deflates are text.
        if (deflateInit2(&deflater.stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return fail(QStringLiteral("cannot start deflating"));
        deflater.ready = true;
    }
    QByteArray input(int(kBufferSize), Qt::Uninitialized);
    quint32 crc = 0;
    qint64 left = qint64(record->size);
    do {
        ssize_t n = 0;
        if (left > 0) {
            do {
                n = ::read(fd, input.data(), size_t(qMin<qint64>(input.size(), left)));
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                return failErrno(
                    QStringLiteral("cannot read %1").arg(QString::fromUtf8(record->name)));
            // A read of 0 before record->size bytes means the file got shorter since fstat.
            if (n == 0)
                return fail(
                    QStringLiteral("%1 shrank while packing").arg(QString::fromUtf8(record->name)));
        }
        left -= n;
        crc = quint32(libdeflate_crc32(crc, input.constData(), size_t(n)));
        if (record->method == kStored) {
            if (!append(input.constData(), n))
                return false;
        } else {
            z_stream &zs = deflater.stream;
            zs.next_in = reinterpret_cast<Bytef *>(input.data());
            zs.avail_in = uInt(n);
            // Z_FINISH goes only with the last piece; earlier pieces use Z_NO_FLUSH.
            const int mode = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            // Deflates straight into the free tail of m_buffer, flushing whenever it is full.
            // Without Z_FINISH the input is used up once deflate leaves output space free; with
            // it, the loop runs until Z_STREAM_END, which can take several full buffers.
            for (;;) {
                if (m_used == m_buffer.size() && !flush())
                    return false;
                zs.next_out = reinterpret_cast<Bytef *>(m_buffer.data() + m_used);
                zs.avail_out = uInt(m_buffer.size() - m_used);
                const int ret = deflate(&zs, mode);
                // Output produced is the free space offered minus what deflate left unused.
                const qint64 produced = (m_buffer.size() - m_used) - qint64(zs.avail_out);
                m_used += produced;
                m_offset += produced;
                if (ret == Z_STREAM_ERROR)
                    return fail(QStringLiteral("deflate failed"));
                if (mode == Z_FINISH ? ret == Z_STREAM_END : zs.avail_out != 0)
                    break;
            }
        }
        // Progress counts source bytes, reported after the piece is in the buffer; a false answer
        // marks the writer stopped and fails it.
        if (n > 0 && m_advance && !m_advance(n)) {
            m_stopped = true;
            return fail(QStringLiteral("stopped"));
        }
    } while (left > 0);
    record->crc = crc;
    return true;
}

// Flushes first, so everything before the entry is in the file and the copy's output offset is
// simply m_offset. The CRC thread reads the same descriptor with pread at its own offsets, and
// copy_file_range takes explicit offsets too, so the shared file position is never used.
bool ZipWriter::copyFile(int fd, Record *record)
{
    if (!flush())
        return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const qint64 size = qint64(record->size);

    // The CRC comes from the page cache the copy reads too, on the other core.
    std::atomic<bool> cancel{false};
    quint32 crc = 0;
    int crcError = 0;
    // Captures by reference; it touches only cancel, crc and crcError, which this frame reads
    // after join.
    std::thread crcThread([&] {
        QByteArray buffer(1024 * 1024, Qt::Uninitialized);
        quint32 value = 0;
        qint64 at = 0;
        while (at < size) {
            if (cancel.load(std::memory_order_relaxed)) {
                crcError = ECANCELED;
                return;
            }
            const ssize_t n =
                ::pread(fd, buffer.data(), size_t(qMin<qint64>(buffer.size(), size - at)), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A read of 0 before the end is reported as ENODATA, so a file that shrank still
                // fails the entry.
                crcError = n < 0 ? errno : ENODATA;
                return;
            }
            value = quint32(libdeflate_crc32(value, buffer.constData(), size_t(n)));
            at += n;
        }
        crc = value;
    });

    // Pieces of at most 8 MB, so progress moves and a stop is heard within a few milliseconds.
    const qint64 piece = qBound<qint64>(1024 * 1024, size / 64, 8 * 1024 * 1024);
    loff_t in = 0;
    loff_t out = loff_t(m_offset);
    bool kernel = true;
    QString error;
    while (in < size) {
        const qint64 want = qMin<qint64>(piece, size - in);
        ssize_t n;
        if (kernel) {
            // copy_file_range moves in and out on by the bytes it copied; on an error neither
            // moves, so the fallback below retries the same piece.
            n = ::copy_file_range(fd, &in, m_fd, &out, size_t(want), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                // Another file system, or none that copies: through our buffer from here on.
                kernel = false;
                continue;
            }
        } else {
            // The buffered fallback reuses m_buffer, which the flush above emptied, at most 256 KB
            // per round.
            n = ::pread(fd, m_buffer.data(), size_t(qMin<qint64>(m_buffer.size(), want)), in);
            if (n < 0 && errno == EINTR)
                continue;
            int writeError = 0;
            if (n > 0 && !writeFully(m_fd, m_buffer.constData(), n, out, &writeError)) {
                errno = writeError;
                n = -1;
            } else if (n > 0) {
                in += n;
                out += n;
            }
        }
        if (n < 0) {
            error = (kernel ? QStringLiteral("copy failed: ") : QStringLiteral("write failed: "))
                    + errnoText(errno);
            break;
        }
        // A return of 0 before size bytes means the source ended early.
        if (n == 0) {
            error = QStringLiteral("%1 shrank while packing").arg(QString::fromUtf8(record->name));
            break;
        }
        if (m_advance && !m_advance(n)) {
            m_stopped = true;
            error = QStringLiteral("stopped");
            break;
        }
    }
    // On any error the CRC thread is told to stop, and it is joined on every path, since it reads
    // fd and locals of this frame.
    if (!error.isEmpty())
        cancel.store(true, std::memory_order_relaxed);
    crcThread.join();
    if (!error.isEmpty())
        return fail(error);
    if (crcError != 0)
        return fail(QStringLiteral("cannot read %1: %2")
                        .arg(QString::fromUtf8(record->name), errnoText(crcError)));
    // m_offset moves past the copied data here because append was not used; the buffer is still
    // empty.
    m_offset = qint64(out);
    record->crc = crc;
    return true;
}

// Writes one central header per record in the order added, then the end records, flushes, closes
// and renames. A record's Zip64 extra is 16 bytes for the sizes, 8 for the offset, 24 for both.
bool ZipWriter::commit()
{
    if (m_fd < 0)
        return fail(QStringLiteral("archive not open"));
    const quint64 centralOffset = quint64(m_offset);
    for (const Record &record : qAsConst(m_records)) {
        // The offset goes to Zip64 when the local header starts at 4 GB or later.
        const bool zip64Offset = record.offset >= kMax32;
        Fields extra;
        if (record.zip64Sizes || zip64Offset) {
            extra.u16(kZip64ExtraId);
            extra.u16((record.zip64Sizes ? 16 : 0) + (zip64Offset ? 8 : 0));
            if (record.zip64Sizes) {
                extra.u64(record.size);
                extra.u64(record.compressedSize);
            }
            if (zip64Offset)
                extra.u64(record.offset);
        }
        Fields header;
        header.u32(kCentralHeaderSignature);
        header.u16(kMadeByUnix);
        header.u16(record.zip64Sizes || zip64Offset ? 45 : 20);
        header.u16(kUtf8Names);
        header.u16(record.method);
        header.u16(record.dosTime);
        header.u16(record.dosDate);
        header.u32(record.crc);
        header.u32(record.zip64Sizes ? kMax32 : quint32(record.compressedSize));
        header.u32(record.zip64Sizes ? kMax32 : quint32(record.size));
        header.u16(quint32(record.name.size()));
        header.u16(quint32(extra.bytes.size()));
        header.u16(0); // comment
        header.u16(0); // disk
        header.u16(0); // internal attributes
        header.u32(record.externalAttributes);
        header.u32(zip64Offset ? kMax32 : quint32(record.offset));
        header.bytes.append(record.name);
        header.bytes.append(extra.bytes);
        if (!append(header.bytes.constData(), header.bytes.size()))
            return false;
    }
    const quint64 centralSize = quint64(m_offset) - centralOffset;
    const quint64 count = quint64(m_records.size());
    Fields end;
    // The Zip64 end record and its locator come only when the count, the directory's size or its
    // start do not fit; the classic end record follows in every case with those values capped, so
    // 70000 entries write 65535.
    if (count >= 0xffff || centralOffset >= kMax32 || centralSize >= kMax32) {
        const quint64 zip64EndOffset = quint64(m_offset);
        end.u32(kZip64EndSignature);
        end.u64(44); // the size of the rest of this record
        end.u16(kMadeByUnix);
        end.u16(45);
        end.u32(0); // this disk
        end.u32(0); // the disk the central directory starts on
        end.u64(count);
        end.u64(count);
        end.u64(centralSize);
        end.u64(centralOffset);
        end.u32(kZip64LocatorSignature);
        end.u32(0);
        // The locator points to the Zip64 end record, whose offset was taken before it was
        // appended.
        end.u64(zip64EndOffset);
        end.u32(1); // disks in all
    }
    end.u32(kEndSignature);
    end.u16(0);
    end.u16(0);
    end.u16(quint32(qMin<quint64>(count, 0xffff)));
    end.u16(quint32(qMin<quint64>(count, 0xffff)));
    end.u32(quint32(qMin<quint64>(centralSize, kMax32)));
    end.u32(quint32(qMin<quint64>(centralOffset, kMax32)));
    end.u16(0); // comment
    if (!append(end.bytes.constData(), end.bytes.size()) || !flush())
        return false;

    // Closing our own descriptor reports late write errors; the unlink is done here because m_fd
    // is already -1 and discard would not do it.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(m_temporary.constData());
        return fail(QStringLiteral("write failed: ") + errnoText(error));
    }
    // rename replaces the target in one step, so readers find either the old archive or the
    // complete new one.
    if (::rename(m_temporary.constData(), m_path.constData()) != 0) {
        const int error = errno;
        ::unlink(m_temporary.constData());
        return fail(QStringLiteral("cannot rename into place: ") + errnoText(error));
    }
    // The temporary's lock is released only once the archive has its final name.
    m_held.release();
    return true;
}

/*
 * Copies one regular file into a newly created file in chunks of up to 16 MiB, using
 * copy_file_range while the file systems accept it and read/write through a 1 MiB buffer
 * otherwise. copyFile checks for cancellation before each chunk and reports progress after it. It
 * then checks the byte count against the size taken at open, flushes and closes. Every failure
 * after the destination is created unlinks it.
 */
#include "filecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

constexpr qint64 kChunkBytes = 16 * 1024 * 1024;

// Owns a POSIX descriptor and closes it on scope exit; release hands it back so the caller can
// close it and check the result.
class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

QString errnoText(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A null pointer means the copy cannot be cancelled.
bool cancelled(const std::atomic_bool *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Returns the bytes written, 0 at end of file, -1 on error; `inKernel` turns false for good once
// the file systems refuse copy_file_range.
qint64 copyChunk(int in, int out, qint64 want, bool *inKernel, QByteArray *buffer)
{
    if (*inKernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(want), 0);
        if (n >= 0)
            return n;
        // Only these errors mean the kernel path is unavailable for this pair of files; any other
        // errno ends the copy as a failure.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return -1;
        *inKernel = false;
    }
    // Allocated on the first fallback chunk and reused for the rest of the copy.
    if (buffer->isEmpty())
        buffer->resize(1024 * 1024);
    ssize_t got;
    do {
        // Asks for at most the buffer's 1 MiB even when want is 16 MiB, and retries a read
        // interrupted by a signal.
        got = ::read(in, buffer->data(), size_t(qMin<qint64>(want, buffer->size())));
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return got;
    const char *p = buffer->constData();
    ssize_t left = got;
    // write may take fewer bytes than asked, so the loop continues until the whole chunk is out.
    while (left > 0) {
        const ssize_t w = ::write(out, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        p += w;
        left -= w;
    }
    return got;
}

} // namespace

namespace FileCopy {

bool copyFile(const QString &source,
              const QString &destination,
              const std::atomic_bool *cancel,
              const Progress &progress,
              QString *errorMessage)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(destination);
    Fd in(::open(src.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        *errorMessage = errnoText("cannot open", source);
        return false;
    }
    struct stat st;
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *errorMessage = QStringLiteral("not a regular file: %1").arg(source);
        return false;
    }
    const qint64 total = st.st_size;
    // O_EXCL makes the open fail when destination already exists, so an existing file is never
    // truncated or overwritten.
    Fd out(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        *errorMessage = errnoText("cannot create", destination);
        return false;
    }
    // release keeps Fd's destructor from closing the descriptor a second time after this explicit
    // close.
    auto fail = [&](const QString &why) {
        *errorMessage = why;
        ::close(out.release());
        ::unlink(dst.constData());
        return false;
    };
    // Sequential reading lets the kernel read ahead far enough to keep the disk busy.
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    bool inKernel = true;
    QByteArray buffer;
    qint64 done = 0;
    if (progress)
        progress(0, total);
    for (;;) {
        if (cancelled(cancel))
            return fail(QStringLiteral("cancelled: %1").arg(source));
        const qint64 n = copyChunk(in.get(), out.get(), kChunkBytes, &inKernel, &buffer);
        if (n < 0)
            return fail(errnoText("cannot copy to", destination));
        if (n == 0 && inKernel && done < total) {
            // Some file systems answer "nothing copied" instead of refusing; read them instead.
            inKernel = false;
            continue;
        }
        if (n == 0)
            break;
        done += n;
        if (progress)
            progress(done, qMax(total, done));
    }
    // A source that grew or shrank during the copy fails here rather than leaving a copy of a
    // different length.
    if (done != total)
        return fail(QStringLiteral("source changed while copying: %1").arg(source));
    // The caller renames the copy into place next; without this a power cut could leave an
    // empty or short file under the final name.
    if (::fdatasync(out.get()) != 0)
        return fail(errnoText("cannot flush", destination));
    // close can report a delayed write error, so its result counts and a failure removes the file
    // as well.
    if (::close(out.release()) != 0) {
        ::unlink(dst.constData());
        *errorMessage = errnoText("cannot close", destination);
        return false;
    }
    return true;
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

} // namespace FileCopy

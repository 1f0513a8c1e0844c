#pragma once

#include "staletemporaries.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// Writes a new zip archive front to back into a temporary file beside `archive`, renamed over it
// by commit(); until then, and whenever a call fails, nothing is at `archive` that was not there
// before. Entries, sizes and offsets past 4 GB get Zip64 records. The temporary,
// "<archive>.XXXXXX.packing", is held locked while it is written (see staletemporaries.h): open()
// removes those that a killed or crashed pack left in the folder.
//
// A large stored entry (a lesson's media) is copied by the kernel, file to file, while another
// thread computes its CRC-32 from the page cache: reading it through our own buffers halves the
// speed of packing a lesson. Its data starts on a 64 KB boundary (the local header is padded),
// which the kernel copies markedly faster than data at any other offset.
class ZipWriter
{
public:
    // Called from the writing thread after each piece of an entry's data (at most a few MB) with
    // the piece's size in source bytes; returning false stops writing.
    using Advance = std::function<bool(qint64 bytes)>;

    explicit ZipWriter(const QString &archive, Advance advance = {});
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    bool open();
    // `name` without the trailing slash; `mtime` in seconds since the epoch.
    bool addDirectory(const QString &name, qint64 mtime);
    // Adds the file at `path` as `name`, stored as it is or deflated.
    bool addFile(const QString &path, const QString &name, bool store);
    // Writes the central directory and renames the archive into place.
    bool commit();

    bool wasStopped() const { return m_stopped; }
    // What a temporary archive's name ends with.
    static QString temporarySuffix();
    QString errorString() const { return m_error; }

private:
    struct Record
    {
        QByteArray name;
        quint64 offset = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint32 crc = 0;
        quint32 externalAttributes = 0;
        quint16 method = 0;
        quint16 dosTime = 0;
        quint16 dosDate = 0;
        bool zip64Sizes = false;
    };

    bool writeLocalHeader(Record *record, qint64 mtime, qint64 padTo);
    bool finishEntry(const Record &record);
    bool streamFile(int fd, Record *record);
    bool copyFile(int fd, Record *record);
    bool append(const void *data, qint64 size);
    bool flush();
    bool writeAt(qint64 offset, const void *data, qint64 size);
    bool failErrno(const QString &what);
    bool fail(const QString &message);
    void discard();

    QByteArray m_path;
    QByteArray m_temporary;
    StaleTemporaries::Held m_held;
    Advance m_advance;
    int m_fd = -1;
    // Bytes not yet written, which belong at m_offset - m_used.
    QByteArray m_buffer;
    qint64 m_used = 0;
    qint64 m_offset = 0;
    QVector<Record> m_records;
    bool m_stopped = false;
    QString m_error;
};

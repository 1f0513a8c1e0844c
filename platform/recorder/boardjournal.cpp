/*
 * Stores a recording's board history as an append-only file: an 8-byte header of magic and
 * version, then records made of a little-endian 32-bit body length, the body (a type byte and its
 * payload) and a CRC-32 of the body. BoardJournalWriter builds each record and flushes it before
 * returning. BoardJournal::read walks the records up to the first incomplete or damaged one and
 * reports the size of the valid prefix, which repair truncates to. Resource records are located by
 * file offset, so their bytes can be fetched or streamed in chunks later instead of being held in
 * memory.
 */
#include "boardjournal.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <array>

namespace {

const char kMagic[4] = {'V', 'B', 'R', 'D'};
const quint32 kVersion = 1;
const int kHeaderSize = 8;
// Guards against reading a garbage length as a huge allocation.
const quint32 kMaxRecordSize = 512u * 1024u * 1024u;

enum RecordType : quint8 { ItemRecord = 1, ResourceRecord = 2 };

// Chunks in which large records are checked and copied: enough to read at disk speed, small
// enough that a lesson of many slides never needs their bytes in memory at once.
const qint64 kChunk = 1 << 20;
// The head of a resource record (type, time, id, file name): everything before its bytes.
const qint64 kMaxResourceHead = 1 + 8 + 2 + 0xFFFF + 2 + 0xFFFF;

// Table-driven CRC-32 whose table is built once on first use. The inversions at entry and exit
// make it chainable: crc32Update(crc32(a), b) equals the checksum of a followed by b, which is how
// bodies are checked chunk by chunk.
quint32 crc32Update(quint32 crc, const char *data, qint64 size)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc ^= 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

quint32 crc32(const char *data, qint64 size)
{
    return crc32Update(0, data, size);
}

void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putI64(QByteArray &out, qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Bounded reader over a byte range: take fails rather than passing the end, and number reads a
// little-endian value of T's size.
struct Cursor
{
    const char *p;
    qint64 left;

    bool take(qint64 n, const char **out)
    {
        if (n < 0 || n > left)
            return false;
        *out = p;
        p += n;
        left -= n;
        return true;
    }
    template<typename T>
    bool number(T *out)
    {
        const char *b = nullptr;
        if (!take(sizeof(T), &b))
            return false;
        *out = qFromLittleEndian<T>(b);
        return true;
    }
};

// Loops because QFile::read may return fewer bytes than asked; end of file or an error gives
// false.
bool readExactly(QFile &file, char *data, qint64 size)
{
    while (size > 0) {
        const qint64 got = file.read(data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

// Reads `size` bytes of a record's body from the file, adding them to the checksum, keeping the
// first `keep` of them in `kept` and dropping the rest once checked.
bool readChecked(QFile &file, qint64 size, qint64 keep, QByteArray *kept, quint32 *crc)
{
    // For a 3 MiB resource record read with keep at the resource head limit of 131,083 bytes,
    // those first bytes are kept and the rest are checked in chunks of at most 1 MiB.
    kept->resize(int(qMin(size, keep)));
    if (!readExactly(file, kept->data(), kept->size()))
        return false;
    *crc = crc32Update(*crc, kept->constData(), kept->size());
    QByteArray chunk;
    for (qint64 left = size - kept->size(); left > 0;) {
        chunk.resize(int(qMin(left, kChunk)));
        if (!readExactly(file, chunk.data(), chunk.size()))
            return false;
        *crc = crc32Update(*crc, chunk.constData(), chunk.size());
        left -= chunk.size();
    }
    return true;
}

// Body after the type byte: time (8 bytes), page (4), whole-board flag (1), then the item bytes to
// the end of the body.
bool parseItem(const QByteArray &body, BoardJournalItem *item)
{
    Cursor c{body.constData() + 1, body.size() - 1};
    qint32 page = 0;
    quint8 whole = 0;
    const char *b = nullptr;
    if (!c.number(&item->timeMs) || !c.number(&page) || !c.number(&whole))
        return false;
    const qint64 size = c.left;
    c.take(size, &b);
    item->pageId = page;
    item->wholeBoard = whole != 0;
    item->bytes = QByteArray(b, int(size));
    return true;
}

// `head` holds the start of the body (all of it when the bytes were asked for); `length` is the
// whole body's.
bool parseResource(const QByteArray &head,
                   qint64 length,
                   qint64 bodyOffset,
                   bool withBytes,
                   BoardJournalResource *res)
{
    // After the type byte come the time, then an id and a file name, each with a 16-bit length
    // prefix; the resource bytes run to the end of the body.
    Cursor c{head.constData() + 1, head.size() - 1};
    quint16 idLength = 0, nameLength = 0;
    const char *id = nullptr, *name = nullptr;
    if (!c.number(&res->timeMs) || !c.number(&idLength) || !c.take(idLength, &id)
        || !c.number(&nameLength) || !c.take(nameLength, &name))
        return false;
    res->id = QString::fromUtf8(id, idLength);
    res->fileName = QString::fromUtf8(name, nameLength);
    // headSize counts the type byte too, so offset is the file position of the resource bytes.
    // With id "ab" and name "x.png" it is 1+8+2+2+2+5 = 20, so a body at offset 12 puts the bytes
    // at 32, and their size is length - 20.
    const qint64 headSize = c.p - head.constData();
    res->offset = bodyOffset + headSize;
    res->size = length - headSize;
    if (withBytes)
        res->bytes = QByteArray(c.p, int(res->size));
    return true;
}

} // namespace

// Reads record by record and stops at the first one that is incomplete or damaged. Resource
// bytes (slides, pictures) are checked in passing but not kept unless asked for, so opening a
// lesson of many slides costs memory for its items only.
bool BoardJournal::read(const QString &path, BoardJournalContents *contents, bool withResourceBytes)
{
    // False means only that the file could not be opened or lacks the header; damaged records
    // still give true with the valid prefix.
    contents->items.clear();
    contents->resources.clear();
    contents->validSize = 0;
    contents->hasHeader = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char header[kHeaderSize];
    if (!readExactly(file, header, kHeaderSize) || memcmp(header, kMagic, 4) != 0
        || qFromLittleEndian<quint32>(header + 4) != kVersion)
        return false;
    contents->hasHeader = true;
    const qint64 total = file.size();
    qint64 pos = kHeaderSize;
    contents->validSize = pos;
    QByteArray body;
    while (total - pos >= 4) {
        char lengthBytes[4];
        if (!readExactly(file, lengthBytes, 4))
            break;
        const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
        // A zero length, one over the limit, or one whose body and 4-byte CRC would run past the
        // end of the file marks a torn or garbage record. With pos 8 and a 30-byte file, a 14-byte
        // body fits exactly, since 30 - 8 - 4 = 18 = 14 + 4.
        if (length < 1 || length > kMaxRecordSize || total - pos - 4 < qint64(length) + 4)
            break;
        const qint64 bodyOffset = pos + 4;
        char type = 0;
        // peek leaves the type byte in place so readChecked includes it in the checksum.
        if (!file.peek(&type, 1))
            break;
        // Items are needed whole; of other records only the head is.
        const bool whole = quint8(type) == ItemRecord || withResourceBytes;
        quint32 crc = 0;
        char stored[4];
        if (!readChecked(file, length, whole ? qint64(length) : kMaxResourceHead, &body, &crc)
            || !readExactly(file, stored, 4) || qFromLittleEndian<quint32>(stored) != crc)
            break;
        if (quint8(type) == ItemRecord) {
            BoardJournalItem item;
            if (!parseItem(body, &item))
                break;
            contents->items.append(item);
        } else if (quint8(type) == ResourceRecord) {
            BoardJournalResource res;
            if (!parseResource(body, length, bodyOffset, withResourceBytes, &res))
                break;
            contents->resources.append(res);
        }
        // Unknown record types are skipped: a newer writer may add kinds this reader ignores.
        pos += 4 + qint64(length) + 4;
        // validSize moves only past records that checked out, so it always ends on a record
        // boundary.
        contents->validSize = pos;
    }
    return true;
}

// Returns the bytes read kept, when there are any; otherwise reads them from the journal at the
// recorded offset. A failed seek or a short read gives an empty array.
QByteArray BoardJournal::readResource(const QString &path, const BoardJournalResource &resource)
{
    if (!resource.bytes.isEmpty() || resource.size == 0)
        return resource.bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(resource.offset))
        return QByteArray();
    const QByteArray bytes = file.read(resource.size);
    return bytes.size() == resource.size ? bytes : QByteArray();
}

// Streams a resource to sink in chunks of at most 1 MiB, with false as soon as a read fails or
// sink returns false.
bool BoardJournal::copyResource(const QString &path,
                                const BoardJournalResource &resource,
                                const std::function<bool(const char *, qint64)> &sink)
{
    if (!resource.bytes.isEmpty() || resource.size == 0)
        return sink(resource.bytes.constData(), resource.bytes.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(resource.offset))
        return false;
    QByteArray chunk;
    for (qint64 left = resource.size; left > 0;) {
        chunk.resize(int(qMin(left, kChunk)));
        if (!readExactly(file, chunk.data(), chunk.size())
            || !sink(chunk.constData(), chunk.size()))
            return false;
        left -= chunk.size();
    }
    return true;
}

// Cutting the file to its valid prefix makes later appends follow the last good record instead of
// a torn one that would hide them. When the file cannot be read or lacks the header, it returns
// false and leaves the file untouched.
bool BoardJournal::repair(const QString &path, qint64 *validSize)
{
    BoardJournalContents contents;
    if (!read(path, &contents, false))
        return false;
    if (validSize)
        *validSize = contents.validSize;
    QFile file(path);
    if (file.size() == contents.validSize)
        return true;
    return file.resize(contents.validSize);
}

BoardJournalWriter::~BoardJournalWriter()
{
    close();
}

// Truncates any existing file and writes the header that read checks; the append calls add records
// after it.
bool BoardJournalWriter::create(const QString &path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray header(kMagic, 4);
    putU32(header, kVersion);
    return m_file.write(header) == header.size() && m_file.flush();
}

// The payload holds the time, the page as 32 bits, a flag byte and the item bytes; the 13 reserved
// bytes are the fixed fields.
bool BoardJournalWriter::appendItem(qint64 timeMs,
                                    long pageId,
                                    bool wholeBoard,
                                    const QByteArray &bytes)
{
    QByteArray payload;
    payload.reserve(13 + bytes.size());
    putI64(payload, timeMs);
    putU32(payload, quint32(qint32(pageId)));
    payload.append(char(wholeBoard ? 1 : 0));
    payload.append(bytes);
    return writeRecord(ItemRecord, payload);
}

bool BoardJournalWriter::appendResource(qint64 timeMs,
                                        const QString &id,
                                        const QString &fileName,
                                        const QByteArray &bytes)
{
    // The id and file name are cut to 65535 UTF-8 bytes to fit their 16-bit length prefixes.
    const QByteArray idBytes = id.toUtf8().left(0xFFFF);
    const QByteArray nameBytes = fileName.toUtf8().left(0xFFFF);
    QByteArray payload;
    payload.reserve(12 + idBytes.size() + nameBytes.size() + bytes.size());
    putI64(payload, timeMs);
    putU16(payload, quint16(idBytes.size()));
    payload.append(idBytes);
    putU16(payload, quint16(nameBytes.size()));
    payload.append(nameBytes);
    payload.append(bytes);
    return writeRecord(ResourceRecord, payload);
}

// Copies a resource record from another journal without loading its bytes. The head is rebuilt
// here, and the bytes pass through a callback that updates the CRC and the SHA-1 and writes them
// in the same pass. A copy whose size differs from the recorded size fails. On success sha1
// receives the digest of the resource bytes.
bool BoardJournalWriter::appendResourceFrom(const QString &journalPath,
                                            const BoardJournalResource &resource,
                                            QByteArray *sha1)
{
    if (!m_file.isOpen())
        return false;
    const QByteArray idBytes = resource.id.toUtf8().left(0xFFFF);
    const QByteArray nameBytes = resource.fileName.toUtf8().left(0xFFFF);
    QByteArray head;
    head.append(char(ResourceRecord));
    putI64(head, resource.timeMs);
    putU16(head, quint16(idBytes.size()));
    head.append(idBytes);
    putU16(head, quint16(nameBytes.size()));
    head.append(nameBytes);
    // The length covers the head, type byte included, and the bytes; a record over the reader's
    // limit would be rejected when read, so it is refused here.
    const qint64 length = head.size() + resource.size;
    if (length > qint64(kMaxRecordSize))
        return false;
    const qint64 start = m_file.pos();
    QByteArray lengthBytes;
    putU32(lengthBytes, quint32(length));
    quint32 crc = crc32(head.constData(), head.size());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qint64 copied = 0;
    bool ok = m_file.write(lengthBytes) == 4 && m_file.write(head) == head.size()
              && BoardJournal::copyResource(journalPath,
                                            resource,
                                            [&](const char *data, qint64 size) {
                                                crc = crc32Update(crc, data, size);
                                                hash.addData(data, int(size));
                                                copied += size;
                                                return m_file.write(data, size) == size;
                                            })
              && copied == resource.size;
    if (ok) {
        QByteArray tail;
        putU32(tail, crc);
        ok = m_file.write(tail) == 4 && m_file.flush();
    }
    if (!ok) {
        // A half-written record would hide every record after it: take it back.
        m_file.flush();
        // Cutting the file back to where the record began and seeking there puts the next append
        // at the right place.
        m_file.resize(start);
        m_file.seek(start);
        return false;
    }
    if (sha1)
        *sha1 = hash.result();
    return true;
}

// Assembles length, body and CRC in memory and writes them with a single call.
bool BoardJournalWriter::writeRecord(quint8 type, const QByteArray &payload)
{
    if (!m_file.isOpen())
        return false;
    QByteArray body;
    body.reserve(payload.size() + 1);
    body.append(char(type));
    body.append(payload);
    QByteArray record;
    record.reserve(body.size() + 8);
    putU32(record, quint32(body.size()));
    record.append(body);
    putU32(record, crc32(body.constData(), body.size()));
    // Flushed at once: the record reaches the operating system before the call returns, so a
    // killed process keeps it.
    return m_file.write(record) == record.size() && m_file.flush();
}

void BoardJournalWriter::close()
{
    if (m_file.isOpen())
        m_file.close();
}

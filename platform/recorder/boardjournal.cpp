#include "boardjournal.h"

#include <QtEndian>

#include <array>

namespace {

const char kMagic[4] = {'V', 'B', 'R', 'D'};
const quint32 kVersion = 1;
const int kHeaderSize = 8;
// Guards against reading a garbage length as a huge allocation.
const quint32 kMaxRecordSize = 512u * 1024u * 1024u;

enum RecordType : quint8 { ItemRecord = 1, ResourceRecord = 2 };

quint32 crc32(const char *data, qint64 size)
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
    quint32 crc = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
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

// Parses the journal in `data`; stops at the first record that is incomplete or damaged.
void parse(const QByteArray &data, BoardJournalContents *contents, bool withResourceBytes)
{
    contents->items.clear();
    contents->resources.clear();
    contents->validSize = 0;
    contents->hasHeader = data.size() >= kHeaderSize && memcmp(data.constData(), kMagic, 4) == 0
                          && qFromLittleEndian<quint32>(data.constData() + 4) == kVersion;
    if (!contents->hasHeader)
        return;
    qint64 pos = kHeaderSize;
    contents->validSize = pos;
    const qint64 total = data.size();
    while (total - pos >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + pos);
        if (length < 1 || length > kMaxRecordSize || total - pos - 4 < qint64(length) + 4)
            break;
        const char *body = data.constData() + pos + 4;
        const quint32 stored = qFromLittleEndian<quint32>(body + length);
        if (stored != crc32(body, length))
            break;
        const qint64 bodyOffset = pos + 4;
        Cursor c{body + 1, qint64(length) - 1};
        const quint8 type = quint8(body[0]);
        if (type == ItemRecord) {
            BoardJournalItem item;
            qint32 page = 0;
            quint8 whole = 0;
            const char *b = nullptr;
            if (!c.number(&item.timeMs) || !c.number(&page) || !c.number(&whole)
                || !c.take(c.left, &b))
                break;
            item.pageId = page;
            item.wholeBoard = whole != 0;
            item.bytes = QByteArray(b, int(body + length - b));
            contents->items.append(item);
        } else if (type == ResourceRecord) {
            BoardJournalResource res;
            quint16 idLength = 0, nameLength = 0;
            const char *id = nullptr, *name = nullptr, *bytes = nullptr;
            if (!c.number(&res.timeMs) || !c.number(&idLength) || !c.take(idLength, &id)
                || !c.number(&nameLength) || !c.take(nameLength, &name))
                break;
            res.id = QString::fromUtf8(id, idLength);
            res.fileName = QString::fromUtf8(name, nameLength);
            res.size = c.left;
            c.take(c.left, &bytes);
            res.offset = bodyOffset + (bytes - body);
            if (withResourceBytes)
                res.bytes = QByteArray(bytes, int(res.size));
            contents->resources.append(res);
        }
        // Unknown record types are skipped: a newer writer may add kinds this reader ignores.
        pos += 4 + qint64(length) + 4;
        contents->validSize = pos;
    }
}

} // namespace

bool BoardJournal::read(const QString &path, BoardJournalContents *contents, bool withResourceBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    parse(data, contents, withResourceBytes);
    return contents->hasHeader;
}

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

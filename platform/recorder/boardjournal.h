#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include <functional>

// The ".board" time line beside a lesson's media: an append-only journal of board items and
// embedded resources. Every record is flushed as it is written and carries its length and a
// checksum, so a recording that dies mid-way leaves a journal whose complete records read back
// and whose torn tail is simply ignored.
struct BoardJournalItem
{
    qint64 timeMs = 0;
    long pageId = -1;
    bool wholeBoard = false; // a background for every page rather than one page's data
    QByteArray bytes;
};

struct BoardJournalResource
{
    qint64 timeMs = 0;
    QString id;
    QString fileName;  // name of the file it was embedded from (for its suffix)
    qint64 offset = 0; // of the bytes inside the journal
    qint64 size = 0;
    QByteArray bytes; // filled only when asked for
};

struct BoardJournalContents
{
    QVector<BoardJournalItem> items; // in the order they were put, which is time order
    QVector<BoardJournalResource> resources;
    qint64 validSize = 0; // bytes up to the end of the last complete record
    bool hasHeader = false;
};

class BoardJournal
{
public:
    // False when the file cannot be opened or is not a time line at all.
    static bool read(const QString &path, BoardJournalContents *contents, bool withResourceBytes);
    static QByteArray readResource(const QString &path, const BoardJournalResource &resource);
    // Hands a resource's bytes to `sink` in pieces of at most a megabyte, read from the journal
    // unless they were read already; false when they cannot all be read or sink refuses them.
    static bool copyResource(const QString &path,
                             const BoardJournalResource &resource,
                             const std::function<bool(const char *, qint64)> &sink);
    // Cuts a torn tail so that new records can be appended after the last complete one.
    static bool repair(const QString &path, qint64 *validSize = nullptr);
};

class BoardJournalWriter
{
public:
    BoardJournalWriter() = default;
    ~BoardJournalWriter();

    bool create(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    bool appendItem(qint64 timeMs, long pageId, bool wholeBoard, const QByteArray &bytes);
    bool appendResource(qint64 timeMs,
                        const QString &id,
                        const QString &fileName,
                        const QByteArray &bytes);
    // Copies a resource of another journal without holding its bytes in memory (a continued
    // lesson may carry hundreds of slides); `sha1` gets their digest.
    bool appendResourceFrom(const QString &journalPath,
                            const BoardJournalResource &resource,
                            QByteArray *sha1 = nullptr);
    void close();
    QString errorString() const { return m_file.errorString(); }

private:
    Q_DISABLE_COPY(BoardJournalWriter)

    bool writeRecord(quint8 type, const QByteArray &payload);

    QFile m_file;
};

#pragma once

#include <QByteArray>
#include <QtGlobal>

// One item of a lesson's board time line: the bytes the board produced, the page they belong to
// and the recording time (ms) at which they were put. Handles are owned by the recorder or the
// player that made them.
class QBoardDataHandle
{
public:
    // Whole-board items (backgrounds) belong to no page.
    static constexpr long NoPage = -1;

    QBoardDataHandle(qint64 timeStampMs, long pageId, const QByteArray &bytes);
    virtual ~QBoardDataHandle();

    virtual long pageId() const;
    virtual int size() const;
    virtual const char *data() const;
    virtual qint64 timeStamp() const;
    // The value a driver reports for the last item it applied: the item's page id (-1 for a
    // whole-board item).
    virtual int value() const;

    QByteArray bytes() const { return m_bytes; }

private:
    Q_DISABLE_COPY(QBoardDataHandle)

    qint64 m_timeStampMs;
    long m_pageId;
    QByteArray m_bytes;
};

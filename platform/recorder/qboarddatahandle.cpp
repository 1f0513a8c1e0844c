/*
 * Holds one board item's recording time, page id and bytes, and hands them back unchanged through
 * the accessors; value() gives the page id narrowed to int.
 */
#include "qboarddatahandle.h"

QBoardDataHandle::QBoardDataHandle(qint64 timeStampMs, long pageId, const QByteArray &bytes)
    : m_timeStampMs(timeStampMs)
    , m_pageId(pageId)
    , m_bytes(bytes)
{}

QBoardDataHandle::~QBoardDataHandle() = default;

long QBoardDataHandle::pageId() const
{
    return m_pageId;
}

int QBoardDataHandle::size() const
{
    return m_bytes.size();
}

const char *QBoardDataHandle::data() const
{
    return m_bytes.constData();
}

qint64 QBoardDataHandle::timeStamp() const
{
    return m_timeStampMs;
}

int QBoardDataHandle::value() const
{
    return int(m_pageId);
}

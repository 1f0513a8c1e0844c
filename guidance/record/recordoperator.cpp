#include "recordoperator.h"

#include "guidancecontext.h"

#include <qvantorrecorder.h>

namespace {

// Numbers the working media files of the process: a fresh recording is run 0, each
// continuation takes the next number.
int recordFileCounter = 0;

} // namespace

RecordOperator::RecordOperator(QObject *parent)
    : QObject(parent)
    , m_recorder(new QVantorRecorder)
{}

RecordOperator::~RecordOperator()
{
    delete m_recorder;
}

void RecordOperator::create()
{
    recordFileCounter = 0;
    const int run = recordFileCounter++;
    m_filePath =
        GuidanceContext::instance().tempDir + QString::number(run) + QStringLiteral(".mp4");
    m_recorder->create(m_filePath, false);
}

void RecordOperator::start()
{
    m_recorder->start();
}

void RecordOperator::restart(QString source, int ms)
{
    m_filePath = GuidanceContext::instance().tempDir + QString::number(recordFileCounter)
                 + QStringLiteral(".mp4");
    ++recordFileCounter;
    m_recorder->createFromSource(m_filePath, source, static_cast<unsigned long>(qMax(ms, 0)));
    m_recorder->start();
}

void RecordOperator::pause()
{
    m_recorder->pause();
}

void RecordOperator::stop()
{
    m_recorder->stop();
}

void RecordOperator::pushPageData(QString data, long id)
{
    m_recorder->putPageDataStream(data.toUtf8(), id);
}

void RecordOperator::pushBackgroundData(QString data)
{
    m_recorder->putBoardDataStream(data.toUtf8(), 0);
}

void RecordOperator::putResource(QString id, QString url)
{
    m_recorder->putResource(id, url);
}

QString RecordOperator::getPageData(int page)
{
    QString text;
    const QVector<QBoardDataHandle *> *items = m_recorder->getPageData(page);
    if (!items)
        return text;
    // Joined as bytes and decoded once, so a character split across two items still reads.
    QByteArray bytes;
    for (const QBoardDataHandle *item : *items)
        bytes.append(item->data(), item->size());
    text = QString::fromUtf8(bytes);
    return text;
}

int RecordOperator::duration() const
{
    return int(m_recorder->getDuration());
}

int RecordOperator::lastBoardPageId() const
{
    const QBoardTimeLine &line = m_recorder->getAllPageLineData();
    if (line.empty())
        return -1;
    return int(line.rbegin()->second->pageId());
}

int RecordOperator::lastPageId() const
{
    const QVantorRecorder::PageMap &pages = m_recorder->getPageDataMap();
    return pages.isEmpty() ? -1 : int(pages.lastKey());
}

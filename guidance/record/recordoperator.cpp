/*
 * Wraps the recorder that writes the working media file of a recording in the case's temporary
 * folder. create names a fresh file, and restart names the next one for a continuation. Both share
 * a counter local to the process. Board text goes into the recording as UTF-8 page items,
 * background items and resources. recordPage decides which parts of a BoardPage go in at a Start,
 * a Turn or a Resume. The page's pending slide, pictures and strokes are cleared once they are
 * pushed, so a later call does not push them again.
 */
#include "recordoperator.h"

#include "board/boarditem.h"
#include "board/pictureboardcontroler.h"
#include "casefiles.h"
#include "guidancecontext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <qvantorrecorder.h>

namespace {

// Numbers the working media files of the process: a fresh recording is run 0, each
// continuation takes the next number.
int recordFileCounter = 0;

// Compact JSON with no spaces or newlines, so each item stays a single token in the recording
// stream.
QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Strips one pair of surrounding double quotes. For example "\"a.jpg\"" becomes "a.jpg". A lone
// quote character is returned unchanged because the size check needs at least 2 characters.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The board item for a built-in background: an object whose only key is "bg", holding the file
// name backgroundFileName gives for `value`.
QString backgroundItem(int value)
{
    return compactJson(QJsonObject{{QStringLiteral("bg"), backgroundFileName(value)}});
}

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
    // The counter is reset here, so a fresh recording's file is run 0 and the counter is left at 1
    // for the first restart.
    recordFileCounter = 0;
    m_filePath = GuidanceContext::instance().tempDir + CaseFiles::runMedia(recordFileCounter++);
    m_recorder->create(m_filePath, false);
}

void RecordOperator::start()
{
    m_recorder->start();
}

void RecordOperator::restart(QString source, int ms)
{
    // Each continuation writes a new file numbered after the last one and is built from `source`.
    // A negative `ms` is clamped to 0 before the unsigned conversion.
    m_filePath = GuidanceContext::instance().tempDir + CaseFiles::runMedia(recordFileCounter++);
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
    // Returns "" when the recorder holds no items for the page.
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
    // The page id of the timeline's last entry. An empty timeline gives -1, the same sentinel
    // lastPageId uses.
    if (line.empty())
        return -1;
    return int(line.rbegin()->second->pageId());
}

int RecordOperator::lastPageId() const
{
    const QVantorRecorder::PageMap &pages = m_recorder->getPageDataMap();
    return pages.isEmpty() ? -1 : int(pages.lastKey());
}

void RecordOperator::close()
{
    stop();
    clearFilePath();
    m_keptBackground.clear();
}

void RecordOperator::keepBackground(int value)
{
    m_keptBackground = backgroundItem(value);
}

void RecordOperator::pushBackground(int value)
{
    pushBackgroundData(backgroundItem(value));
}

PageDrawing RecordOperator::recordPage(PageMoment moment, const BoardPagePtr &page)
{
    // A Start first puts the background kept while not recording, so it comes before any page
    // item.
    if (moment == PageMoment::Start && !m_keptBackground.isEmpty())
        pushBackgroundData(m_keptBackground);
    if (!page)
        return {};
    // A Resume puts no slide, because the continued lesson already holds it.
    if (moment != PageMoment::Resume && !page->backImage.isEmpty())
        pushSlide(*page);
    if (moment == PageMoment::Start) {
        if (!page->pictureData.isEmpty() && !page->pictureResources.isEmpty())
            pushPictures(*page);
        pushStrokesDrawnBefore(*page);
        // At a Start the page is already on the board, so nothing is returned for drawing.
        return {};
    }

    PageDrawing drawing;
    drawing.strokes = pushStrokesDrawnBefore(*page);
    // When no strokes were pending, the strokes the recording already holds for the page are read
    // back so the board can redraw them.
    if (drawing.strokes.isEmpty())
        drawing.strokes = getPageData(page->id);
    // An empty item marks the turn, so that playback redraws the page here.
    if (!drawing.strokes.isEmpty() && moment == PageMoment::Turn)
        pushPageData(QString(), page->id);
    if (page->pictureData.isEmpty())
        return drawing;
    if (!page->pictureResources.isEmpty()) {
        drawing.pictures = true;
        // Pending pictures are only put at a Turn. A Resume still reports them as drawn, but they
        // stay pending.
        if (moment == PageMoment::Turn)
            pushPictures(*page);
    } else {
        // Pictures already handed over show when the recording holds picture events for the page.
        drawing.pictures = drawing.strokes.contains(QLatin1String("\"m\":"));
    }
    return drawing;
}

void RecordOperator::pushSlide(BoardPage &page)
{
    // The resource id is made once per page, so later turns reuse the same id for the same slide.
    if (page.backImageResourceId.isEmpty())
        page.backImageResourceId = QUuid::createUuid().toString() + QStringLiteral(".JPG");
    pushPageData(compactJson(QJsonObject{{QStringLiteral("ppt"), page.backImageResourceId}}),
                 page.id);
    putResource(page.backImageResourceId, unquoted(page.backImage));
}

void RecordOperator::pushPictures(BoardPage &page)
{
    for (const auto &resource : qAsConst(page.pictureResources))
        putResource(resource.first, resource.second);
    const QStringList items =
        page.pictureData.split(PictureBoardControler::stateSeparator, Qt::SkipEmptyParts);
    for (const QString &item : items)
        pushPageData(item, page.id);
    // Clearing the resources marks the pictures as handed over. A later Turn then judges them by
    // the "m" events in the strokes.
    page.pictureResources.clear();
}

QString RecordOperator::pushStrokesDrawnBefore(BoardPage &page)
{
    if (page.boardData.isEmpty())
        return QString();
    const QString strokes = page.boardData.join(QString());
    pushPageData(strokes, page.id);
    // Cleared so the same strokes are not put twice when the page is turned to again.
    page.boardData.clear();
    return strokes;
}

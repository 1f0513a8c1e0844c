#include "boardreplay.h"

#include "boarditem.h"
#include "learncasebrowswer.h"

#include <QDebug>
#include <QJsonDocument>
#include <qboarddatahandle.h>
#include <qrecordplayer.h>

namespace {

// A stroke item holding several objects is a whole page: it replaces the strokes.
bool replacesStrokes(const QByteArray &text)
{
    return text.contains("}{");
}

// The item's bytes without a copy; they live as long as the item.
QByteArray itemBytes(const QBoardDataHandle *item)
{
    return QByteArray::fromRawData(item->data(), item->size());
}

} // namespace

BoardReplay::BoardReplay(LearnCaseBrowswer *page, QRecordPlayer *player)
    : m_page(page)
    , m_player(player)
{}

int BoardReplay::resetBoard()
{
    m_page->clear(QStringLiteral("all"));
    m_page->setBackImage(QString());
    return 0;
}

bool BoardReplay::showBackground(LearnCaseBrowswer *page, const QString &fileName)
{
    if (!isBuiltInBackground(fileName)) {
        qWarning().noquote() << "guidance: not a built-in background, ignored:"
                             << fileName.left(80);
        return false;
    }
    return page->setBackground(QStringLiteral("image/bg") + fileName,
                               backgroundCoversBoard(fileName) ? BackgroundStretch
                                                               : BackgroundRepeat);
}

int BoardReplay::applyItem(const QBoardDataHandle *item)
{
    if (!m_player || !item)
        return -1;
    const QByteArray bytes = itemBytes(item);
    QString name;
    switch (classifyBoardItem(bytes, nullptr, &name)) {
    case BoardItemStrokes:
        // Board text is UTF-8 (plain ASCII for strokes), so picture paths in any script survive.
        if (replacesStrokes(bytes))
            m_page->setBoardData(QString::fromUtf8(bytes));
        else
            m_page->appendBoardData(QString::fromUtf8(bytes));
        break;
    case BoardItemPicture:
        m_page->setPictureData(resolvedPictureEvent(bytes, name));
        break;
    case BoardItemSlide:
        m_page->setBackImage(m_player->getResourcePath(name));
        break;
    case BoardItemBackground:
        showBackground(m_page, name);
        break;
    default:
        break;
    }
    return 0;
}

QString BoardReplay::resolvedPictureEvent(const QByteArray &bytes, const QString &name) const
{
    if (name.isEmpty())
        return QString::fromUtf8(bytes);
    QJsonObject object;
    classifyBoardItem(bytes, &object, nullptr);
    object.insert(QStringLiteral("u"), m_player->getResourcePath(name));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int BoardReplay::applyItemsBefore(const QVector<const QBoardDataHandle *> &items, qint64 positionMs)
{
    if (!m_player)
        return -1;
    int value = 0;
    // Layers are independent: strokes, pictures, the slide and the background. Only the last
    // page replacement and the strokes after it, the last slide and the last background show;
    // picture events build on each other and are applied in order.
    QByteArray strokeBase;
    QByteArray strokesAfter;
    QString slide;
    bool haveSlide = false;
    QString background;
    bool haveBackground = false;
    QStringList pictureEvents;
    for (const QBoardDataHandle *item : items) {
        if (!item || item->timeStamp() >= positionMs)
            continue;
        value = item->value();
        const QByteArray bytes = itemBytes(item);
        QString name;
        switch (classifyBoardItem(bytes, nullptr, &name)) {
        case BoardItemStrokes:
            if (replacesStrokes(bytes)) {
                strokeBase = bytes;
                strokesAfter.clear();
            } else {
                strokesAfter += bytes;
            }
            break;
        case BoardItemPicture:
            pictureEvents << resolvedPictureEvent(bytes, name);
            break;
        case BoardItemSlide:
            slide = name;
            haveSlide = true;
            break;
        case BoardItemBackground:
            // An unknown name draws nothing in playback, so it must not hide the one before.
            if (isBuiltInBackground(name)) {
                background = name;
                haveBackground = true;
            }
            break;
        default:
            break;
        }
    }
    if (haveBackground)
        showBackground(m_page, background);
    if (haveSlide)
        m_page->setBackImage(m_player->getResourcePath(slide));
    if (!strokeBase.isEmpty())
        m_page->setBoardData(QString::fromUtf8(strokeBase));
    if (!strokesAfter.isEmpty())
        m_page->appendBoardData(QString::fromUtf8(strokesAfter));
    if (!pictureEvents.isEmpty())
        m_page->setPictureData(pictureEvents.join(PictureBoardControler::stateSeparator));
    return value;
}

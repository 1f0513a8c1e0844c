#include "boardreplay.h"

#include "boarditem.h"
#include "learncasebrowswer.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <qboarddatahandle.h>
#include <qrecordplayer.h>

#include <algorithm>
#include <cstring>

namespace {

// A stroke item holding several objects is a whole page, and so is one that starts with the
// page mark the page sends after an undo or a clear: it replaces the strokes.
bool replacesStrokes(const QByteArray &text)
{
    return text.contains("}{") || text.startsWith(R"({"x":[],"page":1})");
}

// Whether an item may be a picture event, a slide or a background rather than strokes: it holds
// one of their keys, or an escape that could spell one. Much quicker than classifying it.
bool mayNameMoreThanStrokes(const QBoardDataHandle *item)
{
    const char *p = item->data();
    const char *end = p + item->size();
    if (memchr(p, '\\', size_t(end - p)))
        return true;
    while ((p = static_cast<const char *>(memchr(p, '"', size_t(end - p))))) {
        ++p;
        const auto key = [&](const char *name, size_t size) {
            return size_t(end - p) >= size && memcmp(p, name, size) == 0;
        };
        if (key("m\"", 2) || key("ppt\"", 4) || key("bg\"", 3))
            return true;
    }
    return false;
}

// The item's bytes without a copy; they live as long as the item.
QByteArray itemBytes(const QBoardDataHandle *item)
{
    return QByteArray::fromRawData(item->data(), item->size());
}

// What a run of picture events leaves on the page, folded into the few events that rebuild it:
// one "added" event per picture still there, in the order the page made them (which is their
// order in the page), then "raised" events when their stacking differs from that order. Follows
// the page's own handling of each event type; an event of a form it does not model (an "m" that
// is not a plain 1 to 7, an id that is not a string) gives the run up, and the events are then
// sent as they are.
class PictureFold
{
public:
    bool add(const QJsonObject &event)
    {
        const int m = eventType(event.value(QLatin1String("m")));
        const QJsonValue id = event.value(QLatin1String("id"));
        if (m == 0 || (m != PictureBoardControler::PicturesCleared && !id.isString()))
            return false;
        const int index = indexOf(id.toString());
        switch (m) {
        case PictureBoardControler::PictureAdded: {
            if (index >= 0)
                m_pictures.removeAt(index);
            QJsonObject added = event;
            added.insert(QStringLiteral("m"), 1);
            m_pictures.append({id.toString(), added, m_made++});
            break;
        }
        case PictureBoardControler::PictureRemoved:
            if (index >= 0)
                m_pictures.removeAt(index);
            break;
        case PictureBoardControler::PictureMoved:
            copyValues(event, index, {"l", "t"});
            break;
        case PictureBoardControler::PictureRotated:
            copyValues(event, index, {"r"});
            break;
        case PictureBoardControler::PictureResized:
            copyValues(event, index, {"w", "h"});
            break;
        case PictureBoardControler::PictureRaised:
            if (index >= 0)
                m_pictures.append(m_pictures.takeAt(index));
            break;
        case PictureBoardControler::PicturesCleared:
            m_pictures.clear();
            break;
        }
        return true;
    }

    QStringList events() const
    {
        QVector<const Picture *> made;
        for (const Picture &picture : m_pictures)
            made.append(&picture);
        std::sort(made.begin(), made.end(), [](const Picture *a, const Picture *b) {
            return a->made < b->made;
        });
        QStringList events;
        bool restack = false;
        for (int i = 0; i < made.size(); ++i) {
            events << compact(made.at(i)->added);
            restack = restack || made.at(i) != &m_pictures.at(i);
        }
        for (int i = 0; restack && i < m_pictures.size(); ++i)
            events << compact(
                QJsonObject{{QStringLiteral("m"), 6}, {QStringLiteral("id"), m_pictures.at(i).id}});
        return events;
    }

private:
    struct Picture
    {
        QString id;
        QJsonObject added; // the "added" event with every later change in it
        int made;
    };

    static int eventType(const QJsonValue &m)
    {
        int type = 0;
        if (m.isDouble() && m.toDouble() == double(m.toInt()))
            type = m.toInt();
        else if (m.isString() && m.toString().size() == 1)
            type = m.toString().at(0).digitValue();
        return type >= 1 && type <= 7 ? type : 0;
    }

    static QString compact(const QJsonObject &object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    // The page takes a changed value as the picture's new one, an absent value as 0, just as
    // when it adds a picture; so the event's own values (or their absence) go into the "added"
    // event.
    void copyValues(const QJsonObject &event, int index, std::initializer_list<const char *> keys)
    {
        if (index < 0)
            return;
        QJsonObject &added = m_pictures[index].added;
        for (const char *key : keys) {
            const QString name = QLatin1String(key);
            if (event.contains(name))
                added.insert(name, event.value(name));
            else
                added.remove(name);
        }
    }

    int indexOf(const QString &id) const
    {
        for (int i = 0; i < m_pictures.size(); ++i) {
            if (m_pictures.at(i).id == id)
                return i;
        }
        return -1;
    }

    QVector<Picture> m_pictures; // in stacking order, the last on top
    int m_made = 0;
};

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

QString BoardReplay::resolvedPictureEvent(const QByteArray &bytes,
                                          const QString &name,
                                          QJsonObject *resolved) const
{
    if (name.isEmpty())
        return QString::fromUtf8(bytes);
    QJsonObject object;
    classifyBoardItem(bytes, &object, nullptr);
    object.insert(QStringLiteral("u"), m_player->getResourcePath(name));
    if (resolved)
        *resolved = object;
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int BoardReplay::applyItemsBefore(const QVector<const QBoardDataHandle *> &items, qint64 positionMs)
{
    if (!m_player)
        return -1;
    QVector<const QBoardDataHandle *> due;
    due.reserve(items.size());
    for (const QBoardDataHandle *item : items) {
        if (item && item->timeStamp() < positionMs)
            due.append(item);
    }
    if (due.isEmpty())
        return 0;

    // Layers are independent: strokes, pictures, the slide and the background. Only the last
    // page replacement and the strokes after it, the last slide and the last background show;
    // picture events build on each other and are applied in order.
    //
    // Going back from the end finds the last page replacement; before it only pictures, slides
    // and backgrounds count, and an item that names none of them is passed over unparsed. In a
    // long lesson that is nearly every item, which is what keeps a seek cheap.
    struct Classified
    {
        int kind = BoardItemNone;
        QString name;
    };
    QVector<Classified> tail; // of the items from the last page replacement on, last first
    int replacement = -1;
    for (int i = due.size() - 1; i >= 0; --i) {
        const QByteArray bytes = itemBytes(due.at(i));
        Classified c;
        c.kind = classifyBoardItem(bytes, nullptr, &c.name);
        tail.append(c);
        if (c.kind == BoardItemStrokes && replacesStrokes(bytes)) {
            replacement = i;
            break;
        }
    }
    const int firstClassified = due.size() - tail.size();

    QByteArray strokeBase;
    QByteArray strokesAfter;
    QString slide;
    bool haveSlide = false;
    QString background;
    bool haveBackground = false;
    QStringList pictureEvents;
    // Only events the page gets as the objects folded here can be folded: those with a resource
    // name, which are rewritten with the name resolved.
    PictureFold pictures;
    bool foldPictures = true;
    for (int i = 0; i < due.size(); ++i) {
        if (i < firstClassified && !mayNameMoreThanStrokes(due.at(i)))
            continue;
        const QByteArray bytes = itemBytes(due.at(i));
        Classified c;
        if (i >= firstClassified)
            c = tail.at(due.size() - 1 - i);
        else
            c.kind = classifyBoardItem(bytes, nullptr, &c.name);
        switch (c.kind) {
        case BoardItemStrokes:
            if (i == replacement)
                strokeBase = bytes;
            else if (i > replacement)
                strokesAfter += bytes;
            break;
        case BoardItemPicture: {
            QJsonObject resolved;
            pictureEvents << resolvedPictureEvent(bytes, c.name, &resolved);
            foldPictures = foldPictures && !c.name.isEmpty() && pictures.add(resolved);
            break;
        }
        case BoardItemSlide:
            slide = c.name;
            haveSlide = true;
            break;
        case BoardItemBackground:
            // An unknown name draws nothing in playback, so it must not hide the one before.
            if (isBuiltInBackground(c.name)) {
                background = c.name;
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
        m_page->replaceBoardData(QString::fromUtf8(strokeBase), QString::fromUtf8(strokesAfter));
    else if (!strokesAfter.isEmpty())
        m_page->appendBoardData(QString::fromUtf8(strokesAfter));
    // One page call per picture event: folded, a lesson that moved a picture about a hundred
    // times costs one.
    if (foldPictures)
        pictureEvents = pictures.events();
    if (!pictureEvents.isEmpty())
        m_page->setPictureData(pictureEvents.join(PictureBoardControler::stateSeparator));
    return due.last()->value();
}

/*
 * Mirrors the page's picture layer as an ordered list of PictureBoardItem. applyPictureEvent
 * parses one JSON event, finds the picture by its "id" and changes the list according to the
 * event's "m" type. It then hands the same text to the subclass through pictureEventApplied.
 * pictureState goes the other way: it writes every mirrored picture as an add event, bottom first,
 * so that replaying the parts rebuilds the same stack.
 */
#include "pictureboardcontroler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>

namespace {

// The page writes numbers; a stored state writes "m" as a string. Absent values read as 0.
int intValue(const QJsonObject &object, const QString &key)
{
    // Going through QVariant accepts both a JSON number and a numeric string, so "m":1 and "m":"1"
    // each read as 1; a missing key or non-numeric text gives 0.
    return object.value(key).toVariant().toInt();
}

} // namespace

PictureBoardItem PictureBoardItem::fromJson(const QJsonObject &object)
{
    PictureBoardItem item;
    item.id = object.value(QLatin1String("id")).toString();
    item.url = object.value(QLatin1String("u")).toString();
    // Each field is read whether or not the event carries it, so a move event yields w = h = r =
    // 0; the switch below copies only the fields that belong to each type.
    item.w = intValue(object, QStringLiteral("w"));
    item.h = intValue(object, QStringLiteral("h"));
    item.r = intValue(object, QStringLiteral("r"));
    item.l = intValue(object, QStringLiteral("l"));
    item.t = intValue(object, QStringLiteral("t"));
    return item;
}

int PictureBoardControler::indexOfPicture(const QString &id) const
{
    for (int i = 0; i < m_pictures.size(); ++i) {
        if (m_pictures.at(i).id == id)
            return i;
    }
    return -1;
}

bool PictureBoardControler::applyPictureEvent(const QString &eventText)
{
    // Invalid JSON or a top-level array gives a document that is not an object, and the event is
    // dropped before the mirror changes or anything is reported.
    const QJsonDocument document = QJsonDocument::fromJson(eventText.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject event = document.object();
    const int type = intValue(event, QStringLiteral("m"));
    // The index is found before the switch and is -1 for an unknown or missing id; every case
    // except add and clear then leaves the mirror unchanged.
    const int index = indexOfPicture(event.value(QLatin1String("id")).toString());
    const PictureBoardItem values = PictureBoardItem::fromJson(event);

    switch (type) {
    case PictureAdded:
        // The id is not looked up for an add, so adding an id twice keeps two entries, and later
        // events reach the first of them.
        m_pictures.append(values);
        break;
    case PictureRemoved:
        if (index >= 0)
            m_pictures.removeAt(index);
        break;
    case PictureMoved:
        if (index >= 0) {
            m_pictures[index].l = values.l;
            m_pictures[index].t = values.t;
        }
        break;
    case PictureRotated:
        if (index >= 0)
            m_pictures[index].r = values.r;
        break;
    case PictureResized:
        if (index >= 0) {
            m_pictures[index].w = values.w;
            m_pictures[index].h = values.h;
        }
        break;
    case PictureRaised:
        if (index >= 0)
            m_pictures.append(m_pictures.takeAt(index));
        break;
    case PicturesCleared:
        m_pictures.clear();
        break;
    default:
        break;
    }
    // The default case also reaches this call, so the subclass sees every event that parsed as an
    // object, with its type cut to quint8.
    pictureEventApplied(eventText, quint8(type));
    return true;
}

QString PictureBoardControler::serializePicture(const PictureBoardItem &item)
{
    QJsonObject object;
    // The string "1" is PictureAdded as intValue reads it, so each serialized picture replays as
    // an add.
    object.insert(QStringLiteral("m"), QStringLiteral("1"));
    object.insert(QStringLiteral("id"), item.id);
    object.insert(QStringLiteral("u"), item.url);
    object.insert(QStringLiteral("w"), item.w);
    object.insert(QStringLiteral("h"), item.h);
    object.insert(QStringLiteral("r"), item.r);
    object.insert(QStringLiteral("l"), item.l);
    object.insert(QStringLiteral("t"), item.t);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString PictureBoardControler::pictureState() const
{
    QStringList parts;
    parts.reserve(m_pictures.size());
    for (const PictureBoardItem &item : m_pictures)
        parts.append(serializePicture(item));
    // An empty mirror gives an empty string.
    return parts.join(stateSeparator);
}

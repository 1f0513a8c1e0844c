#pragma once

#include "latin1.h"

#include <QLatin1String>
#include <QString>
#include <QVector>

class QJsonObject;

// One picture on the whiteboard page's picture layer, as the page reports it.
struct PictureBoardItem
{
    QString id;  // braced uuid, "." and the file suffix
    QString url; // source handed to the page (inserted files: back-slashed path in double quotes)
    int w = 0;
    int h = 0;
    int r = 0; // rotation in degrees
    int l = 0;
    int t = 0;

    static PictureBoardItem fromJson(const QJsonObject &object);
};

// Keeps a mirror of the pictures on the page's picture layer, in z-order (the last one is on
// top). The mirror changes only through the page's own picture events, so it never claims a
// picture the page did not show; its serialized form restores the page's pictures later.
class PictureBoardControler
{
public:
    // Picture event types, the "m" of an event.
    enum PictureEvent : quint8 {
        PictureAdded = 1,
        PictureRemoved = 2,
        PictureMoved = 3,
        PictureRotated = 4,
        PictureResized = 5,
        PictureRaised = 6,
        PicturesCleared = 7,
    };

    // Between the pictures of a serialized state, and between picture events handed over at once.
    static constexpr QLatin1String stateSeparator = "@@@!!!@@@"_l1;

    PictureBoardControler() = default;
    virtual ~PictureBoardControler() = default;
    PictureBoardControler(const PictureBoardControler &) = delete;
    PictureBoardControler &operator=(const PictureBoardControler &) = delete;

    const QVector<PictureBoardItem> &pictures() const { return m_pictures; }
    int indexOfPicture(const QString &id) const;

    // Applies one picture event (JSON text) to the mirror and then reports it through
    // pictureEventApplied. Text that is not a JSON object is ignored; ids not in the mirror
    // change nothing but are still reported.
    bool applyPictureEvent(const QString &eventText);

    // Every picture as a compact JSON object with "m":"1", joined by stateSeparator.
    QString pictureState() const;
    static QString serializePicture(const PictureBoardItem &item);

protected:
    virtual void pictureEventApplied(const QString &eventText, quint8 type) = 0;
    void appendPicture(const PictureBoardItem &item) { m_pictures.append(item); }
    void clearPictures() { m_pictures.clear(); }

private:
    QVector<PictureBoardItem> m_pictures;
};

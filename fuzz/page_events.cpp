// Messages from the whiteboard page, one per line, as the page hands them to the module: the
// board strokes are classified as the recorder's time line classifies them, and the picture
// events are applied to the mirror of the page's pictures.
#include "boarditem.h"
#include "fuzzsupport.h"
#include "pictureboardcontroler.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class Mirror : public PictureBoardControler
{
public:
    int applied = 0;

protected:
    void pictureEventApplied(const QString &, quint8) override { ++applied; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Mirror mirror;
    const QList<QByteArray> lines =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)).split('\n');
    for (const QByteArray &line : lines) {
        if (Fuzz::jsonDepth(line) > Fuzz::kJsonDepthLimit)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            continue;
        const QJsonObject message = document.object();
        const QString msg = message.value(QLatin1String("msg")).toString();
        const QString text = message.value(QLatin1String("data")).toString();
        // The "data" string is a JSON text of its own, parsed again below.
        if (Fuzz::jsonDepth(text.toUtf8()) > Fuzz::kJsonDepthLimit)
            continue;
        QJsonObject object;
        QString name;
        QString nameFromBytes;
        const int kind = classifyBoardItem(text, &object, &name);
        Fuzz::check(kind == classifyBoardItem(text.toUtf8(), nullptr, &nameFromBytes)
                        && name == nameFromBytes,
                    "text and bytes of an item classify alike");
        if (msg == QLatin1String("pictureboard")) {
            const int before = mirror.applied;
            const bool applied = mirror.applyPictureEvent(text);
            Fuzz::check(applied == (mirror.applied == before + 1),
                        "every applied picture event is reported once");
            for (const PictureBoardItem &item : mirror.pictures())
                Fuzz::check(mirror.indexOfPicture(item.id) >= 0, "mirrored pictures are found");
        }
    }
    mirror.pictureState();
    return 0;
}

#include "vlcplayerplugin.h"

#include "vlcplayer.h"

#include <QQmlEngine>
#include <QUrl>

void VlcPlayerPlugin::registerTypes(const char *uri)
{
    Q_ASSERT(QByteArray(uri) == "VlcPlayer");
    qmlRegisterType<VlcPlayer>(uri, 0, 1, "VlcPlayer");
    qmlRegisterType(
        QUrl(QStringLiteral("qrc:/vlcplayer/VlcVideoSurface.qml")), uri, 0, 1, "VlcVideoSurface");
}

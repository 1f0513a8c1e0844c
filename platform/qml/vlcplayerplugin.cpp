/*
 * Registers VlcPlayer and VlcVideoSurface, version 0.1, under the module URI.
 */
#include "vlcplayerplugin.h"

#include "videosurfaceitem.h"
#include "vlcplayer.h"

#include <QQmlEngine>

void VlcPlayerPlugin::registerTypes(const char *uri)
{
    Q_ASSERT(QByteArray(uri) == "VlcPlayer");
    qmlRegisterType<VlcPlayer>(uri, 0, 1, "VlcPlayer");
    qmlRegisterType<VideoSurfaceItem>(uri, 0, 1, "VlcVideoSurface");
}

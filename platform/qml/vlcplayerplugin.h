#pragma once

#include <QQmlExtensionPlugin>

// Registers the QML module "VlcPlayer" 0.1: the video object VlcPlayer and VlcVideoSurface,
// the item that shows it.
class VlcPlayerPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    void registerTypes(const char *uri) override;
};

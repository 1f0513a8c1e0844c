/*
 * Provides path helpers for the module's data folder, a JSON object reader, and a notification
 * sender that looks a module up by name. hideGlobalUi and showGlobalUi share one helper, which
 * maps the mode to notifications for the interactive module's toolbar, the desktop module, or
 * both.
 */
#include "guidanceutils.h"

#include "guidanceconstants.h"
#include "modulemanager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {

QString dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

// The toolbar gets a show or hide command with no payload, and the desktop gets a bool payload.
// For example, hideGlobalUi(2) sends only the hide-toolbar command, while mode 0 sends both.
void setGlobalUiVisible(int mode, bool visible)
{
    if (mode < 0 || mode > 2)
        return;
    if (mode == 0 || mode == 2) {
        const QLatin1String command = visible ? GuidanceConst::kCommandShowGlobalToolbar
                                              : GuidanceConst::kCommandHideGlobalToolbar;
        sendModuleNotify(GuidanceConst::kInteractiveModule, command, nullptr);
    }
    if (mode == 0 || mode == 1) {
        QVariant payload(visible);
        sendModuleNotify(
            GuidanceConst::kDesktopModule, GuidanceConst::kNotifyDesktopVisible, &payload);
    }
}

} // namespace

QString teachingCaseRootDir()
{
    // This folder is not created here, unlike the image cache folder.
    return dataLocation() + GuidanceConst::kTeachingCaseFolder;
}

QString imageCacheDir()
{
    const QString dir = dataLocation() + GuidanceConst::kImageCacheFolder;
    QDir().mkpath(dir);
    return dir;
}

int readJsonObjectFile(const QString &path, QJsonObject &object)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 2;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return 6;
    object = document.object();
    return 0;
}

bool sendModuleNotify(const QString &moduleName, const QString &name, QVariant *payload)
{
    ModuleInterface *module = nullptr;
    if (g_module_manager->QueryModule(moduleName, &module) < 0 || !module)
        return false;
    // Notify's own result is discarded; true only means the module was found. The reference taken
    // by the query is released right away.
    module->Notify(name, payload);
    module->Release();
    return true;
}

void hideGlobalUi(int mode)
{
    setGlobalUiVisible(mode, false);
}

void showGlobalUi(int mode)
{
    setGlobalUiVisible(mode, true);
}

/*
 * Gets a picture path either from the host's camera module or from a file dialog. fromCamera
 * clears the path first; fromLocal overwrites it with the chosen file or an empty string.
 */
#include "pickpicture.h"

#include "imageprocessinterface.h"
#include "modulemanager.h"

#include <QDir>
#include <QFileDialog>

int PickPicture::fromCamera(QString *pngPath)
{
    if (!pngPath)
        return -1;
    pngPath->clear();
    ModuleInterface *module = nullptr;
    if (g_module_manager->QueryModule(QStringLiteral("ImageProcessInterface"), &module) < 0
        || !module)
        return -1;
    // Once queried, the module is released on every path, including when it is not an
    // ImageProcessInterface and the answer is -1.
    auto *camera = dynamic_cast<ImageProcessInterface *>(module);
    const int result = camera ? camera->TakePicture(pngPath) : -1;
    module->Release();
    return result;
}

bool PickPicture::fromLocal(QWidget *parent, QString *path)
{
    if (!path)
        return false;
    *path = QFileDialog::getOpenFileName(parent,
                                         QStringLiteral("选择图片"),
                                         QDir::homePath(),
                                         QStringLiteral("image files (*.jpg *.png)"),
                                         nullptr,
                                         QFileDialog::DontUseNativeDialog);
    return !path->isEmpty();
}

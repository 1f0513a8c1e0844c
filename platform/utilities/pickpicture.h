#pragma once

#include <QString>

class QWidget;

// Pictures for the board and for answers: from the host's camera module, or from a local file.
class PickPicture
{
public:
    // Through the host's "ImageProcessInterface": 0 with a PNG path (empty when the user gave
    // up), the module's error number, or -1 when the host has no such module.
    static int fromCamera(QString *pngPath);
    // A file dialog for "*.jpg *.png" pictures; false when the user cancels.
    static bool fromLocal(QWidget *parent, QString *path);
};

#pragma once

// The host's image processing module ("ImageProcessInterface"): pictures from the camera.

#include "moduleinterface.h"

#include <QString>

class ImageProcessInterface : public ModuleInterface
{
public:
    // Takes a picture with the camera, or, on a machine without one, lets the user choose an
    // image file. 0 with the path of a PNG file; 0 with an empty path when the user gave up;
    // otherwise an error number (see the host's module).
    virtual int32_t TakePicture(QString *pngPath) = 0;
};

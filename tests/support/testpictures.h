#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// Writes a picture of `size` filled with `colour` and a white ring (so that scaling, rotation and
// cropping show) to `path`; returns the path.
QString writePicture(const QString &path, QSize size, QColor colour);

// build/screenshots/<name>: where tests leave what a person would see, for a person to look at.
QString screenshotPath(const QString &name);
// Saves the whole primary screen there.
void saveScreen(const QString &name);

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Writes a picture of `size` filled with `colour` and a white ring (so that scaling, rotation and
// cropping show) to `path`; returns the path.
QString writePicture(const QString &path, QSize size, QColor colour);

// build/screenshots/<name>: where tests leave what a person would see, for a person to look at.
QString screenshotPath(const QString &name);
// The whole primary screen as it is now, events handled first.
QImage grabScreen();
// Saves the whole primary screen there.
void saveScreen(const QString &name);

// True when at least a quarter of `area` in `image` is not black: a video surface shows a picture
// there rather than the empty black it has before the first frame arrives.
bool showsPicture(const QImage &image, const QRect &area);

#pragma once

#include <QJsonObject>
#include <QRect>
#include <QString>

// The player fits a recorded board to the current screen with a style file beside the
// whiteboard page: the board keeps the recording's size in page pixels and is zoomed so that it
// fits the screen.

// The style text for a case description ("screen_width", "screen_height") on a screen of the
// given geometry.
QString boardZoomStyle(const QJsonObject &description, const QRect &screen);

// Reads the description file and writes the style to stylePath (by default the whiteboard page's
// main.zoom.ui.css) for the primary screen. False when the description cannot be read or the
// style file cannot be written; the page then keeps its previous style.
bool writeBoardZoomStyle(const QString &descriptionPath, const QString &stylePath = QString());

/*
 * Builds the CSS that zooms a board recorded at one size so it fits the current screen.
 * writeBoardZoomStyle reads the case description, takes the primary screen's geometry, and writes
 * the text from boardZoomStyle into the page's style file.
 */
#include "boardzoomstyle.h"

#include "guidanceutils.h"
#include "board/learncasebrowswer.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

QString boardZoomStyle(const QJsonObject &description, const QRect &screen)
{
    // A description without a recorded size gets no zoom.
    if (!description.contains(QLatin1String("screen_width")))
        return QStringLiteral("body {zoom:1;}");
    const int width = description.value(QLatin1String("screen_width")).toInt();
    const int height = description.value(QLatin1String("screen_height")).toInt();
    if (width <= 0 || height <= 0)
        return QString();
    // QRect's width and height are right - left + 1 and bottom - top + 1.
    const int sw = screen.width();
    const int sh = screen.height();
    if (sw <= 0 || sh <= 0)
        return QString();
    // Ratios compared as integers (per mille), as recorded boards have always been fitted.
    const double zoom =
        (sw * 1000 / sh <= width * 1000 / height) ? double(sw) / width : double(sh) / height;
    // For example, on a 1280x1024 screen with a 1920x1080 recording, 1250 <= 1777 holds, so the
    // zoom is 1280/1920, written as 0.667.
    return QStringLiteral("body {zoom:%1;width: %2px;height:%3px;}")
        .arg(QString::number(zoom, 'g', 3))
        .arg(width)
        .arg(height);
}

bool writeBoardZoomStyle(const QString &descriptionPath, const QString &stylePath)
{
    QJsonObject description;
    if (readJsonObjectFile(descriptionPath, description) != 0)
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen the QRect has zero width, so an empty style is written, replacing the
    // previous file's contents.
    const QString style = boardZoomStyle(description, screen ? screen->geometry() : QRect());
    QFile file(stylePath.isEmpty() ? LearnCaseBrowswer::zoomStylePath() : stylePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning() << "guidance: open main.zoom.ui.css failed.";
        return false;
    }
    QTextStream(&file) << style;
    return true;
}

/*
 * Writes and grabs pictures for tests, and tells whether an area of an image shows a picture
 * rather than black.
 */
#include "testpictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

QString writePicture(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 12));
    // The ring is inset by 30 pixels on each side and drawn with a 12-pixel white pen.
    painter.drawEllipse(QRect(QPoint(0, 0), size).adjusted(30, 30, -30, -30));
    painter.end();
    // The format follows the path's suffix, so .png and .jpg both work.
    image.save(path);
    return path;
}

QString screenshotPath(const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(name);
}

QImage grabScreen()
{
    // Pending events are handled first, so recent repaints reach the screen before it is grabbed.
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

void saveScreen(const QString &name)
{
    grabScreen().save(screenshotPath(name));
}

bool showsPicture(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    // Every fourth pixel of every fourth row is plenty for a quarter.
    int seen = 0;
    int lit = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 4) {
        for (int x = inside.left(); x <= inside.right(); x += 4) {
            ++seen;
            // A pixel with a grey level above 24 counts as lit; for example, 100 samples need 25
            // lit to pass.
            if (qGray(image.pixel(x, y)) > 24)
                ++lit;
        }
    }
    return lit * 4 >= seen;
}

#pragma once

#include <QString>

class QQuickView;
class QWidget;

// Fills a statistics window with its scene, full screen, the scene sized with the window. The
// view is returned even when the scene failed to load (its root is then null; the log says why).
QQuickView *embedStatisticsScene(QWidget *window, const QString &sceneUrl, const QString &title);

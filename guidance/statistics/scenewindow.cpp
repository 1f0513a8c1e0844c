/*
 * Prepares a statistics window: it sets the title, covers the primary screen and puts a
 * QQuickView, loading the scene, into a margin-free layout. A failed load is logged with its QML
 * errors, and the view is returned anyway.
 */
#include "statistics/scenewindow.h"

#include "modulelog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QQmlError>
#include <QQuickView>
#include <QScreen>
#include <QWidget>

QQuickView *embedStatisticsScene(QWidget *window, const QString &sceneUrl, const QString &title)
{
    window->setWindowTitle(title);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->setGeometry(screen->geometry());
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *view = new QQuickView;
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(sceneUrl));
    // The container takes ownership of the view.
    layout->addWidget(QWidget::createWindowContainer(view, window));
    if (!view->rootObject()) {
        QStringList errors;
        for (const QQmlError &error : view->errors())
            errors << error.toString();
        moduleLog(sceneUrl, errors.join(QLatin1Char(' ')));
    }
    return view;
}

/*
 * Hosts one QML scene in a frameless, translucent, non-modal dialog and, each time it is shown,
 * sizes it to the scene's implicit size and centres it over its owner's window or the primary
 * screen.
 */
#include "transparentdialog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QtMath>

TransparentDialog::TransparentDialog(const QUrl &scene, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scene = new QQuickWidget(this);
    // A see-through scene needs a widget that is not painted over before the scene draws.
    m_scene->setAttribute(Qt::WA_AlwaysStackOnTop);
    // A transparent clear colour together with the dialog's translucent background lets the
    // scene's unpainted parts show through.
    m_scene->setClearColor(Qt::transparent);
    m_scene->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_scene->setSource(scene);
    // A failed load is only logged; the dialog is still built, and rootObject then returns null.
    if (!m_scene->errors().isEmpty())
        qWarning() << "scene" << scene << m_scene->errors();
    layout->addWidget(m_scene);
}

QQuickItem *TransparentDialog::rootObject() const
{
    return m_scene->rootObject();
}

void TransparentDialog::showEvent(QShowEvent *event)
{
    QSize size = this->size();
    if (const QQuickItem *root = rootObject()) {
        // Implicit sizes are rounded up, so 400.5 x 300 becomes 401 x 300; a root lacking either
        // implicit dimension keeps the current size.
        if (root->implicitWidth() > 0 && root->implicitHeight() > 0)
            size = QSize(qCeil(root->implicitWidth()), qCeil(root->implicitHeight()));
    }
    QRect area = geometry();
    if (QWidget *owner = parentWidget())
        area = owner->window()->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // A size larger than the area is clamped to it, then centred; with neither owner nor screen
    // the dialog centres on its own current geometry. Geometry is set before the base show event
    // so the window appears in place.
    size = size.boundedTo(area.size());
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    QDialog::showEvent(event);
}

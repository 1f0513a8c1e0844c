/*
 * Synthesises mouse input by sending events straight to a widget, and builds straight-line point
 * lists for drags.
 */
#include "testmouse.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Presses and releases name the left button; moves name none, and `buttons` carries what is
    // held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void drag(QWidget *target, const QVector<QPoint> &points)
{
    // Needs at least one point. The release reports no buttons held, since none are held after it.
    sendMouse(target, QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
    for (int i = 1; i < points.size(); ++i) {
        sendMouse(target, QEvent::MouseMove, points.at(i), Qt::LeftButton);
        // A short pause between moves lets the receiver handle each one separately.
        QTest::qWait(5);
    }
    sendMouse(target, QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
}

QVector<QPoint> line(QPoint from, QPoint to, int steps)
{
    QVector<QPoint> points;
    for (int i = 0; i <= steps; ++i)
        points.append(from + (to - from) * i / steps);
    return points;
}

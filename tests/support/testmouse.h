#pragma once

#include <QEvent>
#include <QPoint>
#include <QVector>

class QWidget;

// A user's mouse on a widget: events are sent straight to it, so no window manager or pointer
// position can get in the way.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons);
// Presses at the first point, moves through the others and releases at the last.
void drag(QWidget *target, const QVector<QPoint> &points);
// The points of a straight drag in `steps` moves, both ends included.
QVector<QPoint> line(QPoint from, QPoint to, int steps = 20);

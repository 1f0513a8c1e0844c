#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QVector>

class LearnCaseBrowswer;

// Helpers for tests of the whiteboard page in the real web engine.

// Runs a script in the page and waits for its value.
QVariant evaluate(LearnCaseBrowswer *board, const QString &script);
// The page's stroke and picture layers as one image, as the page itself renders them.
QImage boardImage(LearnCaseBrowswer *board);
// A teacher's drag over the board.
void dragOnBoard(LearnCaseBrowswer *board, const QVector<QPoint> &points);
// Draws a stroke and returns the chunk the page reported for it ("" when none came).
QString drawStroke(LearnCaseBrowswer *board, const QVector<QPoint> &points);

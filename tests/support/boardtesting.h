#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QVector>

class LearnCaseBrowswer;
class QVantorRecorder;

// Helpers for tests of the whiteboard page in the real web engine.

// Runs a script in the page and waits for its value.
QVariant evaluate(LearnCaseBrowswer *board, const QString &script);
// The page's stroke and picture layers as one image, as the page itself renders them.
QImage boardImage(LearnCaseBrowswer *board);
// A teacher's drag over the board.
void dragOnBoard(LearnCaseBrowswer *board, const QVector<QPoint> &points);
// Draws a stroke and returns the chunk the page reported for it ("" when none came).
QString drawStroke(LearnCaseBrowswer *board, const QVector<QPoint> &points);

// Writes a lesson's board in phases into a running recorder: items go in a little apart, and
// mark() notes a time between two phases, so a test can seek to just after each phase.
class LessonPhases
{
public:
    explicit LessonPhases(QVantorRecorder *recorder)
        : m_recorder(recorder)
    {}

    void put(const QString &item, long page = 0);
    void mark();
    QList<qint64> marks() const { return m_marks; }

private:
    QVantorRecorder *m_recorder;
    QList<qint64> m_marks;
};

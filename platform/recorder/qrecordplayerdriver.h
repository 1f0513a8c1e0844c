#pragma once

#include <QVector>
#include <QtGlobal>

#include <map>

class QBoardDataHandle;

// Time line of a lesson's page items; items with equal times keep the order they were put in.
using QBoardTimeLine = std::multimap<qint64, QBoardDataHandle *>;

// How the player draws the board. The player resets the board before playing from the start,
// applies each item when playback reaches its time, and after a seek resets the board and
// applies every item before the new position.
class QRecordPlayerDriver
{
public:
    QRecordPlayerDriver() = default;
    virtual ~QRecordPlayerDriver();

    virtual int resetBoard() = 0;
    virtual int applyItem(const QBoardDataHandle *item) = 0;
    // Applies, in list order, every item whose time is before positionMs; returns the value() of
    // the last item applied, 0 when none was.
    virtual int applyItemsBefore(const QVector<const QBoardDataHandle *> &items,
                                 qint64 positionMs) = 0;
    // Conveniences over the two above, for callers that hold items by reference or as a
    // time line.
    virtual int applyItem(const QBoardDataHandle &item);
    virtual int applyItemsBefore(const QBoardTimeLine &timeLine, qint64 positionMs);

private:
    Q_DISABLE_COPY(QRecordPlayerDriver)
};

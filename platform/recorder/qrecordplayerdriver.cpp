/*
 * Default conveniences of the board driver: each one turns its argument into the pointer or list
 * form and hands it to the matching abstract overload.
 */
#include "qrecordplayerdriver.h"

QRecordPlayerDriver::~QRecordPlayerDriver() = default;

int QRecordPlayerDriver::applyItem(const QBoardDataHandle &item)
{
    return applyItem(&item);
}

int QRecordPlayerDriver::applyItemsBefore(const QBoardTimeLine &timeLine, qint64 positionMs)
{
    QVector<const QBoardDataHandle *> items;
    items.reserve(int(timeLine.size()));
    for (const auto &entry : timeLine)
        items.append(entry.second);
    return applyItemsBefore(items, positionMs);
}

#pragma once

// The user's favourite questions as kept on this computer (CollectionSynchronizer writes them
// after the school store took them).

#include <QUuid>

class CollectionLocalDbOperator
{
public:
    // Whether the board (a question, or a part of a composite one) is a favourite of the user.
    static bool IsFavorite(qint32 userId, const QUuid &questionGuid, const QUuid &subGuid);
};

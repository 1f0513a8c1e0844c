/*
 * Answers the favourite lookup from the local store, giving false without a query when its
 * connection is not open.
 */
#include "collectionlocaldboperator.h"

#include "answerrows.h"
#include "datastore.h"

bool CollectionLocalDbOperator::IsFavorite(qint32 userId,
                                           const QUuid &questionGuid,
                                           const QUuid &subGuid)
{
    QSqlDatabase db = DataStore::local();
    return db.isOpen() && AnswerRows::isFavorite(db, userId, questionGuid, subGuid);
}

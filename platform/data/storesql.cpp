#include "storesql.h"

#include "datastore.h"
#include "storebackend.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace ServerStore {
namespace Sql {

WriteTransaction::WriteTransaction(QSqlDatabase &db)
    : m_db(db)
{
    QSqlQuery query(m_db);
    m_active = query.exec(StoreBackend::beginWrite(m_db));
    if (!m_active) {
        StoreBackend::noteFailure(m_db.driver(), query.lastError());
        qWarning().noquote() << "data: cannot begin a write:" << query.lastError().text();
    }
}

WriteTransaction::~WriteTransaction()
{
    if (m_active) {
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("ROLLBACK"));
    }
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery query(m_db);
    m_active = false;
    if (query.exec(QStringLiteral("COMMIT")))
        return true;
    // A serialisation failure may first show here, at the commit.
    StoreBackend::noteFailure(m_db.driver(), query.lastError());
    qWarning().noquote() << "data: commit failed:" << query.lastError().text();
    QSqlQuery rollback(m_db);
    rollback.exec(QStringLiteral("ROLLBACK"));
    return false;
}

QString guidText(const QUuid &guid)
{
    return guid.toString();
}

QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant nullableGuid(const QUuid &guid)
{
    return guid.isNull() ? QVariant(QVariant::String) : QVariant(guid.toString());
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime timeOf(const QVariant &value)
{
    if (value.isNull() || value.toLongLong() <= 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

bool logChange(
    QSqlDatabase &db, const QString &entity, const QUuid &guid, qint32 userId, qint32 classId)
{
    const QString lock = StoreBackend::lockChangeLog(db);
    if (!lock.isEmpty()) {
        QSqlQuery query(db);
        if (!execFixed(query, lock))
            return false;
    }
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO changes(entity, guid, user_id, class_id) VALUES(?, ?, ?, ?)"));
    query.addBindValue(entity);
    query.addBindValue(guidText(guid));
    query.addBindValue(userId);
    query.addBindValue(classId);
    return execPrepared(query);
}

int userRole(QSqlDatabase &db, qint32 userId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT role FROM users WHERE id = ?"));
    query.addBindValue(userId);
    if (!execPrepared(query) || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool exists(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return execPrepared(query) && query.next();
}

QString placeholders(int n)
{
    QStringList marks;
    marks.reserve(n);
    for (int i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

} // namespace Sql
} // namespace ServerStore

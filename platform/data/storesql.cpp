#include "storesql.h"

#include "datastore.h"
#include "storebackend.h"

#include <QDebug>
#include <QHash>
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
    if (value.isNull())
        return QDateTime();
    const qint64 ms = value.toLongLong();
    if (ms <= 0)
        return QDateTime();
    // A local time costs a time zone look-up per value (most of the time a long list takes); the
    // offset from UTC only changes at a zone's transitions, which fall on a quarter hour, so it is
    // looked up once per quarter hour and the time is made with it: the same instant and the
    // same wall clock.
    constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
    thread_local QHash<qint64, int> offsets;
    const qint64 quarter = ms >= 0 ? ms / kQuarterHourMs : (ms - kQuarterHourMs + 1) / kQuarterHourMs;
    auto found = offsets.constFind(quarter);
    if (found == offsets.constEnd()) {
        if (offsets.size() > 100000)
            offsets.clear();
        found = offsets.insert(quarter, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc());
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, found.value());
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

#pragma once

// Helpers shared by the school store's writes, lists and change scans. Internal to the data
// layer: nothing outside platform/data includes this.

#include <QDateTime>
#include <QSqlDatabase>
#include <QUuid>
#include <QVariant>

class QSqlQuery;

namespace ServerStore {
namespace Sql {

// A write transaction, begun as the backend needs it (StoreBackend::beginWrite) and rolled back
// unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool active() const { return m_active; }
    bool commit();

private:
    QSqlDatabase &m_db;
    bool m_active = false;
};

QString guidText(const QUuid &guid);
// Qt binds a null QString as SQL NULL; text columns hold '' for "none".
QString text(const QString &value);
QVariant nullableGuid(const QUuid &guid);
qint64 nowMs();
QDateTime timeOf(const QVariant &value);

// Appends to the change log that every process's updaters read.
bool logChange(
    QSqlDatabase &db, const QString &entity, const QUuid &guid, qint32 userId, qint32 classId = 0);
// The user's role, 0 for no such user.
int userRole(QSqlDatabase &db, qint32 userId);
bool exists(QSqlDatabase &db, const QString &sql, const QVariantList &values);
// "?, ?, ?" for n values.
QString placeholders(int n);

} // namespace Sql
} // namespace ServerStore

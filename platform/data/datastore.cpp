#include "datastore.h"

#include "schoolsettings.h"
#include "storeschema.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

namespace {

QString connectionName(const QString &store, const QString &path)
{
    return store + QLatin1Char(':') + path + QLatin1Char(':')
           + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
}

// Names of the connections each thread opened, so a thread can close its own before it ends.
// Never destroyed: a worker thread may close its connections while statics are torn down.
QMutex &namesMutex()
{
    static auto *mutex = new QMutex;
    return *mutex;
}

QHash<QThread *, QStringList> &threadConnections()
{
    static auto *names = new QHash<QThread *, QStringList>;
    return *names;
}

int readUserVersion(QSqlDatabase &db, bool *ok, QString *reason)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *ok = false;
        *reason = query.lastError().text();
        return -1;
    }
    *ok = true;
    return query.value(0).toInt();
}

bool execText(QSqlDatabase &db, const QString &statement, QString *reason)
{
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        *reason = query.lastError().text();
        return false;
    }
    return true;
}

// Brings the store to the newest schema inside one immediate transaction, so two processes
// opening a fresh store at once cannot both migrate it.
bool migrate(QSqlDatabase &db,
             const QVector<QStringList> &migrations,
             const QString &what,
             QString *errorMessage)
{
    QString reason;
    bool ok = false;
    const int latest = migrations.size();
    int version = readUserVersion(db, &ok, &reason);
    if (!ok) {
        *errorMessage = QStringLiteral("%1 is not a readable SQLite store: %2").arg(what, reason);
        return false;
    }
    if (version > latest) {
        *errorMessage = QStringLiteral("%1 was written by a newer version (schema %2; this program "
                                       "knows up to %3); it is left untouched")
                            .arg(what)
                            .arg(version)
                            .arg(latest);
        return false;
    }
    if (version == latest)
        return true;
    // WAL lets readers in other processes go on while one process writes.
    if (!execText(db, QStringLiteral("PRAGMA journal_mode=WAL"), &reason))
        qWarning() << "data: cannot switch" << what << "to WAL:" << reason;
    if (!execText(db, QStringLiteral("BEGIN IMMEDIATE"), &reason)) {
        *errorMessage = QStringLiteral("%1 cannot be locked for its upgrade: %2").arg(what, reason);
        return false;
    }
    version = readUserVersion(db, &ok, &reason);
    if (ok && version > latest) {
        execText(db, QStringLiteral("ROLLBACK"), &reason);
        *errorMessage =
            QStringLiteral("%1 was written by a newer version (schema %2)").arg(what).arg(version);
        return false;
    }
    for (int step = version; ok && step < latest; ++step) {
        for (const QString &statement : migrations.at(step)) {
            if (!execText(db, statement, &reason)) {
                ok = false;
                reason = QStringLiteral("migration %1: %2").arg(step + 1).arg(reason);
                break;
            }
        }
    }
    if (ok)
        ok = execText(db, QStringLiteral("PRAGMA user_version=%1").arg(latest), &reason);
    if (!ok) {
        QString ignored;
        execText(db, QStringLiteral("ROLLBACK"), &ignored);
        *errorMessage = QStringLiteral("%1 could not be upgraded: %2").arg(what, reason);
        return false;
    }
    if (!execText(db, QStringLiteral("COMMIT"), &reason)) {
        *errorMessage = QStringLiteral("%1 could not be upgraded: %2").arg(what, reason);
        return false;
    }
    return true;
}

QSqlDatabase openStore(const QString &store,
                       const QString &path,
                       const QVector<QStringList> &migrations,
                       const QString &what,
                       QString *errorMessage)
{
    const QString name = connectionName(store, path);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    QString failure;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        failure = QStringLiteral("%1 (%2) is not a file").arg(what, path);
    } else if (!QDir().mkpath(info.absolutePath())) {
        failure = QStringLiteral("the folder of %1 (%2) cannot be made").arg(what, path);
    } else {
        QSqlDatabase db = QSqlDatabase::contains(name)
                              ? QSqlDatabase::database(name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            failure = QStringLiteral("%1 (%2) cannot be opened: %3")
                          .arg(what, path, db.lastError().text());
        } else if (migrate(db, migrations, QStringLiteral("%1 (%2)").arg(what, path), &failure)) {
            QString ignored;
            execText(db, QStringLiteral("PRAGMA foreign_keys=ON"), &ignored);
            QMutexLocker lock(&namesMutex());
            QStringList &names = threadConnections()[QThread::currentThread()];
            if (!names.contains(name))
                names.append(name);
            return db;
        }
        db.close();
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    if (errorMessage)
        *errorMessage = failure;
    qWarning().noquote() << "data:" << failure;
    return QSqlDatabase();
}

} // namespace

bool execPrepared(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qWarning().noquote() << "data: statement failed:" << query.lastError().text() << "in"
                         << query.lastQuery().left(160);
    return false;
}

QString DataStore::serverPath()
{
    return SchoolSettings::schoolDir() + QStringLiteral("/school.db");
}

QString DataStore::localPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation)
           + QStringLiteral("/guidance_local.db");
}

QSqlDatabase DataStore::server(QString *errorMessage)
{
    return openStore(QStringLiteral("server"),
                     serverPath(),
                     StoreSchema::serverMigrations(),
                     QStringLiteral("the school store"),
                     errorMessage);
}

QSqlDatabase DataStore::local(QString *errorMessage)
{
    return openStore(QStringLiteral("local"),
                     localPath(),
                     StoreSchema::localMigrations(),
                     QStringLiteral("the local store"),
                     errorMessage);
}

bool DataStore::checkServer(QString *errorMessage)
{
    return server(errorMessage).isOpen();
}

int DataStore::serverSchemaVersion()
{
    return StoreSchema::serverMigrations().size();
}

int DataStore::localSchemaVersion()
{
    return StoreSchema::localMigrations().size();
}

void DataStore::closeThreadConnections()
{
    QStringList names;
    {
        QMutexLocker lock(&namesMutex());
        names = threadConnections().take(QThread::currentThread());
    }
    for (const QString &name : names) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

#include "datastore.h"

#include "schoolsettings.h"
#include "storebackend.h"
#include "storeschema.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

bool execText(QSqlDatabase &db, const QString &statement, QString *reason)
{
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        *reason = query.lastError().text();
        StoreBackend::noteFailure(db.driver(), query.lastError());
        return false;
    }
    return true;
}

QString newerSchema(const QString &what, int version, int latest)
{
    return QStringLiteral("%1 was written by a newer version (schema %2; this program knows up to "
                          "%3); it is left untouched")
        .arg(what)
        .arg(version)
        .arg(latest);
}

// Brings the store to the newest schema inside one transaction that holds off every other
// process's migration, so two processes opening a fresh store at once cannot both migrate it,
// and a failed migration changes nothing.
bool migrate(QSqlDatabase &db,
             const QVector<QStringList> &migrations,
             const QString &what,
             QString *errorMessage)
{
    const bool postgres = StoreBackend::isPostgres(db);
    QString reason;
    const int latest = migrations.size();
    int version = 0;
    if (!StoreBackend::readSchemaVersion(db, &version, &reason)) {
        *errorMessage =
            postgres ? QStringLiteral("%1: its schema cannot be read: %2").arg(what, reason)
                     : QStringLiteral("%1 is not a readable SQLite store: %2").arg(what, reason);
        return false;
    }
    if (version > latest) {
        *errorMessage = newerSchema(what, version, latest);
        return false;
    }
    if (version == latest)
        return true;
    // WAL lets readers in other processes go on while one process writes.
    if (!postgres && !execText(db, QStringLiteral("PRAGMA journal_mode=WAL"), &reason))
        qWarning() << "data: cannot switch" << what << "to WAL:" << reason;
    bool ok = true;
    for (const QString &statement : StoreBackend::beginMigration(db)) {
        if (!execText(db, statement, &reason)) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        QString ignored;
        execText(db, QStringLiteral("ROLLBACK"), &ignored);
        *errorMessage = QStringLiteral("%1 cannot be locked for its upgrade: %2").arg(what, reason);
        return false;
    }
    ok = StoreBackend::readSchemaVersion(db, &version, &reason);
    if (ok && version > latest) {
        execText(db, QStringLiteral("ROLLBACK"), &reason);
        *errorMessage = newerSchema(what, version, latest);
        return false;
    }
    for (int step = version; ok && step < latest; ++step) {
        for (const QString &statement : migrations.at(step)) {
            if (!execText(db, StoreBackend::schemaStatement(statement, postgres), &reason)) {
                ok = false;
                reason = QStringLiteral("migration %1: %2").arg(step + 1).arg(reason);
                break;
            }
        }
    }
    for (const QString &statement : StoreBackend::recordSchemaVersion(db, latest)) {
        if (ok)
            ok = execText(db, statement, &reason);
    }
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

void rememberConnection(const QString &name)
{
    QMutexLocker lock(&namesMutex());
    QStringList &names = threadConnections()[QThread::currentThread()];
    if (!names.contains(name))
        names.append(name);
}

QSqlDatabase failed(const QString &name, const QString &failure, QString *errorMessage)
{
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    if (errorMessage)
        *errorMessage = failure;
    qWarning().noquote() << "data:" << failure;
    return QSqlDatabase();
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
            rememberConnection(name);
            return db;
        }
        db.close();
    }
    return failed(name, failure, errorMessage);
}

// libpq's connection options: give up on a server that does not answer instead of waiting for
// ever, and end a statement the server cannot finish in time (a lock held by a stalled host).
QString serverConnectOptions(const SchoolServerAddress &address)
{
    const int timeoutMs = SchoolSettings::serverTimeoutMs();
    QStringList options{
        QStringLiteral("connect_timeout=%1").arg(qMax(2, timeoutMs / 3000)),
        QStringLiteral("keepalives=1"),
        QStringLiteral("keepalives_idle=5"),
        QStringLiteral("keepalives_interval=2"),
        QStringLiteral("keepalives_count=3"),
        QStringLiteral("tcp_user_timeout=%1").arg(timeoutMs),
        QStringLiteral("application_name=classroom"),
        QStringLiteral("options='-c statement_timeout=%1'").arg(timeoutMs),
    };
    return (options + address.options).join(QLatin1Char(';'));
}

QSqlDatabase openServerStore(const QVector<QStringList> &migrations, QString *errorMessage)
{
    const SchoolServerAddress address = SchoolSettings::server();
    const QString where = address.url();
    const QString what = QStringLiteral("the school server (%1)").arg(where);
    const QString name = connectionName(QStringLiteral("server"), where);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        return failed(name,
                      QStringLiteral("%1 cannot be reached: this machine lacks Qt's PostgreSQL "
                                     "driver (the package libqt5sql5-psql)")
                          .arg(what),
                      errorMessage);
    }
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setConnectOptions(serverConnectOptions(address));
    QString failure;
    if (!db.open()) {
        // libpq's own words say why: down, refused password, unknown database.
        failure = QStringLiteral("%1 cannot be reached: %2")
                      .arg(what, db.lastError().text().simplified());
    } else if (migrate(db, migrations, what, &failure)) {
        rememberConnection(name);
        return db;
    }
    db.close();
    return failed(name, failure, errorMessage);
}

// The socket of a PostgreSQL connection, or -1. libpq is already loaded by Qt's driver when a
// server connection is open; it is looked up at run time so that a school in a folder needs
// nothing of PostgreSQL installed.
int serverSocket(const QSqlDatabase &db)
{
    using SocketOf = int (*)(const void *);
    static const SocketOf socketOf = [] {
        void *library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<SocketOf>(dlsym(library, "PQsocket")) : nullptr;
    }();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!socketOf || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return -1;
    const void *connection = *static_cast<void *const *>(handle.constData());
    return connection ? socketOf(connection) : -1;
}

// Ends operations on a school server that take longer than allowed. libpq waits for an answer
// without a time limit, and a stalled network or server keeps even TCP quiet (the other side's
// kernel acknowledges everything), so the only way out is to shut the connection's socket from
// another thread: the waiting call then fails at once, and the operation reports its failure
// instead of freezing the window that asked.
class ServerWatchdog
{
public:
    static ServerWatchdog &instance()
    {
        // Never destroyed: the thread may outlive static destruction.
        static auto *watchdog = new ServerWatchdog;
        return *watchdog;
    }

    int watch(int socket, int timeoutMs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int id = ++m_lastId;
        m_watched.push_back(
            {id,
             socket,
             std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
             false});
        m_changed.notify_all();
        return id;
    }

    // Stops watching; true when the time ran out and the socket was shut.
    bool release(int id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_watched.begin(); it != m_watched.end(); ++it) {
            if (it->id == id) {
                const bool fired = it->fired;
                m_watched.erase(it);
                return fired;
            }
        }
        return false;
    }

private:
    struct Watched
    {
        int id;
        int socket;
        std::chrono::steady_clock::time_point deadline;
        bool fired;
    };

    ServerWatchdog()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            auto next = std::chrono::steady_clock::time_point::max();
            const auto now = std::chrono::steady_clock::now();
            for (Watched &watched : m_watched) {
                if (watched.fired)
                    continue;
                if (watched.deadline <= now) {
                    // Under the lock: the operation cannot end and close the socket meanwhile.
                    ::shutdown(watched.socket, SHUT_RDWR);
                    watched.fired = true;
                } else {
                    next = std::min(next, watched.deadline);
                }
            }
            if (next == std::chrono::steady_clock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Watched> m_watched;
    int m_lastId = 0;
};

} // namespace

bool execPrepared(QSqlQuery &query)
{
    if (query.exec())
        return true;
    StoreBackend::noteFailure(query.driver(), query.lastError());
    qWarning().noquote() << "data: statement failed:" << query.lastError().text() << "in"
                         << query.lastQuery().left(160);
    return false;
}

bool execFixed(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    StoreBackend::noteFailure(query.driver(), query.lastError());
    qWarning().noquote() << "data: statement failed:" << query.lastError().text() << "in"
                         << statement.left(160);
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
    if (SchoolSettings::isServer()) {
        if (StoreBackend::takeConnectionLost()) {
            // The server dropped this thread's connection: the next statement opens a new one.
            const QString name =
                connectionName(QStringLiteral("server"), SchoolSettings::server().url());
            if (QSqlDatabase::contains(name))
                QSqlDatabase::database(name, false).close();
        }
        return openServerStore(StoreSchema::serverMigrations(), errorMessage);
    }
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

bool DataStore::withServer(const std::function<bool(QSqlDatabase &)> &operation,
                           QString *errorMessage)
{
    constexpr int kRetries = 8;
    bool reopened = false;
    int retries = 0;
    for (;;) {
        StoreBackend::resetFailure();
        QSqlDatabase db = server(errorMessage);
        if (!db.isOpen())
            return false;
        const int socket = StoreBackend::isPostgres(db) ? serverSocket(db) : -1;
        const int watch =
            socket >= 0
                ? ServerWatchdog::instance().watch(socket, SchoolSettings::serverTimeoutMs())
                : 0;
        const bool done = operation(db);
        const bool stalled = watch != 0 && ServerWatchdog::instance().release(watch);
        if (stalled)
            StoreBackend::noteConnectionLost();
        if (done)
            return true;
        if (stalled) {
            // A stalled server: say so, and open a new connection next time, but do not wait
            // through a second time-out now.
            if (errorMessage)
                *errorMessage = QStringLiteral("the school server (%1) did not answer within %2 s")
                                    .arg(SchoolSettings::server().url())
                                    .arg(SchoolSettings::serverTimeoutMs() / 1000.0);
            qWarning().noquote() << "data: the school server did not answer in time";
            return false;
        }
        const StoreBackend::Failure failure = StoreBackend::lastFailure();
        if (failure.connectionLost && !reopened) {
            reopened = true;
            qWarning().noquote() << "data: the school server dropped the connection; reconnecting";
            continue;
        }
        if (failure.retry && retries < kRetries) {
            // Back off a little, more each time and not in step with the other writer.
            ++retries;
            QThread::msleep(QRandomGenerator::global()->bounded(5, 20) * retries);
            continue;
        }
        return false;
    }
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

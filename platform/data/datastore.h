#pragma once

// The two stores and their connections. The local store is SQLite; the school store is SQLite in
// the school's folder, or PostgreSQL on a school server (SchoolSettings). Every thread gets its
// own connection to each store (Qt SQL connections may not cross threads); the first one opened
// in a process checks the schema and brings it up to date through the numbered migrations.

#include <QSqlDatabase>
#include <QString>

#include <functional>

class DataStore
{
public:
    // <school>/school.db: users, classes, textbooks, questions, cases, publications, submissions.
    static QString serverPath();
    // <data location>/guidance_local.db: local cases, view history.
    static QString localPath();

    // The calling thread's open connection, or an invalid QSqlDatabase with the reason. A store
    // that cannot be opened, is not an SQLite file, or was written by a newer schema is left
    // exactly as it is. A server connection that was lost is opened anew.
    static QSqlDatabase server(QString *errorMessage = nullptr);
    static QSqlDatabase local(QString *errorMessage = nullptr);

    // Opens (and migrates) the school store on the calling thread; false with the reason.
    static bool checkServer(QString *errorMessage);

    // Runs one operation on the calling thread's school connection; false when the store cannot
    // be opened or the operation fails. On a school server, a connection the server dropped (a
    // restart) is opened again and the operation run once more, and a write that PostgreSQL
    // refused as a serialisation failure or deadlock is run again, a few times.
    static bool withServer(const std::function<bool(QSqlDatabase &)> &operation,
                           QString *errorMessage = nullptr);

    static int serverSchemaVersion();
    static int localSchemaVersion();

    // Closes the calling thread's connections (a worker thread calls it before it ends).
    static void closeThreadConnections();
};

// Runs one prepared statement; logs and returns false on failure (and notes the failure for
// DataStore::withServer).
class QSqlQuery;
bool execPrepared(QSqlQuery &query);
// The same for a fixed statement without values.
bool execFixed(QSqlQuery &query, const QString &statement);

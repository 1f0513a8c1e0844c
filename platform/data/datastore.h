#pragma once

// The two SQLite stores and their connections. Every thread gets its own connection to each
// store (Qt SQL connections may not cross threads); the first one opened in a process checks
// the schema and brings it up to date through the numbered migrations.

#include <QSqlDatabase>
#include <QString>

class DataStore
{
public:
    // <school>/school.db: users, classes, textbooks, questions, cases, publications, submissions.
    static QString serverPath();
    // <data location>/guidance_local.db: local cases, view history.
    static QString localPath();

    // The calling thread's open connection, or an invalid QSqlDatabase with the reason. A store
    // that cannot be opened, is not an SQLite file, or was written by a newer schema is left
    // exactly as it is.
    static QSqlDatabase server(QString *errorMessage = nullptr);
    static QSqlDatabase local(QString *errorMessage = nullptr);

    // Opens (and migrates) the school store on the calling thread; false with the reason.
    static bool checkServer(QString *errorMessage);

    static int serverSchemaVersion();
    static int localSchemaVersion();

    // Closes the calling thread's connections (a worker thread calls it before it ends).
    static void closeThreadConnections();
};

// Runs one prepared statement; logs and returns false on failure.
class QSqlQuery;
bool execPrepared(QSqlQuery &query);

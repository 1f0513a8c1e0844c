#pragma once

#include <QString>
#include <QStringList>

// Where a PostgreSQL school lives. The password is never part of it: libpq takes it from
// PGPASSWORD or the password file (~/.pgpass, or PGPASSFILE), so it shows in no command line,
// process list or log.
struct SchoolServerAddress
{
    QString user;
    QString host;
    int port = 5432;
    QString database;
    // libpq options from the address's query (sslmode=...), as "key=value" words.
    QStringList options;

    // postgresql://user@host:port/database[?options]
    QString url() const;
    bool isValid() const { return !host.isEmpty() && !database.isEmpty(); }

    static bool looksLikeServer(const QString &text);
    // False with the reason for anything but a complete address without a password.
    static bool parse(const QString &text, SchoolServerAddress *out, QString *errorMessage);
};

// Where the school's store lives. Several host processes (a teacher and students) share one
// school by pointing at the same folder, or, across machines, at the same PostgreSQL server.
class SchoolSettings
{
public:
    // The school's folder. For a school in a folder (SQLite) it holds the store and the file
    // store; for a school on a server, just the file store, which every host must reach.
    // Default: <data location>/school
    static QString schoolDir();
    // A school in a folder; an empty folder restores the default.
    static void setSchoolDir(const QString &dir);
    // A folder or a PostgreSQL address (postgresql://user@host:port/dbname); false with the
    // reason when the address is malformed or carries a password.
    static bool setSchool(const QString &school, QString *errorMessage);
    // The folder of a server school's files (empty: the default, <data location>/school).
    static void setFilesRoot(const QString &dir);
    // The school's file store: <school>/files
    static QString filesDir();

    static bool isServer();
    static SchoolServerAddress server();
    // What to call the school in a message: its folder or its address (never a password).
    static QString describe();

    // How long one operation on a school server may take before it is given up (a stalled
    // network), in milliseconds.
    static int serverTimeoutMs();
    static void setServerTimeoutMs(int timeoutMs);
};

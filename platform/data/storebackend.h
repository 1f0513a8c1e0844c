#pragma once

// What differs between the two backends of the school store, kept in this one place: SQLite in a
// folder (the built-in default, one machine) and PostgreSQL on a school server (many machines).
// Every statement elsewhere is written so that both accept it (ON CONFLICT instead of INSERT OR
// IGNORE, times as milliseconds in integer columns, ids made by the program).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlDriver;
class QSqlError;

namespace StoreBackend {

bool isPostgres(const QSqlDatabase &db);
bool isPostgres(const QSqlDriver *driver);

// A schema statement as written for SQLite, in the other backend's words: 64-bit integers,
// BYTEA for blobs, and an identity column for the change log's sequence.
QString schemaStatement(const QString &statement, bool postgres);

// Starts a write. SQLite takes the write lock at once (two processes that both read first and
// then write would deadlock); PostgreSQL runs it serialisable, so the checks a write makes
// before it writes hold, and a conflict is reported as a serialisation failure to retry.
QString beginWrite(const QSqlDatabase &db);

// Taken before a change is logged. Sequence numbers are handed out when a row is inserted, not
// when it commits, so two writers of a server could commit 10 before 9 and an updater that
// has read up to 10 would never see 9. Holding this lock from the first change to the commit
// makes the log's order the commit order. Empty for SQLite, whose writes are serial anyway.
QString lockChangeLog(const QSqlDatabase &db);

// The schema version a store records (0 for a new store); false with the reason when it cannot
// be read. SQLite keeps it in PRAGMA user_version, PostgreSQL in a table of its own.
bool readSchemaVersion(QSqlDatabase &db, int *version, QString *reason);
// Starts the transaction a migration runs in, holding off every other process's migration.
QStringList beginMigration(const QSqlDatabase &db);
// Records the version inside the migration's transaction.
QStringList recordSchemaVersion(const QSqlDatabase &db, int version);

// After copying the change log with its sequence numbers, the next number follows the last.
QString resetChangeSequence(const QSqlDatabase &db);

// How a failed statement should be handled.
struct Failure
{
    bool retry = false;          // a serialisation failure or deadlock: run the write again
    bool connectionLost = false; // the server went away (restart, network): reconnect
};
Failure classify(const QSqlDriver *driver, const QSqlError &error);

// The calling thread's record of its last failure since reset: the data layer notes every
// failed statement here so that DataStore::withServer can decide what to do.
void resetFailure();
void noteFailure(const QSqlDriver *driver, const QSqlError &error);
Failure lastFailure();
// Whether a connection was lost on this thread since the last call (and forgets it): the next
// operation then opens a new connection instead of using the dead one.
bool takeConnectionLost();
// The connection was given up on (a stalled server): the next operation opens a new one.
void noteConnectionLost();

} // namespace StoreBackend

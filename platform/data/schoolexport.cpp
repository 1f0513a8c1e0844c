/*
 * Copies a school from a SQLite store into an empty PostgreSQL store, table by table, inside one
 * transaction on the target. schoolTables builds the table list from the CREATE TABLE statements
 * of the server migrations. copySchool first checks which way the copy goes and that each of those
 * tables is empty on the target. It then opens the transaction, calls copyTable for each table in
 * migration order and runs the backend's change-sequence reset before committing. Any failure
 * after BEGIN rolls the target back, so it is left as it was.
 */
#include "schoolexport.h"

#include "datastore.h"
#include "storebackend.h"
#include "storeschema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace SchoolExport {

// Read from our own schema, so that a table added later is copied too.
QStringList schoolTables()
{
    // Matches only statements that begin exactly with "CREATE TABLE", a lower-case name and "("
    // with no space between; "CREATE TABLE cases(guid ..." yields "cases", and a statement of any
    // other form adds nothing.
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE ([a-z_]+)\\("));
    QStringList tables;
    for (const QStringList &migration : StoreSchema::serverMigrations()) {
        for (const QString &statement : migration) {
            const QRegularExpressionMatch match = create.match(statement);
            if (match.hasMatch())
                tables.append(match.captured(1));
        }
    }
    return tables;
}

namespace {

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    // Names are lower-cased so that a source column and a target column compare equal whatever
    // case each driver reports them in.
    const QSqlRecord record = db.record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i).toLower());
    return columns;
}

bool copyTable(QSqlDatabase &source,
               QSqlDatabase &target,
               const QString &table,
               int *rows,
               QString *errorMessage)
{
    // The column list comes from the source. The target may have extra columns, which the insert
    // leaves out, but a source column missing on the target stops the copy before any row is
    // written.
    const QStringList columns = columnsOf(source, table);
    QStringList targetColumns = columnsOf(target, table);
    for (const QString &column : columns) {
        if (!targetColumns.contains(column)) {
            *errorMessage = QStringLiteral("the server school's table %1 lacks the column %2")
                                .arg(table, column);
            return false;
        }
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    // Table and column names come from our own schema, never from outside.
    QSqlQuery read(source);
    // Forward-only: the rows are read once, in order, and need not be kept for scrolling back.
    read.setForwardOnly(true);
    if (!execFixed(
            read,
            QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table))) {
        *errorMessage =
            QStringLiteral("the table %1 cannot be read: %2").arg(table, read.lastError().text());
        return false;
    }
    // One prepared insert is reused for every row, with one "?" per source column in the SELECT's
    // order, so value i binds to column i.
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                            .arg(table,
                                 columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", "))))) {
        *errorMessage = insert.lastError().text();
        return false;
    }
    *rows = 0;
    // *rows, set to 0 just above, counts the rows written so far; copySchool puts it in the
    // summary.
    while (read.next()) {
        for (int i = 0; i < columns.size(); ++i)
            insert.bindValue(i, read.value(i));
        if (!execPrepared(insert)) {
            *errorMessage = QStringLiteral("a row of %1 cannot be written: %2")
                                .arg(table, insert.lastError().text());
            return false;
        }
        ++*rows;
    }
    return true;
}

} // namespace

bool copySchool(QSqlDatabase &source, QSqlDatabase &target, QString *errorMessage, QString *summary)
{
    QString reason;
    // Only SQLite to PostgreSQL: a PostgreSQL source or a target that is not PostgreSQL is refused
    // before anything is read.
    if (!StoreBackend::isPostgres(target) || StoreBackend::isPostgres(source)) {
        *errorMessage = QStringLiteral("a school is copied from a folder onto a school server");
        return false;
    }
    const QStringList tables = schoolTables();
    // Only into a new school: merging two schools would mix their users and ids.
    for (const QString &table : tables) {
        QSqlQuery probe(target);
        // LIMIT 1 stops each probe at its first row. The probes run before BEGIN and write
        // nothing.
        if (!execFixed(probe, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table))) {
            *errorMessage = QStringLiteral("the server school cannot be read: %1")
                                .arg(probe.lastError().text());
            return false;
        }
        if (probe.next()) {
            *errorMessage =
                QStringLiteral("the server school is not empty (its table %1 has rows); "
                               "a school is copied only into a new one")
                    .arg(table);
            return false;
        }
    }
    QSqlQuery begin(target);
    if (!execFixed(begin, QStringLiteral("BEGIN"))) {
        *errorMessage = begin.lastError().text();
        return false;
    }
    QStringList copied;
    bool ok = true;
    for (const QString &table : tables) {
        int rows = 0;
        if (!copyTable(source, target, table, &rows, errorMessage)) {
            ok = false;
            break;
        }
        // One "table rows" entry per copied table, such as "users 12", joined later with ", ".
        copied.append(QStringLiteral("%1 %2").arg(table).arg(rows));
    }
    if (ok) {
        QSqlQuery sequence(target);
        // The sequence reset runs inside the same transaction, so if it fails the copied rows are
        // rolled back as well.
        ok = execFixed(sequence, StoreBackend::resetChangeSequence(target));
        if (!ok)
            *errorMessage = sequence.lastError().text();
    }
    QSqlQuery end(target);
    if (!ok) {
        // The result of ROLLBACK is not checked; errorMessage already holds the first failure.
        end.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!execFixed(end, QStringLiteral("COMMIT"))) {
        *errorMessage = end.lastError().text();
        return false;
    }
    if (summary)
        *summary = copied.join(QStringLiteral(", "));
    return true;
}

} // namespace SchoolExport

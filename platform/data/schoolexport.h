#pragma once

// Moves a school that outgrew one machine onto a school server: every table of the school store
// is copied, row for row, from the folder's SQLite store into a PostgreSQL school. The school's
// files stay where they are; the hosts name that folder as the server school's file folder.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace SchoolExport {

// The school store's tables, in the order the migrations make them.
QStringList schoolTables();

// Copies `source` (a school store at the newest schema) into `target` (a school server store at
// the newest schema, with no rows yet) in one transaction: the target ends with every row or
// with none. False with the reason; `summary` tells what was copied.
bool copySchool(QSqlDatabase &source,
                QSqlDatabase &target,
                QString *errorMessage,
                QString *summary = nullptr);

} // namespace SchoolExport

/*
 * Fills a store with many cases of one teacher and reads them back as the baseline. fill writes
 * each case row with three resource rows, and a delivery row for every fifth case, all between one
 * BEGIN IMMEDIATE and COMMIT. It returns false at the first failed insert. plainRead gives the
 * cost of reading just the case rows in edit order, which the data layer's list is set against.
 */
#pragma once

// A teacher's own list of many cases for the case list benchmarks: each case with its lesson and
// two questions, a fifth of them published, edit times shuffled; and the floor every list is
// measured against, the same case rows read with one plain query.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cstdio>

namespace BenchCases {

inline bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    // On failure the statement text goes to stderr so the failing insert can be found.
    std::fprintf(stderr, "bench: %s\n", qPrintable(query.lastQuery()));
    return false;
}

inline bool fill(QSqlDatabase &db, int kCases, int kTeacher)
{
    QSqlQuery begin(db);
    begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Edit times are minutes counted back from now. The latest, index kCases − 1, falls one minute
    // before now.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(kCases) * 60000;
    for (int i = 0; i < kCases; ++i) {
        const QString guid = QUuid::createUuid().toString();
        // The factor shares no divisor with 10000, so i maps one to one onto 0…9999 and every
        // minute is used once. For example, i = 1 gives minute 7919 and i = 2 gives 15838 % 10000
        // = 5838. The largest product, 9999 × 7919, fits in int.
        const qint64 time = start + qint64(i * 7919 % kCases) * 60000; // shuffled edit times
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO cases(guid, user_id, name, grade_code, subject_code, remark, folder_guid, "
            "duration, create_time, edit_time) VALUES(?, ?, ?, '07', 'SX', '', ?, 300, ?, ?)"));
        insert.addBindValue(guid);
        insert.addBindValue(kTeacher);
        insert.addBindValue(QStringLiteral("导学案 %1").arg(i));
        insert.addBindValue(QUuid::createUuid().toString());
        insert.addBindValue(time);
        insert.addBindValue(time);
        if (!exec(insert))
            return false;
        for (int r = 0; r < 3; ++r) {
            QSqlQuery resource(db);
            resource.prepare(QStringLiteral(
                "INSERT INTO case_resources(case_guid, kind, guid, sort) VALUES(?, ?, ?, ?)"));
            resource.addBindValue(guid);
            // Sort positions run 0 to 2: the first resource gets kind 1 and the other two kind 3.
            resource.addBindValue(r == 0 ? 1 : 3);
            resource.addBindValue(QUuid::createUuid().toString());
            resource.addBindValue(r);
            if (!exec(resource))
                return false;
        }
        // Cases 0, 5, 10 and so on get one delivery each, 2000 of 10000. The delivery uses the
        // case's edit time as its send time.
        if (i % 5 == 0) {
            QSqlQuery delivery(db);
            delivery.prepare(QStringLiteral(
                "INSERT INTO deliveries(guid, publication_guid, case_guid, class_id, sender_id, "
                "name, send_time) VALUES(?, ?, ?, 701, ?, 'x', ?)"));
            delivery.addBindValue(QUuid::createUuid().toString());
            delivery.addBindValue(QUuid::createUuid().toString());
            delivery.addBindValue(guid);
            delivery.addBindValue(kTeacher);
            delivery.addBindValue(time);
            if (!exec(delivery))
                return false;
        }
    }
    QSqlQuery commit(db);
    return commit.exec(QStringLiteral("COMMIT"));
}

// The floor: the case rows alone, already in order, into plain values.
inline int plainRead(QSqlDatabase &db, int kTeacher)
{
    QSqlQuery query(db);
    // Forward-only lets the driver hand out rows without keeping earlier ones for scrolling back.
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT guid, folder_guid, name, duration, edit_time, grade_code, "
                                 "subject_code FROM cases WHERE user_id = ? AND removed = 0 ORDER "
                                 "BY edit_time DESC"));
    query.addBindValue(kTeacher);
    query.exec();
    int rows = 0;
    while (query.next()) {
        const QUuid guid(query.value(0).toString());
        const QString name = query.value(2).toString();
        // Each row is turned into a QUuid and a QString, so the floor includes that conversion.
        // Rows with a null guid or an empty name are not counted.
        rows += guid.isNull() || name.isEmpty() ? 0 : 1;
    }
    return rows;
}

} // namespace BenchCases

// Case list cost: a teacher's own list (kind 15) with 10,000 cases, each with its lesson and two
// questions, a fifth of them published, loaded and sorted through the data layer; against the
// floor of reading the same case rows with one plain query.
#include "datastore.h"
#include "demoschool.h"
#include "guidancedata.h"
#include "schoolsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCases = 10000;
constexpr int kRuns = 15;
constexpr int kTeacher = 1001;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    std::fprintf(stderr, "bench_caselist: %s\n", qPrintable(query.lastQuery()));
    return false;
}

bool fill(QSqlDatabase &db)
{
    QSqlQuery begin(db);
    begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(kCases) * 60000;
    for (int i = 0; i < kCases; ++i) {
        const QString guid = QUuid::createUuid().toString();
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
            resource.addBindValue(r == 0 ? 1 : 3);
            resource.addBindValue(QUuid::createUuid().toString());
            resource.addBindValue(r);
            if (!exec(resource))
                return false;
        }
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
int plainRead(QSqlDatabase &db)
{
    QSqlQuery query(db);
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
        rows += guid.isNull() || name.isEmpty() ? 0 : 1;
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir school;
    SchoolSettings::setSchoolDir(school.path());
    QString error;
    if (!DemoSchool::populate(&error)) {
        std::fprintf(stderr, "bench_caselist: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = DataStore::server();
    if (!fill(db))
        return 1;

    GuidanceData data(kTeacher);
    std::vector<double> layer;
    std::vector<double> floor;
    int count = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        TeachCaseLocalItemListPtr list;
        count = data.GetUserGuidanceList(15, list);
        layer.push_back(timer.nsecsElapsed() / 1e6);
        if (count != kCases || list->first()->editTime < list->last()->editTime
            || list->first()->resources.size() != 3) {
            std::fprintf(stderr, "bench_caselist: wrong list (%d cases)\n", count);
            return 1;
        }
        timer.restart();
        plainRead(db);
        floor.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double layerMs = median(layer);
    const double floorMs = median(floor);
    std::printf("list kind 15, %d cases with 3 resources each (median of %d runs)\n", count, kRuns);
    std::printf("  data layer GetUserGuidanceList: %8.1f ms\n", layerMs);
    std::printf("  baseline, plain query of rows:   %8.1f ms\n", floorMs);
    std::printf("  ratio: %.2f\n", layerMs / floorMs);
    return 0;
}

// Case list cost: a teacher's own list (kind 15) with 10,000 cases, each with its lesson and two
// questions, a fifth of them published, loaded and sorted through the data layer; against the
// floor of reading the same case rows with one plain query.
#include "datastore.h"
#include "demoschool.h"
#include "guidancedata.h"
#include "schoolsettings.h"
#include "benchcases.h"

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
    if (!BenchCases::fill(db, kCases, kTeacher))
        return 1;

    // One data object serves all 15 runs, so each run after the first reads through an object that
    // has already listed once.
    GuidanceData data(kTeacher);
    std::vector<double> layer;
    std::vector<double> floor;
    int count = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        TeachCaseLocalItemListPtr list;
        // The list is an out-parameter that the call fills. The returned count is what the check
        // below compares with kCases.
        count = data.GetUserGuidanceList(15, list);
        layer.push_back(timer.nsecsElapsed() / 1e6);
        // Each run's list must hold every case, newest edit first like plainRead's ORDER BY
        // edit_time DESC, with the three resources fill wrote. The check runs after the time is
        // taken and is not counted.
        if (count != kCases || list->first()->editTime < list->last()->editTime
            || list->first()->resources.size() != 3) {
            std::fprintf(stderr, "bench_caselist: wrong list (%d cases)\n", count);
            return 1;
        }
        // The same timer is restarted for the floor, so each run pairs one data layer read with
        // one plain read.
        timer.restart();
        BenchCases::plainRead(db, kTeacher);
        floor.push_back(timer.nsecsElapsed() / 1e6);
    }
    // With 15 runs each median is the 8th smallest time.
    const double layerMs = median(layer);
    const double floorMs = median(floor);
    std::printf("list kind 15, %d cases with 3 resources each (median of %d runs)\n", count, kRuns);
    std::printf("  data layer GetUserGuidanceList: %8.1f ms\n", layerMs);
    std::printf("  baseline, plain query of rows:   %8.1f ms\n", floorMs);
    // For example, a 120 ms list against a 40 ms floor prints 3.00.
    std::printf("  ratio: %.2f\n", layerMs / floorMs);
    return 0;
}

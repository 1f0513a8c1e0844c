// The teacher's own case window over 10,000 cases in the school store: how long a filter change
// (grade, subject, search text) takes until the first 50 rows are in the browser, and what
// loading the whole list through the data layer costs against a plain query of the same rows.
#include "benchcases.h"
#include "cases/userteachingcasedatamanager.h"
#include "cases/userteachingcasedatasource.h"
#include "cases/userteachingcasewindow.h"
#include "databrowser.h"
#include "datastore.h"
#include "demoschool.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "schoolsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kCases = 10000;
constexpr int kTeacher = 1001;
constexpr int kRuns = 15;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeMs(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Test mode sends Qt's standard locations to test folders, and HOME points at a temporary
    // directory, so nothing the window saves reaches the real user's files; both directories are
    // deleted when main returns.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QTemporaryDir school;
    SchoolSettings::setSchoolDir(school.path());
    QString error;
    if (!DemoSchool::populate(&error)) {
        std::fprintf(stderr, "bench_caselistwindow: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = DataStore::server();
    // Ten thousand cases for teacher 1001. Every case has grade '07' and subject 'SX', so the
    // grade and subject filters below keep all of them.
    if (!BenchCases::fill(db, kCases, kTeacher))
        return 1;
    registerHostModules();
    // The teacher is signed in before the window is built. The window then opens with the same
    // list kind 15 that bench_caselist reads.
    HostUserModule::instance()->signIn(kTeacher);

    UserTeachingCaseWindow window(nullptr, kTeacher, 15);
    window.resize(1366, 768);
    window.show();
    DataBrowser *browser = window.browser();
    // Timing only means something if the window starts with exactly one page of rows; any other
    // count ends the run with exit code 1.
    if (browser->resourceCount() != UserTeachingCaseWindow::kPageSize) {
        std::fprintf(stderr, "bench_caselistwindow: %d rows at first\n", browser->resourceCount());
        return 1;
    }

    // Each change ends with the browser holding the first rows of the new result.
    const std::vector<std::pair<const char *, std::function<void(int)>>> changes = {
        {"search text",
         [&](int run) {
             // Cycles the search through nine texts, run % 9 + 1, so run 0 searches for number 1
             // and run 14 for number 6.
             window.OnBroswerQuery(QStringLiteral("导学案 %1").arg(run % 9 + 1));
         }},
        {"grade",
         [&](int run) {
             // Odd runs pick "07" and even runs pass an empty string, so two runs in a row never
             // repeat the same argument.
             window.OnBroswerGradeChoose(run % 2 ? QStringLiteral("07") : QString());
         }},
        {"subject",
         [&](int run) {
             // Switches between "SX" on odd runs and "ALL" on even runs.
             window.OnBroswerSubjectChoose(run % 2 ? QStringLiteral("SX") : QStringLiteral("ALL"));
         }},
    };
    std::vector<double> all;
    std::printf(
        "teacher's own window, %d cases: filter change to the first 50 rows (median of %d)\n",
        kCases,
        kRuns);
    for (const auto &change : changes) {
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            // Only the handler call is timed. Events it posts are processed after the timer stops,
            // so they add to no run's time and don't spill into the next run.
            times.push_back(timeMs([&] { change.second(run); }));
            app.processEvents();
        }
        all.insert(all.end(), times.begin(), times.end());
        std::printf("  %-12s %8.2f ms\n", change.first, median(times));
    }
    // The median of all 45 times (3 changes × 15 runs) is the 23rd smallest value. A result of 12
    // ms gives a ratio to goal of 0.60.
    const double filterMs = median(all);
    std::printf(
        "  all changes  %8.2f ms (goal <= 20 ms): ratio to goal %.2f\n", filterMs, filterMs / 20.0);

    auto source = window.manager()->dataSource();
    std::vector<double> load;
    std::vector<double> floor;
    for (int run = 0; run < kRuns; ++run) {
        // Each run times the data source's Load and the plain query one after the other, so both
        // meet the same state of the machine.
        load.push_back(timeMs([&] { source->Load(); }));
        floor.push_back(timeMs([&] { BenchCases::plainRead(db, kTeacher); }));
    }
    // The count is checked after timing, against the last Load, so the check itself is not
    // measured.
    if (source->cloudList()->size() != kCases) {
        std::fprintf(
            stderr, "bench_caselistwindow: %d cases loaded\n", int(source->cloudList()->size()));
        return 1;
    }
    const double loadMs = median(load);
    const double floorMs = median(floor);
    std::printf("whole list through the data layer: %8.1f ms; plain query of the rows: %6.1f ms\n",
                loadMs,
                floorMs);
    // For example, 90 ms against a 45 ms floor gives 2.00, exactly at the goal.
    std::printf("  ratio: %.2f (goal <= 2)\n", loadMs / floorMs);
    UserTeachingCaseDataSource::FreeAllInstances();
    return 0;
}

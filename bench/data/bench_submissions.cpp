// A class finishing a lesson at once: 30 student hosts, each on its own connection, submit their
// watch of the same published cases (20 answers each) through the data layer's submission write
// (ServerStore::submitCase, what GuidanceData::SubmitGuidance runs), all at the same moment.
// Measured: the time until every submission is committed, and that none was lost; once against
// a school in a folder (SQLite, one machine) and once against a school on a PostgreSQL server.
//
//   bench_submissions [--server postgresql://user@host:port/db] [--rounds N]
//
// Without --server a private PostgreSQL cluster is started with scripts/school-server in a
// temporary folder and stopped afterwards.
#include "datastore.h"
#include "demoschool.h"
#include "guidancedata.h"
#include "schoolsettings.h"
#include "serverstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kStudents = 30;
constexpr int kAnswers = 20;
// Students get ids 3001 to 3030. The same ids are used in prepareSchool and by the submitting
// threads.
constexpr int kFirstStudent = 3001;
constexpr int kTeacher = DemoSchool::kTeacherWang;

// The outcome of one measurement. Lost submissions are expected − stored, and expected is
// kStudents × deliveries.
struct Result
{
    double ms = 0;
    int submitted = 0; // reported as committed by the data layer
    int stored = 0;    // found in the store afterwards, with all their answers
    int expected = 0;
};

// Binds values in the order given to the query's positional placeholders. Returns whether
// execPrepared ran the statement.
bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return execPrepared(query);
}

// The class of 30 and `rounds` cases published to it; the deliveries the students submit to.
bool prepareSchool(int rounds, QVector<QUuid> *deliveries, QString *error)
{
    // ON CONFLICT DO NOTHING lets the inserts below run into rows that already exist without
    // failing.
    if (!DemoSchool::populate(error))
        return false;
    const bool students = DataStore::withServer([](QSqlDatabase &db) {
        for (int i = 0; i < kStudents; ++i) {
            if (!run(db,
                     QStringLiteral("INSERT INTO users(id, name, role) VALUES(?, ?, 2) "
                                    "ON CONFLICT DO NOTHING"),
                     {kFirstStudent + i, QStringLiteral("学生%1").arg(i + 1)})
                || !run(db,
                        QStringLiteral("INSERT INTO class_members(class_id, user_id) VALUES(?, ?) "
                                       "ON CONFLICT DO NOTHING"),
                        {DemoSchool::kClassOne, kFirstStudent + i}))
                return false;
        }
        return true;
    });
    if (!students) {
        *error = QStringLiteral("the class could not be made");
        return false;
    }
    // Each round creates a case of kAnswers question resources and publishes it to class one. It
    // then reads back that publication's delivery, the one guid students submit to. A missing
    // delivery row fails the whole preparation.
    return DataStore::withServer([&](QSqlDatabase &db) {
        // Cleared here, so the second call from main replaces the folder school's deliveries with
        // the server's.
        deliveries->clear();
        for (int round = 0; round < rounds; ++round) {
            TeachingCaseItem item;
            item.guid = QUuid::createUuid();
            item.name = QStringLiteral("课后练习 %1").arg(round + 1);
            item.userId = kTeacher;
            item.duration = 300;
            for (int q = 0; q < kAnswers; ++q)
                item.resources.append(
                    {TeachingCaseResourceKind::Questions, QUuid::createUuid(), q + 1});
            TeachingCasePublishItem publish;
            publish.userId = kTeacher;
            publish.caseGuid = item.guid;
            publish.publishGuid = QUuid::createUuid();
            publish.classIds = {DemoSchool::kClassOne};
            if (!ServerStore::createCase(db, item) || !ServerStore::publishCase(db, publish))
                return false;
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT guid FROM deliveries WHERE publication_guid = ?"));
            query.addBindValue(publish.publishGuid.toString());
            if (!execPrepared(query) || !query.next())
                return false;
            deliveries->append(QUuid(query.value(0).toString()));
        }
        return true;
    });
}

int storedSubmissions(const QVector<QUuid> &deliveries)
{
    int stored = 0;
    DataStore::withServer([&](QSqlDatabase &db) {
        // Reset inside the lambda, so every time the lambda runs it counts from zero.
        stored = 0;
        for (const QUuid &delivery : deliveries) {
            QSqlQuery query(db);
            query.prepare(
                QStringLiteral("SELECT answers FROM submissions WHERE delivery_guid = ?"));
            query.addBindValue(delivery.toString());
            if (!execPrepared(query))
                return false;
            while (query.next()) {
                const QJsonArray answers =
                    QJsonDocument::fromJson(query.value(0).toByteArray()).array();
                // A submission counts only if its answers parse to a JSON array of exactly
                // kAnswers entries. Unreadable JSON gives an empty array and is not counted.
                stored += answers.size() == kAnswers;
            }
        }
        return true;
    });
    return stored;
}

// Every student host submits to every delivery, all starting at one moment.
Result measure(const QVector<QUuid> &deliveries)
{
    // The mutex and one condition variable form a barrier that works both ways. Threads report
    // ready, and the main thread releases them all at once. Both sides wait on the same variable,
    // hence notify_all.
    std::mutex mutex;
    std::condition_variable go;
    bool started = false;
    int ready = 0;
    std::atomic<int> submitted{0};
    std::vector<std::unique_ptr<QThread>> hosts;
    for (int i = 0; i < kStudents; ++i) {
        // The lambda captures this function's locals by reference. That works only because every
        // thread is waited on before measure returns.
        hosts.emplace_back(QThread::create([&, i] {
            // Each host's connection is open before the class starts submitting.
            DataStore::server();
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++ready;
                // Wakes the main thread, which waits for ready to reach kStudents. Connection
                // opening and thread start-up therefore fall before the timer starts.
                go.notify_all();
                go.wait(lock, [&] { return started; });
            }
            for (const QUuid &delivery : deliveries) {
                TeachingCaseSubmitItem item;
                item.userId = kFirstStudent + i;
                item.caseId = delivery;
                item.playSeconds = 280;
                item.coveredSeconds = 300;
                for (int q = 0; q < kAnswers; ++q) {
                    QuestionAnswerItem answer;
                    answer.questionGuid = QUuid::createUuid();
                    // The mask cycles 1, 2, 4, 8; question 5 gets 1 << 1 = 2. Every third question
                    // (q = 0, 3, …, 18, seven of twenty) gets result code 0.
                    answer.answerMask = 1 << (q % 4);
                    answer.answerText = QStringLiteral("答案 %1").arg(q + 1);
                    answer.resultCode = q % 3 == 0 ? 0 : 1;
                    item.answers.append(answer);
                }
                // The counter is atomic because all 30 threads increment it at once.
                if (DataStore::withServer(
                        [&](QSqlDatabase &db) { return ServerStore::submitCase(db, item); }))
                    ++submitted;
            }
            // Each thread closes the connections it opened before it ends.
            DataStore::closeThreadConnections();
        }));
        hosts.back()->start();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return ready == kStudents; });
    }
    // The timer starts only after all hosts are ready, and it stops once the last thread has been
    // joined.
    QElapsedTimer timer;
    timer.start();
    {
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
    }
    go.notify_all();
    for (auto &host : hosts)
        host->wait();
    Result result;
    result.ms = timer.nsecsElapsed() / 1e6;
    result.submitted = submitted;
    result.expected = kStudents * deliveries.size();
    result.stored = storedSubmissions(deliveries);
    return result;
}

void print(const char *name, const Result &result)
{
    // Throughput is expected submissions per second. For example, 300 submissions in 1500 ms
    // prints 200/s.
    std::printf("  %-28s %8.1f ms to all committed, %6.0f submissions/s, %d of %d committed, "
                "%d stored with all answers, %d lost\n",
                name,
                result.ms,
                result.expected * 1000.0 / result.ms,
                result.submitted,
                result.expected,
                result.stored,
                result.expected - result.stored);
}

QString startServer(const QString &dir)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Stderr is forwarded to this process. Stdout, trimmed, is taken as the server address. A
    // timeout after 120 s or a non-zero exit gives an empty string.
    script.start(QStringLiteral(SCHOOL_SERVER_SCRIPT), {dir});
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        return QString();
    return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // When the flag is absent, indexOf returns -1 and value(0) is the program name, hence the
    // clear below.
    QString server = args.value(args.indexOf(QStringLiteral("--server")) + 1);
    if (!args.contains(QStringLiteral("--server")))
        server.clear();
    int rounds = 10;
    if (args.contains(QStringLiteral("--rounds")))
        rounds = qMax(1, args.value(args.indexOf(QStringLiteral("--rounds")) + 1).toInt());

    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QTemporaryDir folderSchool;
    QString error;

    // The school in a folder.
    SchoolSettings::setSchoolDir(folderSchool.path());
    QVector<QUuid> deliveries;
    if (!prepareSchool(rounds, &deliveries, &error)) {
        std::fprintf(stderr, "bench_submissions: %s\n", qPrintable(error));
        return 1;
    }
    // The folder school is measured first. The server school then replaces it through
    // SchoolSettings::setSchool.
    const Result sqlite = measure(deliveries);

    // The school on a server.
    QTemporaryDir cluster;
    if (server.isEmpty()) {
        server = startServer(cluster.path());
        if (server.isEmpty()) {
            std::fprintf(stderr, "bench_submissions: no PostgreSQL server could be started\n");
            return 1;
        }
        // The password file is pointed at only for a cluster started here. A server given with
        // --server uses the environment as it is.
        qputenv("PGPASSFILE", QFile::encodeName(cluster.filePath(QStringLiteral("pgpass"))));
    }
    QTemporaryDir serverFiles;
    if (!SchoolSettings::setSchool(server, &error)) {
        std::fprintf(stderr, "bench_submissions: %s\n", qPrintable(error));
        return 1;
    }
    SchoolSettings::setFilesRoot(serverFiles.path());
    Result postgres;
    const bool prepared = prepareSchool(rounds, &deliveries, &error);
    if (prepared)
        postgres = measure(deliveries);
    // The main thread's connections are closed before the cluster is stopped. The stop runs even
    // when preparation failed, before the error exit.
    DataStore::closeThreadConnections();
    // The school-url file is checked as the sign that the script started a cluster in this folder.
    if (cluster.isValid() && QFileInfo::exists(cluster.filePath(QStringLiteral("school-url")))) {
        QProcess::execute(QStringLiteral(SCHOOL_SERVER_SCRIPT),
                          {QStringLiteral("--stop"), cluster.path()});
    }
    if (!prepared) {
        std::fprintf(stderr, "bench_submissions: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("%d student hosts (one connection each) submit %d watches of %d answers each, "
                "all at once, on one machine\n",
                kStudents,
                rounds,
                kAnswers);
    print("school in a folder (SQLite)", sqlite);
    print("school server (PostgreSQL)", postgres);
    std::printf("  ratio PostgreSQL / SQLite: %.2f\n", postgres.ms / sqlite.ms);
    // The exit code is 0 only if both stores kept every submission with all its answers.
    return sqlite.stored == sqlite.expected && postgres.stored == postgres.expected ? 0 : 1;
}

// Tallies a class of 60 students over a case of 50 questions (every fifth a composite of three
// parts) into the rows of the statistics window: student rows, question rows with option
// counters, item analysis and the watch strip of a 45-minute case. Prints the median of 21 runs
// against the goal of 50 ms (ratio goal / median: above 1 meets it).

#include "statistics/casetally.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace CaseTally;

namespace {

// Builds the case and the class once, outside the timing, from one seeded generator, so every run
// tallies the same data. Each timed run then rebuilds the question rows from the questions,
// tallies every student into them and derives the other window outputs from those rows and
// students. makeQuestion gives each question a random one-bit answer mask, one of the four
// options.
ExerciseContentDetailsPtr makeQuestion(int type, std::mt19937 &random)
{
    auto q = ExerciseContentDetailsPtr::create();
    q->guid = QUuid::createUuid();
    q->type = type;
    q->name = QStringLiteral("题目");
    q->answerMask = 1 << (random() % 4);
    q->answer = QStringLiteral("1@!$!@答案@!|!@Two");
    return q;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::mt19937 random(11);
    ExerciseContentDetailsList questions;
    for (int i = 0; i < 50; ++i) {
        // Indices 4, 9, … 49: ten composites of three parts each, the last part of type 7, the
        // others of type 1.
        if (i % 5 == 4) {
            auto composite = makeQuestion(6, random);
            for (int part = 0; part < 3; ++part)
                composite->subQuestions.append(makeQuestion(part == 2 ? 7 : 1, random));
            questions.append(composite);
        } else {
            questions.append(makeQuestion(1 + int(random() % 5), random));
        }
    }
    const qint64 duration = 45 * 60;
    QVector<StudentRecord> students;
    for (int s = 0; s < 60; ++s) {
        StudentRecord student;
        student.number = QString::number(s + 1);
        student.name = QStringLiteral("学生%1").arg(s + 1);
        student.secondsViewed = random() % duration;
        student.finishTime = QDateTime::currentDateTime();
        for (const auto &q : questions) {
            // A composite gets one answer per part, indexed 0 to 2. A plain question gets one
            // answer with part -1.
            if (q->type == 6) {
                for (int part = 0; part < q->subQuestions.size(); ++part)
                    student.answers.append({q->guid, part, int(1 << (random() % 4)),
                                            QStringLiteral("1@!$!@答案@!|!@two"), 4});
            } else {
                student.answers.append({q->guid, -1, int(1 << (random() % 4)),
                                        QStringLiteral("文字"), random() % 2 ? 4 : 1});
            }
        }
        for (int k = 0; k < 20; ++k) {
            // Starts are in milliseconds within the 45 minutes, lengths under two minutes. A
            // stretch that starts near the end can run past the case's duration.
            const qint64 start = qint64(random() % duration) * 1000;
            student.stretches.append({start, start + qint64(random() % 120000)});
        }
        students.append(student);
    }

    QVector<double> times;
    // Adds up the sizes of every result and prints them, so each call's output is used.
    int sink = 0;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Built inside the timed run, so each run includes making the rows as well as tallying
        // into them.
        QVector<QuestionRow> rows = questionRows(questions);
        tally(rows, students);
        sink += questionRowsJson(rows, students.size()).size();
        sink += studentRows(students, duration).size();
        sink += itemAnalysis(rows, students).size();
        sink += watchStrip(students, duration).size();
        sink += summarize(students, duration).finished;
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 21 sorted times, index 10 is the true median.
    const double median = times.at(times.size() / 2);
    std::printf("bench_casetally: 60 students x 50 questions, median %.2f ms (min %.2f, max %.2f)"
                "; goal 50 ms, ratio %.1f (%d)\n",
                median, times.first(), times.last(), 50.0 / median, sink);
    return 0;
}

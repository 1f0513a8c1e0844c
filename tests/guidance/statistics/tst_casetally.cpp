// The figures of a case's statistics against values worked out by hand.

#include "statistics/casetally.h"

#include <QJsonObject>
#include <QtTest>

// Registering Stretch lets QVector<QVector<Stretch>> serve as a data column in strip_data.
Q_DECLARE_METATYPE(CaseTally::Stretch)

using namespace CaseTally;

namespace {

// Each call makes a fresh guid, so two questions of the same type never share answers; answerMask
// and answer hold the reference answer.
ExerciseContentDetailsPtr question(int type, int answerMask = 0, const QString &answer = {})
{
    auto q = ExerciseContentDetailsPtr::create();
    q->guid = QUuid::createUuid();
    q->type = type;
    q->name = QStringLiteral("题%1").arg(type);
    q->answerMask = answerMask;
    q->answer = answer;
    return q;
}

// sub -1 marks an answer to a plain question, and 0 upward names a part of a composite. result is
// the mark code judge reads: the judging rows treat 1 as marked right and 4 as compare with the
// reference.
StudentAnswer answerOf(const QUuid &guid, int mask, int result, const QString &text = {},
                       int sub = -1)
{
    StudentAnswer a;
    a.questionGuid = guid;
    a.subIndex = sub;
    a.mask = mask;
    a.result = result;
    a.text = text;
    return a;
}

// A submitted student; the finish time set here is what sets the record apart from a default
// StudentRecord in summarize and itemAnalysis.
StudentRecord finished(qint64 viewed = 60)
{
    StudentRecord s;
    s.secondsViewed = viewed;
    s.finishTime = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    return s;
}

} // namespace

class TestCaseTally : public QObject
{
    Q_OBJECT
private slots:
    void durations_data();
    void durations();
    void viewRates_data();
    void viewRates();
    void summaryCounts();
    void judging_data();
    void judging();
    void tallyRows();
    void compositeLabelsAndParts();
    void questionOfRow_data();
    void questionOfRow();
    void itemAnalysisByHand();
    void itemAnalysisSmallClass();
    void ownResults();
    void strip_data();
    void strip();
};

void TestCaseTally::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("an hour") << qint64(3600) << "1:00:00";
    QTest::newRow("under a minute") << qint64(59) << "0:00:59";
    // 3725 s is 1 h, 2 min and 5 s; minutes and seconds are padded to two digits, hours are not.
    QTest::newRow("padded minutes and seconds") << qint64(3725) << "1:02:05";
    QTest::newRow("hours past two digits") << qint64(100 * 3600 + 1) << "100:00:01";
    // Negative seconds are clamped to zero rather than shown with a sign.
    QTest::newRow("negative reads as nothing") << qint64(-5) << "0:00:00";
}

void TestCaseTally::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(seconds), text);
}

void TestCaseTally::viewRates_data()
{
    QTest::addColumn<qint64>("viewed");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("rate");
    QTest::newRow("case without duration") << qint64(30) << qint64(0) << 0;
    // 1 s of 3600 s is 0.03 %; the expected 1 shows that any viewing gives at least 1.
    QTest::newRow("one second of an hour is not 0") << qint64(1) << qint64(3600) << 1;
    QTest::newRow("nothing viewed") << qint64(0) << qint64(3600) << 0;
    // 2 of 3 is 66.7 %, truncated to 66.
    QTest::newRow("rounded down") << qint64(2) << qint64(3) << 66;
    QTest::newRow("all of it") << qint64(3600) << qint64(3600) << 100;
    // The rate is capped at 100.
    QTest::newRow("more than the case holds") << qint64(7200) << qint64(3600) << 100;
    QTest::newRow("negative seconds") << qint64(-10) << qint64(3600) << 0;
}

void TestCaseTally::viewRates()
{
    QFETCH(qint64, viewed);
    QFETCH(qint64, duration);
    QFETCH(int, rate);
    QCOMPARE(viewRate(viewed, duration), rate);
}

void TestCaseTally::summaryCounts()
{
    // Four students against a 600 s case: full view, 599 s, unfinished, and finished with nothing
    // viewed. finished plus unfinished, and the three view buckets, each add up to the 4 students.
    QVector<StudentRecord> students{finished(600), finished(599), StudentRecord(), finished(0)};
    students[2].secondsViewed = 600; // viewed everything, never finished: not viewed
    const Summary s = summarize(students, 600);
    QCOMPARE(s.students, 4);
    QCOMPARE(s.finished, 3);
    QCOMPARE(s.unfinished, 1);
    QCOMPARE(s.fullyViewed, 1);
    QCOMPARE(s.partlyViewed, 2);
    QCOMPARE(s.notViewed, 1);

    const QJsonArray rows = studentRows(students, 600);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[1].toObject().value("viewtimestr").toString(), QString("0:09:59"));
    QCOMPARE(rows[1].toObject().value("alltimestr").toString(), QString("0:10:00"));
    // 599 / 600 is 99.8 %, truncated to 99.
    QCOMPARE(rows[1].toObject().value("viewrate").toInt(), 99);
    QCOMPARE(rows[0].toObject().value("overtime").toString(), QString("2026-12-01 09:30"));
    // An unfinished student has an empty overtime.
    QCOMPARE(rows[2].toObject().value("overtime").toString(), QString());
}

void TestCaseTally::judging_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("correctMask");
    QTest::addColumn<QString>("correctText");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("verdict");
    // Verdict values are stored as ints so the rows can hold them in an int column.
    const int no = int(Verdict::NotAnswered), unmarked = int(Verdict::Unmarked),
              right = int(Verdict::Correct), wrong = int(Verdict::Wrong);
    // result 1 wins over the mask: 2 against a correct 1 still counts right.
    QTest::newRow("single marked right") << 1 << 1 << "" << 2 << "" << 1 << right;
    QTest::newRow("single compared equal") << 1 << 2 << "" << 2 << "" << 4 << right;
    QTest::newRow("multiple compared unequal") << 2 << 5 << "" << 1 << "" << 4 << wrong;
    QTest::newRow("judgement compared") << 3 << 1 << "" << 1 << "" << 4 << right;
    QTest::newRow("indefinite compared") << 5 << 6 << "" << 6 << "" << 4 << right;
    // result 2 is no code judge knows, so the answer is wrong even though the masks match.
    QTest::newRow("unknown code is wrong") << 1 << 1 << "" << 1 << "" << 2 << wrong;
    // A choice with mask 0 is not answered, whatever text it holds.
    QTest::newRow("choice without a mask is not answered") << 1 << 1 << "" << 0 << "x" << 1 << no;
    QTest::newRow("type 0 never compares") << 0 << 1 << "" << 1 << "" << 4 << wrong;
    // Bit 12 lies above the options, so the mask is wrong although bit 0 matches.
    QTest::newRow("bit above the options") << 1 << 1 << "" << (1 | 1 << 12) << "" << 4 << wrong;
    // Subjective answers with text come out Unmarked, not Correct, even with result 1.
    QTest::newRow("subjective with text") << 4 << 0 << "" << 0 << "我的答案" << 1 << unmarked;
    QTest::newRow("subjective empty") << 4 << 0 << "" << 0 << "" << 1 << no;
    // Pieces after the flag are compared one by one; Paris/paris and rome/ROME are expected to
    // match.
    QTest::newRow("blank compared ignoring case")
        << 7 << 0 << "1@!$!@Paris@!|!@rome" << 0 << "1@!$!@paris@!|!@ROME" << 4 << right;
    QTest::newRow("blank with another piece")
        << 7 << 0 << "1@!$!@Paris@!|!@rome" << 0 << "1@!$!@paris@!|!@oslo" << 4 << wrong;
    // Fewer answer pieces than reference blanks is wrong.
    QTest::newRow("blank with fewer pieces")
        << 7 << 0 << "1@!$!@a@!|!@b" << 0 << "1@!$!@a" << 4 << wrong;
    // For a blank, result 1 counts right without comparing. Empty text is not answered even with
    // result 4, as the next row shows.
    QTest::newRow("blank marked right") << 7 << 0 << "x" << 0 << "y" << 1 << right;
    QTest::newRow("blank empty") << 7 << 0 << "x" << 0 << "" << 4 << no;
}

void TestCaseTally::judging()
{
    QFETCH(int, type);
    QFETCH(int, correctMask);
    QFETCH(QString, correctText);
    QFETCH(int, mask);
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(int, verdict);
    QuestionRow row;
    row.type = type;
    row.correctMask = correctMask;
    row.correctText = correctText;
    StudentAnswer a;
    a.mask = mask;
    a.text = text;
    a.result = result;
    QCOMPARE(int(judge(row, a)), verdict);
}

void TestCaseTally::tallyRows()
{
    const auto single = question(1, 1);    // A is right
    const auto multiple = question(2, 5);  // A and C
    const auto subjective = question(4);
    const auto unanswered = question(1, 2);
    // One row per plain question, in the order given.
    QVector<QuestionRow> rows = questionRows({single, multiple, subjective, unanswered});
    QCOMPARE(rows.size(), 4);

    // Three submitted students. The third also answers a guid no row holds, and that answer must
    // change no count.
    QVector<StudentRecord> students(3, finished());
    students[0].answers = {answerOf(single->guid, 1, 4), answerOf(multiple->guid, 5, 4),
                           answerOf(subjective->guid, 0, 0, QStringLiteral("见解"))};
    students[1].answers = {answerOf(single->guid, 2, 4), answerOf(multiple->guid, 5, 1)};
    students[2].answers = {answerOf(single->guid, 1, 1), answerOf(multiple->guid, 1, 4),
                           answerOf(QUuid::createUuid(), 1, 1)}; // no longer in the case
    tally(rows, students);

    // Counts and rates come as text, while answercount and studentcount are numbers. Rates are
    // truncated: 2 of 3 is 66%, 1 of 3 is 33%.
    const QJsonArray json = questionRowsJson(rows, students.size());
    const QJsonObject first = json[0].toObject();
    QCOMPARE(first.value("num").toString(), QString("1"));
    QCOMPARE(first.value("answercount").toInt(), 3);
    QCOMPARE(first.value("correctcount").toString(), QString("2"));
    QCOMPARE(first.value("correctrate").toString(), QString("66%"));
    QCOMPARE(first.value("wrongcount").toString(), QString("1"));
    QCOMPARE(first.value("wrongrate").toString(), QString("33%"));
    // answerN counts picks of option N: the first and third students picked A (mask 1), the second
    // picked B (mask 2). With no picks, answer2 is empty text, not 0.
    QCOMPARE(first.value("answer0").toString(), QString("2"));
    QCOMPARE(first.value("answer1").toString(), QString("1"));
    QCOMPARE(first.value("answer2").toString(), QString());
    QCOMPARE(first.value("studentcount").toInt(), 3);

    // Bits A and C add to the counters 0 and 2.
    const QJsonObject second = json[1].toObject();
    // Right here: mask 5 with result 4, and mask 5 with result 1. The third student's mask 1 lacks
    // C and is wrong. A was picked by all three students and C by two.
    QCOMPARE(second.value("correctanswer").toInt(), 5);
    QCOMPARE(second.value("answer0").toString(), QString("3"));
    QCOMPARE(second.value("answer2").toString(), QString("2"));
    QCOMPARE(second.value("correctcount").toString(), QString("2"));

    const QJsonObject third = json[2].toObject();
    // Only the first student wrote text for the subjective question. It cannot be marked, so its
    // counts and rates read -.
    QCOMPARE(third.value("answercount").toInt(), 1);
    for (const char *key : {"correctcount", "correctrate", "wrongcount", "wrongrate"})
        QCOMPARE(third.value(key).toString(), QString("-"));

    const QJsonObject fourth = json[3].toObject();
    // Nobody answered the fourth question, so its rate reads - instead of being worked out from
    // zero answers.
    QCOMPARE(fourth.value("answercount").toInt(), 0);
    QCOMPARE(fourth.value("correctrate").toString(), QString("-"));
}

void TestCaseTally::compositeLabelsAndParts()
{
    const auto composite = question(6);
    // The parts are a single choice with A right and a blank whose reference is x under flag 1.
    composite->subQuestions = {question(1, 1), question(7, 0, QStringLiteral("1@!$!@x"))};
    const auto after = question(3, 1);
    QVector<QuestionRow> rows = questionRows({question(1, 1), composite, after});
    QStringList labels;
    for (const QuestionRow &row : rows)
        labels << row.label;
    // A composite gives its own row, labelled with its number, followed by one row per part
    // labelled number-part.
    QCOMPARE(labels, QStringList({"1", "2", "2-1", "2-2", "3"}));
    // Part rows carry the composite's guid and a zero-based subIndex, so answers are matched to
    // them by guid plus sub.
    QCOMPARE(rows[2].guid, composite->guid);
    QCOMPARE(rows[3].subIndex, 1);
    // index counts rows, not questions: the third question is the fifth row and carries 4.
    QCOMPARE(rows[4].index, 4);

    QVector<StudentRecord> students(1, finished());
    // Part 0 picks A. Part 1 writes X against x, and the judging rows show blank text compared
    // ignoring case.
    students[0].answers = {answerOf(composite->guid, 1, 4, {}, 0),
                           answerOf(composite->guid, 0, 4, QStringLiteral("1@!$!@X"), 1)};
    tally(rows, students);
    QCOMPARE(rows[2].correct, 1);
    QCOMPARE(rows[3].correct, 1);
    // Answers with a sub index land only on the part rows; the composite row counts none.
    QCOMPARE(rows[1].answered, 0);
}

// Five students, three marked questions. Marks (x) per question, rest of the case (Y):
//
//   student  q1 q2 q3 | Y(q1)
//   a         1  1  1 |  2
//   b         1  1  0 |  1
//   c         1  0  0 |  0
//   d         0  1  0 |  1
//   e         0  0  0 |  0
//
// q1: facility 60 %; x̄ = 0.6, Ȳ = 0.8; Σdx·dy = 0.4·1.2 + 0.4·0.2 + 0.4·(−0.8) + (−0.6)·0.2 +
// (−0.6)·(−0.8) = 0.6; Σdx² = 1.2; Σdy² = 1.44 + 0.04 + 0.64 + 0.04 + 0.64 = 2.8;
// discrimination = 100 · 0.6 / √(1.2 · 2.8) = 32.73 %. q3: facility 20 %, flagged.
void TestCaseTally::questionOfRow_data()
{
    // Expected values are zero-based positions in the list given to questionRows; a row outside
    // the list gives -1.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("question");
    // Rows of: plain, composite with two parts, plain.
    QTest::newRow("first question") << 0 << 0;
    QTest::newRow("the composite question itself") << 1 << 1;
    QTest::newRow("a part opens its composite question") << 3 << 1;
    QTest::newRow("the question after the parts") << 4 << 2;
    QTest::newRow("before the first row") << -1 << -1;
    QTest::newRow("past the last row") << 5 << -1;
}

void TestCaseTally::questionOfRow()
{
    QFETCH(int, row);
    QFETCH(int, question);
    // QFETCH declared a local named question, so the helper is reached as ::question. Likewise,
    // CaseTally::questionOfRow names the free function that this slot's own name hides.
    const auto composite = ::question(6);
    composite->subQuestions = {::question(1, 1), ::question(3, 1)};
    const QVector<QuestionRow> rows = questionRows({::question(1, 1), composite, ::question(2, 3)});
    QCOMPARE(CaseTally::questionOfRow(rows, row), question);
}

void TestCaseTally::itemAnalysisByHand()
{
    // Three single choices with A right, plus one subjective question that no answer touches.
    const auto q1 = question(1, 1), q2 = question(1, 1), q3 = question(1, 1), free = question(4);
    QVector<QuestionRow> rows = questionRows({q1, q2, q3, free});
    const int marks[5][3] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    QVector<StudentRecord> students;
    for (const auto &m : marks) {
        StudentRecord s = finished();
        const QUuid guids[3] = {q1->guid, q2->guid, q3->guid};
        for (int q = 0; q < 3; ++q)
            s.answers.append(answerOf(guids[q], m[q] ? 1 : 2, 4));
        // A second try does not change the first answer's mark.
        s.answers.append(answerOf(q3->guid, 1, 4));
        students.append(s);
    }
    students.append(StudentRecord()); // never submitted: not in the analysis

    // n counts the five submitted students and leaves out the unsubmitted one.
    const QVector<ItemAnalysis> items = itemAnalysis(rows, students);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0].n, 5);
    QVERIFY(!items[0].tooFewAnswers);
    // Facility is the share of marks of 1. q1 has 3 of 5. q3 has 1 of 5, because the repeated q3
    // answer does not count.
    QCOMPARE(items[0].facilityPercent, 60.0);
    QVERIFY(items[0].hasDiscrimination);
    // Matches the 32.73 % worked by hand above, to within 0.01.
    QVERIFY(qAbs(items[0].discriminationPercent - 32.73) < 0.01);
    QVERIFY(!items[0].flagged);
    QCOMPARE(items[2].facilityPercent, 20.0);
    // q3 at 20 % is flagged, while q1 at 60 % is not.
    QVERIFY(items[2].flagged);
    QCOMPARE(items[3].n, 0); // subjective: no marks
}

void TestCaseTally::itemAnalysisSmallClass()
{
    const auto q1 = question(1, 1), q2 = question(1, 1);
    QVector<QuestionRow> rows = questionRows({q1, q2});
    QVector<StudentRecord> students(2, finished());
    students[0].answers = {answerOf(q1->guid, 1, 4), answerOf(q2->guid, 1, 4)};
    // Two students give n 2, which sets tooFewAnswers.
    students[1].answers = {answerOf(q1->guid, 1, 4), answerOf(q2->guid, 2, 4)};
    const QVector<ItemAnalysis> items = itemAnalysis(rows, students);
    QCOMPARE(items[0].n, 2);
    QVERIFY(items[0].tooFewAnswers);
    QVERIFY(!items[0].flagged);
    // Everyone right: no spread, so no discrimination to speak of.
    QVERIFY(!items[0].hasDiscrimination);
    // Both have q1 right, so its marks have no spread: Σdx² is 0 and the discrimination formula's
    // denominator vanishes.
    QCOMPARE(items[0].facilityPercent, 100.0);
}

void TestCaseTally::ownResults()
{
    const auto single = question(1, 4);    // C
    const auto multiple = question(2, 5);  // A and C
    const auto judge = question(3, 2);     // false
    const auto blank = question(7, 0, QStringLiteral("1@!$!@Paris"));
    const auto never = question(1, 1);
    // never gets no answer, yet each row still gives one result, so out holds 5.
    const QVector<QuestionRow> rows = questionRows({single, multiple, judge, blank, never});
    const QVector<StudentAnswer> answers{answerOf(single->guid, 4, 4),
                                         answerOf(multiple->guid, 7, 4), // one option too many
                                         answerOf(judge->guid, 2, 4),
                                         answerOf(blank->guid, 0, 4, QStringLiteral("1@!$!@paris"))};
    // One object per row, with the type name, the correct and student answers as text, and whether
    // the student was right.
    const QJsonArray out = ownResultRows(rows, answers);
    QCOMPARE(out.size(), 5);
    auto at = [&out](int i, const char *key) { return out[i].toObject().value(key); };
    QCOMPARE(at(0, "questiontype").toString(), QString("单选题"));
    QCOMPARE(at(0, "useranswer").toString(), QString("C"));
    QCOMPARE(at(0, "answerstate").toBool(), true);
    QCOMPARE(at(1, "correctanswer").toString(), QString("AC"));
    // Mask 7 is A, B and C, one bit more than the correct 5, so answerstate is false.
    QCOMPARE(at(1, "useranswer").toString(), QString("ABC"));
    QCOMPARE(at(1, "answerstate").toBool(), false);
    // Judgement mask 2 is the second text and matches the correct mask 2.
    QCOMPARE(at(2, "useranswer").toString(), QString("错"));
    QCOMPARE(at(2, "answerstate").toBool(), true);
    // The blank's reference comes back as stored, and paris against Paris still counts right.
    QCOMPARE(at(3, "correctanswer").toString(), QString("1@!$!@Paris"));
    QCOMPARE(at(3, "answerstate").toBool(), true);
    // An unanswered question shows the not-answered text and a false state.
    QCOMPARE(at(4, "useranswer").toString(), QString("未作答"));
    QCOMPARE(at(4, "answerstate").toBool(), false);
}

void TestCaseTally::strip_data()
{
    QTest::addColumn<QVector<QVector<Stretch>>>("stretches");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QVector<int>>("expected");
    // Stretches are in milliseconds, and the output holds one count per second of the case.
    // 1000–3000 covers seconds 1 and 2; second 3 starts where the stretch ends and stays 0.
    QTest::newRow("one student, part of the case")
        << QVector<QVector<Stretch>>{{{1000, 3000}}} << qint64(5) << QVector<int>{0, 1, 1, 0, 0};
    // One student's three stretches join to cover 0–4000, so each second counts that student once.
    QTest::newRow("a replay counts once")
        << QVector<QVector<Stretch>>{{{0, 3000}, {1000, 2000}, {2500, 4000}}} << qint64(5)
        << QVector<int>{1, 1, 1, 1, 0};
    // 0–2000 and 1000–5000 both touch second 1, which therefore counts 2.
    QTest::newRow("two students overlap")
        << QVector<QVector<Stretch>>{{{0, 2000}}, {{1000, 5000}}} << qint64(5)
        << QVector<int>{1, 2, 1, 1, 1};
    // 1500–2100 touches seconds 1 and 2, and each counts although only partly covered.
    QTest::newRow("part of a second counts the second")
        << QVector<QVector<Stretch>>{{{1500, 2100}}} << qint64(4) << QVector<int>{0, 1, 1, 0};
    // -4000–1000 is cut to second 0, and 3000–90000 to second 3 of a 4 s case.
    QTest::newRow("past the end and before the start are cut")
        << QVector<QVector<Stretch>>{{{-4000, 1000}, {3000, 90000}}} << qint64(4)
        << QVector<int>{1, 0, 0, 1};
    QTest::newRow("reversed stretch is nothing")
        << QVector<QVector<Stretch>>{{{3000, 1000}}} << qint64(3) << QVector<int>{0, 0, 0};
    // A zero duration gives an empty strip.
    QTest::newRow("case without duration")
        << QVector<QVector<Stretch>>{{{0, 1000}}} << qint64(0) << QVector<int>{};
}

void TestCaseTally::strip()
{
    QFETCH(QVector<QVector<Stretch>>, stretches);
    QFETCH(qint64, duration);
    QFETCH(QVector<int>, expected);
    QVector<StudentRecord> students;
    for (const QVector<Stretch> &mine : stretches) {
        StudentRecord s;
        s.stretches = mine;
        students.append(s);
    }
    // These records have no finish time yet still count, so the strip does not depend on a student
    // finishing.
    QCOMPARE(watchStrip(students, duration), expected);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestCaseTally)
#include "tst_casetally.moc"

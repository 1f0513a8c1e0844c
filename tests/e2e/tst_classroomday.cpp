// A classroom day over real host processes (scripts/demo), then what the school holds afterwards:
// the case and its publication, the three students' watches, 2001's answers and message, and the
// teacher's statistics, checked against figures worked out by hand from what the day did.
//
// What the day does: teacher 1001 records a lesson with two checkpoints (three bank questions:
// 负数的识别 single choice, 有理数的识别 multiple choice, 零的性质 judgement; then a textbook page
// and a remark) and one attachment, and publishes it to class 701 in level mode. 2001 answers C,
// A+B and 对, watches to the end and leaves a message; 2002 stops at the first checkpoint and
// submits; 2003 only opens the cover page.
#include "commondata.h"
#include "guidancedata.h"
#include "schoolsettings.h"
#include "statistics/userteachingcasestaticview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

constexpr int kTeacher = 1001;
constexpr int kClass = 701;
const char kCaseName[] = "Rational numbers";
const char kMessage[] = "Thank you, teacher";
const char kAttachment[] = "worksheet.txt";

struct Expected
{
    const char *name;
    int type;
    int mask;   // what 2001 chose
    bool right; // against the bank's answer: C; ABD; 对
};

const Expected kQuestions[] = {
    {"负数的识别", QuestionType::SingleChoice, 1 << 2, true},
    {"有理数的识别", QuestionType::MultipleChoice, (1 << 0) | (1 << 1), false},
    {"零的性质", QuestionType::Judgement, 1, true},
};

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &file : QDir(from).entryInfoList(QDir::Files)) {
        QFile::remove(to + '/' + file.fileName());
        QFile::copy(file.filePath(), to + '/' + file.fileName());
    }
}

} // namespace

class TestClassroomDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theCaseAndItsPublication();
    void submissionStates_data();
    void submissionStates();
    void answersAndMessage();
    void statistics();

private:
    QSqlQuery query(const QString &text, const QVariantList &values = {});
    QTemporaryDir m_day;
    QSqlDatabase m_db;
    TeachCaseLocalItem m_delivery;
    QUuid m_case;
    int m_durationSeconds = 0;
};

void TestClassroomDay::initTestCase()
{
    QVERIFY(m_day.isValid());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("BUILD_DIR", QStringLiteral(GUIDANCE_BUILD_DIR));
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(GUIDANCE_SOURCE_DIR "/scripts/demo"), {"--no-build", m_day.path()});
    QVERIFY(demo.waitForStarted());
    // The day prints each step as it goes; a failed step says what it waited for.
    QElapsedTimer timer;
    timer.start();
    while (demo.state() != QProcess::NotRunning && timer.elapsed() < 780000) {
        demo.waitForReadyRead(1000);
        while (demo.canReadLine())
            qInfo().noquote() << QString::fromUtf8(demo.readLine()).trimmed();
    }
    if (demo.state() != QProcess::NotRunning) {
        demo.terminate();
        demo.waitForFinished(30000);
    }
    qInfo().noquote() << QString::fromUtf8(demo.readAll()).trimmed();
    copyFolder(m_day.filePath("screenshots"),
               QStringLiteral(GUIDANCE_BUILD_DIR "/screenshots/classroom-day"));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 0);
    QVERIFY(QFileInfo::exists(m_day.filePath("screenshots/index.html")));

    QString problem;
    QVERIFY2(SchoolSettings::setSchool(m_day.filePath("school"), &problem), qPrintable(problem));
    m_db = QSqlDatabase::addDatabase("QSQLITE", "day");
    m_db.setDatabaseName(m_day.filePath("school/school.db"));
    QVERIFY(m_db.open());
}

QSqlQuery TestClassroomDay::query(const QString &text, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.prepare(text);
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec())
        qWarning().noquote() << q.lastError().text();
    return q;
}

void TestClassroomDay::theCaseAndItsPublication()
{
    QSqlQuery cases = query("SELECT guid, duration FROM cases WHERE user_id = ? AND name = ?",
                            {kTeacher, QString::fromUtf8(kCaseName)});
    QVERIFY(cases.next());
    m_case = QUuid(cases.value(0).toString());
    m_durationSeconds = cases.value(1).toInt();
    QVERIFY(!cases.next());
    // Two recorded pages take a few seconds each.
    QVERIFY2(m_durationSeconds >= 5, qPrintable(QString::number(m_durationSeconds)));

    // Published once, to class 701, in level mode.
    QSqlQuery deliveries =
        query("SELECT class_id, read_mode, sender_id FROM deliveries WHERE case_guid = ?",
              {m_case.toString()});
    QVERIFY(deliveries.next());
    QCOMPARE(deliveries.value(0).toInt(), kClass);
    QCOMPARE(deliveries.value(1).toInt(), 1);
    QCOMPARE(deliveries.value(2).toInt(), kTeacher);
    QVERIFY(!deliveries.next());

    // The lesson, the three questions in the order they were ticked, the attachment.
    QSqlQuery resources = query(
        "SELECT r.kind, q.name, q.type, r.guid FROM case_resources r LEFT JOIN questions q ON "
        "q.guid = r.guid WHERE r.case_guid = ? ORDER BY r.sort",
        {m_case.toString()});
    QStringList kinds;
    QStringList questions;
    QUuid attachment;
    while (resources.next()) {
        kinds << resources.value(0).toString();
        if (resources.value(0).toInt() == 3)
            questions << resources.value(1).toString() + '/' + resources.value(2).toString();
        if (resources.value(0).toInt() == 4)
            attachment = QUuid(resources.value(3).toString());
    }
    QCOMPARE(kinds, (QStringList{"1", "3", "3", "3", "4"}));
    QStringList expected;
    for (const Expected &question : kQuestions)
        expected << QString::fromUtf8(question.name) + '/' + QString::number(question.type);
    QCOMPARE(questions, expected);
    QVERIFY(QFileInfo::exists(m_day.filePath(
        "school/files/" + attachment.toString(QUuid::WithoutBraces) + '/' + kAttachment)));

    GuidanceData teacher(kTeacher);
    TeachCaseLocalItemListPtr sent;
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherSent, sent), 1);
    m_delivery = *sent->first();
    QCOMPARE(m_delivery.classId, kClass);
    QCOMPARE(m_delivery.duration, m_durationSeconds);
}

void TestClassroomDay::submissionStates_data()
{
    QTest::addColumn<int>("student");
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<bool>("watchedToTheEnd");

    QTest::newRow("2001 finished") << 2001 << true << true;
    QTest::newRow("2002 stopped at the first checkpoint") << 2002 << true << false;
    QTest::newRow("2003 only opened it") << 2003 << false << false;
}

void TestClassroomDay::submissionStates()
{
    QFETCH(int, student);
    QFETCH(bool, submitted);
    QFETCH(bool, watchedToTheEnd);
    QVERIFY(!m_delivery.guid.isNull());

    QSqlQuery row = query("SELECT covered_seconds, play_seconds FROM submissions WHERE "
                          "delivery_guid = ? AND user_id = ?",
                          {m_delivery.guid.toString(), student});
    QCOMPARE(row.next(), submitted);
    if (!submitted)
        return;
    const int covered = row.value(0).toInt();
    QVERIFY(row.value(1).toInt() >= covered);
    if (watchedToTheEnd) {
        QCOMPARE(covered, m_durationSeconds);
    } else {
        // The first checkpoint is at 30 % of the lesson.
        QVERIFY2(covered > 0 && covered < m_durationSeconds * 6 / 10,
                 qPrintable(QStringLiteral("%1 of %2 s").arg(covered).arg(m_durationSeconds)));
    }
}

void TestClassroomDay::answersAndMessage()
{
    QVERIFY(!m_delivery.guid.isNull());
    GuidanceData teacher(kTeacher);
    QVector<TeachingCaseUserDataInfo> students;
    QCOMPARE(teacher.GetUserSendTeachingCaseData(m_delivery.guid, students), 3);
    QHash<int, TeachingCaseUserDataInfo> byUser;
    for (const TeachingCaseUserDataInfo &info : students)
        byUser.insert(info.userId, info);

    const QVector<QuestionAnswerItem> answers = byUser.value(2001).answers;
    QCOMPARE(answers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QSqlQuery bank = query("SELECT guid FROM questions WHERE name = ?",
                               {QString::fromUtf8(kQuestions[i].name)});
        QVERIFY(bank.next());
        QCOMPARE(answers[i].questionGuid, QUuid(bank.value(0).toString()));
        QCOMPARE(answers[i].subIndex, -1);
        QCOMPARE(answers[i].answerMask, kQuestions[i].mask);
    }
    QVERIFY(byUser.value(2002).answers.isEmpty());
    QVERIFY(byUser.value(2003).answers.isEmpty());

    QVector<CaseMessageInfo> messages;
    QCOMPARE(teacher.GetCaseMessages(m_delivery.guid, messages), 1);
    QCOMPARE(messages.first().senderId, 2001);
    QCOMPARE(messages.first().text, QString::fromUtf8(kMessage));
}

void TestClassroomDay::statistics()
{
    QVERIFY(!m_delivery.guid.isNull());
    UserTeachingCaseStaticView view;
    QSignalSpy viewing(&view, &UserTeachingCaseStaticView::setTeachingCaseViewStaticList);
    view.InitData(kTeacher, m_delivery);
    QObject *root = view.rootObject();
    QVERIFY(root);

    // Three students; two submitted, one fully and one partly; one did not.
    QCOMPARE(root->property("studentCount").toInt(), 3);
    QCOMPARE(root->property("finishedCount").toInt(), 2);
    QCOMPARE(root->property("unfinishedCount").toInt(), 1);
    QCOMPARE(root->property("fullyViewed").toInt(), 1);
    QCOMPARE(root->property("partlyViewed").toInt(), 1);
    QCOMPARE(root->property("notViewed").toInt(), 1);
    QCOMPARE(root->property("questionCount").toInt(), 3);

    // View rates: 2001 all of it, 2002 what it covered in whole per cent, 2003 nothing.
    QSqlQuery partly = query("SELECT covered_seconds FROM submissions WHERE delivery_guid = ? "
                             "AND user_id = 2002",
                             {m_delivery.guid.toString()});
    QVERIFY(partly.next());
    const int partlyRate = partly.value(0).toInt() * 100 / m_durationSeconds;
    QCOMPARE(viewing.size(), 1);
    QHash<int, int> rates;
    for (const QJsonValue &row : viewing.first().first().value<QJsonArray>())
        rates.insert(row["userid"].toInt(), row["viewrate"].toInt());
    QCOMPARE(rates.value(2001), 100);
    QCOMPARE(rates.value(2002), partlyRate);
    QCOMPARE(rates.value(2003), 0);

    // One answer per question, all of them 2001's.
    const QVector<CaseTally::QuestionRow> &rows = view.questionRows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i].name, QString::fromUtf8(kQuestions[i].name));
        QCOMPARE(rows[i].answered, 1);
        QCOMPARE(rows[i].correct, kQuestions[i].right ? 1 : 0);
        QCOMPARE(rows[i].wrong, kQuestions[i].right ? 0 : 1);
    }
}

QTEST_MAIN(TestClassroomDay)
#include "tst_classroomday.moc"

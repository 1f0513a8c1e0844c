/*
 * Tests the demo school that DemoSchool::ensure builds in an empty store: its users, classes and
 * subjects, a question of each type, drawn textbook pages and question files, and that a second
 * ensure or populate keeps what the school changed. initTestCase builds the school once in a
 * SchoolFixture and loads the top-level questions into m_questions, which the question tests
 * search by type. The interruption test makes throw-away schools and breaks a first creation,
 * either by blocking the textbook folder or by killing a helper copy of this executable started
 * with --create-school. It then checks that the next ensure completes that school, judged by
 * incompleteness(). main sends that helper argument to createSchool before any test runs.
 */
#include "commondata.h"
#include "datastore.h"
#include "questiondata.h"
#include "schooldirectory.h"
#include "schoolfixture.h"
#include "schoolsettings.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>

// The demo school a new installation starts with.
class TestDemoSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void peopleAndClasses();
    void questionTypes_data();
    void questionTypes();
    void compositeAndBlanks();
    void pageImagesAreDrawn();
    void questionFilesAreInTheFileStore();
    void ensureFillsOnlyAnEmptyStore();
    void interruptedCreationIsCompletedAtNextStart_data();
    void interruptedCreationIsCompletedAtNextStart();

private:
    QuestionItemPtr questionOfType(int type);
    static QString incompleteness();

    // The school shared by all tests, released in cleanupTestCase and made current again after
    // each interruption row.
    std::unique_ptr<SchoolFixture> m_school;
    // Top-level demo questions in their sort order, loaded once by initTestCase and only read
    // afterwards.
    QuestionItemList m_questions;
};

void TestDemoSchool::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QString error;
    bool created = false;
    // The first ensure in this fixture must report through created that it built the school;
    // ensureFillsOnlyAnEmptyStore later expects the opposite.
    QVERIFY2(DemoSchool::ensure(&error, &created), qPrintable(error));
    QVERIFY(created);

    QSqlDatabase db = DataStore::server();
    QSqlQuery query(db);
    // Only questions without a parent are fetched; sub-questions are reached through their
    // composite's subQuestions.
    QVERIFY(query.exec("SELECT guid FROM questions WHERE parent_guid IS NULL ORDER BY sort"));
    QVector<QUuid> ids;
    while (query.next())
        ids.append(QUuid(query.value(0).toString()));
    ids.append(QUuid::createUuid()); // unknown ids are left out
    QuestionItemListPtr questions;
    // GetQuestionItemList returns how many ids it found, so ids.size() - 1 means every stored guid
    // was found and the random one dropped; e.g. 7 stored guids plus 1 random gives 8 ids and an
    // expected 7.
    QCOMPARE(QuestionData(1001).GetQuestionItemList(ids, questions), ids.size() - 1);
    m_questions = *questions;
}

void TestDemoSchool::cleanupTestCase()
{
    m_school.reset();
}

QuestionItemPtr TestDemoSchool::questionOfType(int type)
{
    // Returns the first loaded question of the type, or a null pointer when none has it.
    for (const QuestionItemPtr &question : qAsConst(m_questions)) {
        if (question->type == type)
            return question;
    }
    return QuestionItemPtr();
}

void TestDemoSchool::peopleAndClasses()
{
    QVector<SchoolUser> users;
    QVERIFY(SchoolDirectory::users(users));
    int teachers = 0;
    int students = 0;
    for (const SchoolUser &user : users) {
        // A bool adds as 0 or 1, so each user counts towards at most one role.
        teachers += user.role == SchoolRole::Teacher;
        students += user.role == SchoolRole::Student;
        QDateTime infoTime;
        // Every user, whatever the role, needs a decodable head picture and a valid info time.
        QImage head = QImage::fromData(SchoolDirectory::headPicture(user.id, &infoTime));
        QVERIFY(!head.isNull());
        QVERIFY(infoTime.isValid());
    }
    QCOMPARE(teachers, 2);
    QCOMPARE(students, 6);

    QVector<SchoolClass> classes;
    QVERIFY(SchoolDirectory::classesOf(DemoSchool::kTeacherWang, classes));
    QCOMPARE(classes.size(), 2);
    QCOMPARE(classes.first().name, QStringLiteral("七年级（1）班"));
    QCOMPARE(classes.first().schoolName, QStringLiteral("实验中学"));
    classes.clear();
    QVERIFY(SchoolDirectory::classesOf(2005, classes));
    QCOMPARE(classes.size(), 1);
    QCOMPARE(classes.first().id, DemoSchool::kClassTwo);

    QVector<CodeNamePair> subjects;
    QVERIFY(SchoolDirectory::subjects(subjects));
    for (const CodeNamePair &subject : subjects)
        QVERIFY(!subject.first.isEmpty() && !subject.second.isEmpty());
}

void TestDemoSchool::questionTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("single choice") << int(QuestionType::SingleChoice);
    QTest::newRow("multiple choice") << int(QuestionType::MultipleChoice);
    QTest::newRow("judgement") << int(QuestionType::Judgement);
    QTest::newRow("subjective") << int(QuestionType::Subjective);
    QTest::newRow("indefinite choice") << int(QuestionType::IndefiniteChoice);
    QTest::newRow("composite") << int(QuestionType::Composite);
    QTest::newRow("fill in the blank") << int(QuestionType::FillBlank);
}

void TestDemoSchool::questionTypes()
{
    QFETCH(int, type);
    const QuestionItemPtr question = questionOfType(type);
    QVERIFY(question);
    QVERIFY(!question->content.isEmpty());
    QVERIFY(!question->analysis.isEmpty());
    QVERIFY(!question->fileGuid.isNull());
    QCOMPARE(question->subjectName, QStringLiteral("数学"));
    // A composite's answers are on its sub-questions, checked in compositeAndBlanks.
    if (type != QuestionType::Composite)
        QVERIFY(!question->answer.isEmpty());
    switch (type) {
    case QuestionType::SingleChoice:
    case QuestionType::MultipleChoice:
    case QuestionType::IndefiniteChoice: {
        // The letters and the mask name the same options.
        QString letters;
        for (int i = 0; i < question->options.size(); ++i) {
            // Bit i of answerMask marks option i, read as letter 'A' + i; a mask of 0b101 over
            // four options gives "AC", which must equal the stored answer.
            if (question->answerMask & (1 << i))
                letters.append(QChar('A' + i));
        }
        QCOMPARE(letters, question->answer);
        break;
    }
    case QuestionType::Judgement:
        QCOMPARE(question->options.size(), 2);
        break;
    default:
        break;
    }
}

void TestDemoSchool::compositeAndBlanks()
{
    const QuestionItemPtr composite = questionOfType(QuestionType::Composite);
    QVERIFY(composite);
    QCOMPARE(composite->subQuestions.size(), 3);
    QList<int> types;
    for (const QuestionItemPtr &sub : composite->subQuestions) {
        types.append(sub->type);
        QVERIFY(!sub->answer.isEmpty());
    }
    // The sub-question types are compared as raw numbers in stored order.
    QCOMPARE(types, QList<int>({1, 7, 3}));
    const QuestionItemPtr blank = questionOfType(QuestionType::FillBlank);
    // The answer splits into two parts on kAnswerPartSeparator; the second part then splits on
    // kAnswerBlankSeparator into one value per blank.
    const QStringList parts = blank->answer.split(QLatin1String(kAnswerPartSeparator));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(1).split(QLatin1String(kAnswerBlankSeparator)), QStringList({"-3", "5"}));
}

void TestDemoSchool::pageImagesAreDrawn()
{
    BookResourceInfosPtr books;
    QCOMPARE(CommonData(1001).GetBookList("07", "", books), 2);
    for (const BookResourceInfo &book : *books) {
        const QImage first(book.pageImagePath(1));
        const QImage second(book.pageImagePath(2));
        QCOMPARE(first.size(), QSize(600, 800));
        // Pages 1 and 2 must differ, so each page was drawn on its own rather than copied.
        QVERIFY(first != second);
        // The pages live beside the store, not in the school's file store.
        QVERIFY(book.pagesDir.startsWith(m_school->schoolDir() + "/textbooks/"));
    }
}

void TestDemoSchool::questionFilesAreInTheFileStore()
{
    // Questions are shown from their files; each demo question's file must be in the store.
    QVERIFY(!m_questions.isEmpty());
    for (const QuestionItemPtr &question : qAsConst(m_questions)) {
        QVERIFY(!question->fileGuid.isNull());
        const QString folder = SchoolSettings::filesDir() + '/'
                               + question->fileGuid.toString(QUuid::WithoutBraces).toLower();
        QFile file(folder + "/question.json");
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(content["guid"].toString(), question->guid.toString());
        QCOMPARE(content["name"].toString(), question->name);
    }
    // .incoming must be absent or empty once creation is done, so no file is left waiting there.
    QVERIFY(!QDir(SchoolSettings::filesDir() + "/.incoming").exists()
            || QDir(SchoolSettings::filesDir() + "/.incoming").isEmpty());
}

void TestDemoSchool::ensureFillsOnlyAnEmptyStore()
{
    QSqlDatabase db = DataStore::server();
    QSqlQuery rename(db);
    // A change made by the school before populate runs, so the check below can show populate kept
    // it.
    rename.prepare("UPDATE users SET name = ? WHERE id = ?");
    rename.addBindValue(QStringLiteral("王校长"));
    rename.addBindValue(1001);
    QVERIFY(rename.exec());
    bool created = true;
    QString error;
    QVERIFY(DemoSchool::ensure(&error, &created));
    QVERIFY(!created);
    // Adding the demo again adds nothing twice and keeps what the school changed.
    QVERIFY(DemoSchool::populate(&error));
    QVector<SchoolUser> users;
    QVERIFY(SchoolDirectory::users(users));
    // Still the eight demo users, so populate added no one twice.
    QCOMPARE(users.size(), 8);
    SchoolUser wang;
    QVERIFY(SchoolDirectory::user(1001, wang));
    QCOMPARE(wang.name, QStringLiteral("王校长"));
}

// What the current school lacks of a whole demo school, or an empty string.
QString TestDemoSchool::incompleteness()
{
    QVector<SchoolUser> users;
    // Returns at the first lack it finds, checking in turn users, textbooks and every page image,
    // question files, then each teacher's system folder, so a failure message names what was left
    // undone.
    if (!SchoolDirectory::users(users) || users.size() != 8)
        return QStringLiteral("%1 users").arg(users.size());
    BookResourceInfosPtr books;
    // No grade filter here, so every textbook of the school counts.
    if (CommonData(1001).GetBookList("", "", books) != 2)
        return QStringLiteral("textbooks");
    for (const BookResourceInfo &book : *books) {
        for (int page = 1; page <= book.pageCount; ++page) {
            if (QImage(book.pageImagePath(page)).isNull())
                return QStringLiteral("page %1 of %2").arg(page).arg(book.name);
        }
    }
    QSqlQuery query(DataStore::server());
    if (!query.exec("SELECT file_guid FROM questions"))
        return QStringLiteral("questions");
    int questions = 0;
    while (query.next()) {
        ++questions;
        const QString file =
            SchoolSettings::filesDir() + '/'
            + QUuid(query.value(0).toString()).toString(QUuid::WithoutBraces).toLower()
            + "/question.json";
        if (!QFileInfo(file).isFile())
            return QStringLiteral("question file %1").arg(file);
    }
    // A question table that exists but is empty is still a lack.
    if (questions == 0)
        return QStringLiteral("no questions");
    for (int teacher : {DemoSchool::kTeacherWang, DemoSchool::kTeacherLi}) {
        FolderInfosPtr folders;
        CommonData(teacher).GetFolderList(TeachingCaseListKind::TeacherUnpublished, folders);
        // The first folder in each teacher's unpublished list must be a system folder.
        if (folders->isEmpty() || folders->first().type != FolderType::System)
            return QStringLiteral("system folder of %1").arg(teacher);
    }
    return QString();
}

void TestDemoSchool::interruptedCreationIsCompletedAtNextStart_data()
{
    // A first start stopped part-way (a killed process, a full disk) must leave a school that
    // the next start completes: either whole or without users.
    QTest::addColumn<QString>("interruption");
    // Fraction of the measured full creation time to wait before killing the helper; the files row
    // does not use it.
    QTest::addColumn<double>("atFraction");
    QTest::newRow("the school's files cannot be written") << "files" << 0.0;
    QTest::newRow("killed early") << "kill" << 0.15;
    QTest::newRow("killed half-way") << "kill" << 0.5;
    QTest::newRow("killed late") << "kill" << 0.85;
    QTest::newRow("killed at the very end") << "kill" << 0.97;
}

void TestDemoSchool::interruptedCreationIsCompletedAtNextStart()
{
    QFETCH(QString, interruption);
    QFETCH(double, atFraction);
    // Each row works in its own fixture; the guard makes the shared school current again when the
    // row ends, even after a failed check.
    auto restore = qScopeGuard([this] { m_school->use(); });
    SchoolFixture school;

    if (interruption == "files") {
        // A file where the textbook pages go: the first start fails part-way.
        QFile obstacle(school.schoolDir() + "/textbooks");
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
        obstacle.close();
        QString error;
        // ensure must fail and give a reason; removing the obstacle then lets the ensure below
        // retry on the half-built school.
        QVERIFY(!DemoSchool::ensure(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFile::remove(school.schoolDir() + "/textbooks"));
    } else {
        // A first start in another process, killed part-way through its creation.
        auto start = [&school](QProcess &helper) {
            helper.setProcessChannelMode(QProcess::ForwardedChannels);
            helper.start(QCoreApplication::applicationFilePath(),
                         QStringList{"--create-school"} + school.arguments());
            // True once the helper has started within ten seconds; its output goes to this
            // process's channels.
            return helper.waitForStarted(10000);
        };
        QElapsedTimer timer;
        {
            // How long a whole creation takes on this machine, in a school of its own.
            SchoolFixture other;
            school.use();
            QProcess helper;
            timer.start();
            helper.setProcessChannelMode(QProcess::ForwardedChannels);
            helper.start(QCoreApplication::applicationFilePath(),
                         QStringList{"--create-school"} + other.arguments());
            // The timed run must finish within a minute and succeed; its time sets the kill point,
            // e.g. 4000 ms with atFraction 0.5 kills after 2000 ms.
            QVERIFY(helper.waitForFinished(60000));
            QCOMPARE(helper.exitCode(), 0);
        }
        const qint64 fullMs = timer.elapsed();
        QProcess helper;
        QVERIFY(start(helper));
        QTest::qWait(int(fullMs * atFraction));
        // A helper that already finished is left alone, and the row then checks a school that is
        // already whole.
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            QVERIFY(helper.waitForFinished(10000));
        }
    }

    QString error;
    // Whatever the first start left, the next ensure must succeed and leave nothing lacking.
    QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
    const QString missing = incompleteness();
    QVERIFY2(missing.isEmpty(), qPrintable("the school lacks " + missing));
}

// Helper mode: --create-school <school> <files> makes the demo school there, as a host's first
// start.
static int createSchool(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDataLocation data;
    // Arguments 2 and 3 are the two locations that school.arguments() put after --create-school.
    SchoolFixture::useArguments(app.arguments().value(2), app.arguments().value(3));
    QString error;
    if (!DemoSchool::ensure(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        // Exit code 1 with the error on stderr tells the parent test the creation failed.
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    // The helper mode is checked before any application object exists, since createSchool builds
    // its own QCoreApplication.
    if (argc > 3 && qstrcmp(argv[1], "--create-school") == 0)
        return createSchool(argc, argv);
    QGuiApplication app(argc, argv);
    TestDemoSchool test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demoschool.moc"

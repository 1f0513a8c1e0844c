/*
 * Tests the utilities library against a populated school database. initTestCase fills the fixture
 * and caches the top-level questions in sort order, and the question cases pick them by type
 * through firstOfType. Content lookups go through GetExerciseContentDetailsByGuidlist, whose
 * return value is the number of details found, and one case rewrites a question's content file on
 * disk and then restores it. The later cases cover the page's type names, pen settings kept per
 * user and module, the desktop lock flag, and the keyboard's error text when no keyboard program
 * is on PATH.
 */
#include "commonrecords.h"
#include "paintconfigure.h"
#include "publicobjects.h"
#include "schoolfixture.h"
#include "virtualdesktop.h"
#include "virtualkeyborad.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

// The question view's services of the utilities library: question content from the bank and its
// file store, the page's type names, pen settings per user, and the desktop lock.
class TestQuestionContent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTypeWithItsContent_data();
    void everyTypeWithItsContent();
    void leavesOutWhatTheBankLacks();
    void contentFileWinsOverTheRecord();
    void htmlTypes_data();
    void htmlTypes();
    void penSettingsPerUserAndModule();
    void desktopLock();
    void keyboardMissingSaysWhy();

private:
    QUuid firstOfType(int type) const;

    std::unique_ptr<SchoolFixture> m_school;
    QVector<QPair<QUuid, int>> m_questions; // top-level questions and their types, in order
};

void TestQuestionContent::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    QSqlDatabase db = DataStore::server();
    QSqlQuery query(db);
    // Only rows with no parent are cached; the parts of a composite question are reached through
    // its details instead.
    QVERIFY(query.exec("SELECT guid, type FROM questions WHERE parent_guid IS NULL ORDER BY sort"));
    while (query.next())
        m_questions.append({QUuid(query.value(0).toString()), query.value(1).toInt()});
    // Seven types are fetched later and indices 0 and 1 are read directly, so a bank with fewer
    // rows fails here rather than later.
    QVERIFY(m_questions.size() >= 7);
}

void TestQuestionContent::cleanupTestCase()
{
    // Resets the fixture here, so its teardown happens inside the test run and not when the test
    // object is destroyed.
    m_school.reset();
}

// Scans the cache linearly and returns the first question of the type in sort order, or a null
// QUuid when there is none, which everyTypeWithItsContent checks with isNull.
QUuid TestQuestionContent::firstOfType(int type) const
{
    for (const auto &question : m_questions) {
        if (question.second == type)
            return question.first;
    }
    return QUuid();
}

void TestQuestionContent::everyTypeWithItsContent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("parts");
    QTest::newRow("single choice") << int(QuestionType::SingleChoice) << 0;
    QTest::newRow("multiple choice") << int(QuestionType::MultipleChoice) << 0;
    QTest::newRow("judgement") << int(QuestionType::Judgement) << 0;
    QTest::newRow("subjective") << int(QuestionType::Subjective) << 0;
    QTest::newRow("indefinite choice") << int(QuestionType::IndefiniteChoice) << 0;
    // Composite is the only row with parts, and the fixture gives it three.
    QTest::newRow("composite") << int(QuestionType::Composite) << 3;
    QTest::newRow("fill in the blank") << int(QuestionType::FillBlank) << 0;
}

void TestQuestionContent::everyTypeWithItsContent()
{
    QFETCH(int, type);
    QFETCH(int, parts);
    const QUuid guid = firstOfType(type);
    QVERIFY(!guid.isNull());
    ExerciseContentDetailsList found;
    // A single GUID string is a one-element list, so exactly one detail is expected.
    QCOMPARE(PublicObjects::GetExerciseContentDetailsByGuidlist(guid.toString(), found), 1);
    const ExerciseContentDetailsPtr details = found.first();
    QCOMPARE(details->guid, guid);
    QCOMPARE(details->type, type);
    QVERIFY(!details->content.isEmpty());
    QVERIFY(details->url.startsWith(QStringLiteral("file://")));
    QCOMPARE(details->subQuestions.size(), parts);
    for (const ExerciseContentDetailsPtr &part : details->subQuestions)
        QVERIFY(!part->content.isEmpty());
}

void TestQuestionContent::leavesOutWhatTheBankLacks()
{
    const QUuid unknown = QUuid::createUuid();
    // Mixes a space after a comma, a malformed entry and an unknown GUID, and lists index 1 before
    // index 0, the reverse of the bank's order.
    const QString list = QStringLiteral("%1, not-a-guid,%2,%3")
                             .arg(m_questions.at(1).first.toString(),
                                  unknown.toString(),
                                  m_questions.at(0).first.toString());
    ExerciseContentDetailsList found;
    QStringList missing;
    // Two real questions are found, and the optional third argument collects the others.
    QCOMPARE(PublicObjects::GetExerciseContentDetailsByGuidlist(list, found, &missing), 2);
    // In the list's order, not the bank's.
    QCOMPARE(found.at(0)->guid, m_questions.at(1).first);
    QCOMPARE(found.at(1)->guid, m_questions.at(0).first);
    // Shows that entries are trimmed, since the leading space before not-a-guid is gone, and that
    // missing entries keep the list's order.
    QCOMPARE(missing, QStringList({QStringLiteral("not-a-guid"), unknown.toString()}));

    found.clear();
    // An empty list finds nothing and returns zero, with no missing list passed.
    QCOMPARE(PublicObjects::GetExerciseContentDetailsByGuidlist(QString(), found), 0);
}

void TestQuestionContent::contentFileWinsOverTheRecord()
{
    const QUuid guid = firstOfType(QuestionType::Subjective);
    ExerciseContentDetailsList found;
    QCOMPARE(PublicObjects::GetExerciseContentDetailsByGuidlist(guid.toString(), found), 1);
    const QString path = QUrl(found.first()->url).toLocalFile();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // The text is serialised again from the parsed object, so the restore at the end writes
    // equivalent JSON, not necessarily the same bytes.
    const QByteArray original = QJsonDocument(content).toJson();
    // Only the content key changes and the file stays valid JSON, so the lookup must prefer the
    // file's text over the database record.
    content.insert(QStringLiteral("content"), QStringLiteral("<p>改过的题干 \\(x^2\\)</p>"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(content).toJson());
    file.close();

    found.clear();
    QCOMPARE(PublicObjects::GetExerciseContentDetailsByGuidlist(guid.toString(), found), 1);
    QCOMPARE(found.first()->content, QStringLiteral("<p>改过的题干 \\(x^2\\)</p>"));

    // A file that is not the question's content is passed over; the bank's record is shown.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ broken");
    file.close();
    found.clear();
    QCOMPARE(PublicObjects::GetExerciseContentDetailsByGuidlist(guid.toString(), found), 1);
    // With the file unreadable as JSON, the URL comes back empty and the content is the record's
    // own, identified by a phrase it contains.
    QVERIFY(found.first()->url.isEmpty());
    QVERIFY(found.first()->content.contains(QStringLiteral("相反意义")));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Puts the file back for later runs; the QFile destructor closes it.
    file.write(original);
}

void TestQuestionContent::htmlTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // The numbers 1 to 7 map to fixed page names, and any other number, such as 99, gives an empty
    // string.
    QTest::newRow("single choice") << 1 << "single";
    QTest::newRow("multiple choice") << 2 << "multiple";
    QTest::newRow("judgement") << 3 << "judge";
    QTest::newRow("subjective") << 4 << "subjective";
    QTest::newRow("indefinite choice") << 5 << "indefinite";
    QTest::newRow("composite") << 6 << "composite";
    QTest::newRow("fill in the blank") << 7 << "blank";
    QTest::newRow("unknown") << 99 << "";
}

void TestQuestionContent::htmlTypes()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(PublicObjects::GetHtmlQuesionType(type), name);
}

void TestQuestionContent::penSettingsPerUserAndModule()
{
    PaintSetting setting;
    // Before any set, get reports false for this user and module. The settings initialiser order
    // is size index, colour index, tool.
    QVERIFY(!PaintConfigure(2001).get(6, setting));
    QVERIFY(PaintConfigure(2001).set(6, {2, 5, 1}));
    // A second module for the same user, and the same module for another user, must not overwrite
    // the first setting.
    QVERIFY(PaintConfigure(2001).set(3, {1, 1, 0}));
    QVERIFY(PaintConfigure(2002).set(6, {0, 3, 2}));

    // A new object, as a new window makes, reads what the last one kept.
    QVERIFY(PaintConfigure(2001).get(6, setting));
    QCOMPARE(setting.sizeIndex, 2);
    QCOMPARE(setting.colorIndex, 5);
    QCOMPARE(setting.tool, 1);
    // User 2002 keeps its own value for module 6, separate from user 2001.
    QVERIFY(PaintConfigure(2002).get(6, setting));
    QCOMPARE(setting.colorIndex, 3);
    QCOMPARE(setting.tool, 2);

    // A damaged file reads as no settings, and the next write replaces it.
    QFile file(PaintConfigure(2001).filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not json");
    file.close();
    QVERIFY(!PaintConfigure(2001).get(6, setting));
    // Writing again succeeds even though the file holds invalid JSON, and the new value then reads
    // back.
    QVERIFY(PaintConfigure(2001).set(6, {1, 2, 0}));
    QVERIFY(PaintConfigure(2001).get(6, setting));
    QCOMPARE(setting.colorIndex, 2);
}

void TestQuestionContent::desktopLock()
{
    // Starts unlocked and ends unlocked, so the flag is left as it was found.
    QVERIFY(!VirtualDesktop::IsLocked());
    VirtualDesktop::SetLocked(true);
    QVERIFY(VirtualDesktop::IsLocked());
    VirtualDesktop::SetLocked(false);
    QVERIFY(!VirtualDesktop::IsLocked());
}

void TestQuestionContent::keyboardMissingSaysWhy()
{
    // A PATH without any keyboard program, as on most machines without a touch screen.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // PATH names only an empty directory, so no keyboard program can be found. The old value is
    // put back before any check that could end the case early.
    qputenv("PATH", QFile::encodeName(empty.path()));
    QString error;
    const bool shown = virtualkeyborad::Show(&error);
    qputenv("PATH", path);
    QVERIFY(!shown);
    // The message is compared exactly, so any change to its wording must be made here too.
    QCOMPARE(error, QStringLiteral("这台电脑没有屏幕键盘。"));
}

QTEST_GUILESS_MAIN(TestQuestionContent)
#include "tst_questioncontent.moc"

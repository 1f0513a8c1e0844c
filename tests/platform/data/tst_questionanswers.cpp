/*
 * Tests how a student's per-question answers, notes and favourites are kept in the local store and
 * moved to and from the school store. Each test gets a freshly populated SchoolFixture from init,
 * and cleanup drains the data worker before resetting the fixture, so queued work does not outlive
 * the school it was aimed at. Local writes go straight through QuestionAnswersLocalDbOperator and
 * return a result code, while CollectionSynchronizer and QuestionAnswerLoader report through
 * signals. The tests catch those signals with QSignalSpy and then read the school store directly
 * through AnswerRows to confirm what arrived there.
 */
#include "answerrows.h"
#include "collectionlocaldboperator.h"
#include "collectionsynchronizer.h"
#include "questionanswerloader.h"
#include "questionanswerslocaldboperator.h"
#include "schoolfixture.h"

#include <QSqlQuery>
#include <QtTest>

// The question view's answers, notes and favourites: kept in the local store, pushed to and taken
// from the school store.
class TestQuestionAnswers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionMasks_data();
    void optionMasks();
    void storesEveryBoardOnce();
    void refusesKeyWithoutQuestion();
    void notesChangeSinceUpload();
    void favourites();
    void loadReportsLocalThenPushes();
    void syncBringsSchoolAnswersToNewComputer();
    void newerLocalAnswerWinsOverSchool();

private:
    // Builds a fresh key on each call, so a test can change one (as with isComposite) without
    // touching the others; by default sub is a null guid and position is 1.
    static UniqueKeyPtr key(const QUuid &question, const QUuid &sub = QUuid(), int position = 1);
    // The school store's option for a board, or a null string.
    static QString schoolOption(qint32 userId, const UniqueKey &key);

    // Recreated by init for every test and released by cleanup; it stays null when the school
    // server is missing and the test is skipped.
    std::unique_ptr<SchoolFixture> m_school;
    // Another user is modelled as m_student + 1, to show that rows are kept per user.
    const qint32 m_student = DemoSchool::kFirstStudent;
};

void TestQuestionAnswers::init()
{
    // Leaves init before any fixture is made, so a skipped test has no school to clean up.
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
}

void TestQuestionAnswers::cleanup()
{
    // Drains the data worker before the fixture goes, since work still queued there would run
    // against a school that has already been torn down.
    DataWorker::instance().drain();
    m_school.reset();
}

UniqueKeyPtr TestQuestionAnswers::key(const QUuid &question, const QUuid &sub, int position)
{
    auto result = UniqueKeyPtr::create();
    result->questionGuid = question;
    result->subGuid = sub;
    result->position = position;
    return result;
}

QString TestQuestionAnswers::schoolOption(qint32 userId, const UniqueKey &key)
{
    QString option;
    // A false return from the lambda reports the read as failed; the option then stays a null
    // string.
    DataStore::withServer([&](QSqlDatabase &db) {
        QuestionsAnswersDetailsList found;
        if (!AnswerRows::readSchool(db, userId, {UniqueKeyPtr::create(key)}, found))
            return false;
        // Only a row with a valid answer time yields an option, so a row that holds notes alone
        // still gives a null string.
        if (!found.isEmpty() && found.first()->answerTime.isValid())
            option = found.first()->option;
        return true;
    });
    return option;
}

void TestQuestionAnswers::optionMasks_data()
{
    // Judgement "1" maps to 1 and "0" to 2, and each choice letter maps to a bit in the order A=1,
    // B=2, C=4, D=8. So "A,B,D" is 1+2+8 = 11 and lower-case "a,c" is 1+4 = 5, while free text and
    // an empty option give 0.
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("mask");
    QTest::newRow("judgement true") << "1" << 1;
    QTest::newRow("judgement false") << "0" << 2;
    QTest::newRow("one choice") << "C" << 4;
    QTest::newRow("several choices") << "A,B,D" << 11;
    QTest::newRow("lower-case letters") << "a,c" << 5;
    QTest::newRow("a text answer") << "x = 2" << 0;
    QTest::newRow("nothing") << "" << 0;
}

void TestQuestionAnswers::optionMasks()
{
    QFETCH(QString, option);
    QFETCH(int, mask);
    const UniqueKeyPtr board = key(QUuid::createUuid());
    // A result of 1 means the row was written; a key without a question gives -1 instead.
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *board, 1, option), 1);
    QuestionsAnswersDetailsList found;
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, {board}, found), 1);
    QCOMPARE(found.first()->option, option);
    QCOMPARE(found.first()->answerMask, mask);
    // Setting an option also marks the row as answered, even when the option is empty or plain
    // text.
    QCOMPARE(found.first()->state, AnswerState::Answered);
}

void TestQuestionAnswers::storesEveryBoardOnce()
{
    const QUuid composite = QUuid::createUuid();
    const UniqueKeyPtr plain = key(QUuid::createUuid(), QUuid(), 1);
    // The composite parent shares its question guid with the part below it but has a null sub
    // guid, so the two are stored as separate rows.
    const UniqueKeyPtr parent = key(composite, QUuid(), 2);
    parent->isComposite = true;
    const UniqueKeyPtr part = key(composite, QUuid::createUuid(), 2);
    // A 12-byte layer that begins with a non-ASCII byte, to check that binary strokes come back
    // byte for byte.
    const QByteArray strokes("\x89PNG strokes", 12);

    // Writing an option and then a layer on the same key must fill a single row, which is what the
    // count of 3 at the search below depends on.
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *plain, 1, "A"), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateAnswser(m_student, *plain, 1, strokes), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateAnswser(m_student, *parent, 2, "parent"), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *part, 2, "8"), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateNotes(m_student, *part, 2, "note"), 1);
    // Another student's work is not this one's.
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student + 1, *plain, 1, "B"), 1);

    QuestionsAnswersDetailsList found;
    // The results follow the order of the requested keys (part, plain, parent), which the index
    // checks below rely on.
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(
                 m_student, {part, plain, parent}, found),
             3);
    QCOMPARE(found.at(0)->option, QStringLiteral("8"));
    QCOMPARE(found.at(0)->notesLayer, QByteArray("note"));
    QVERIFY(found.at(0)->answerLayer.isEmpty());
    QCOMPARE(found.at(1)->option, QStringLiteral("A"));
    QCOMPARE(found.at(1)->answerLayer, strokes);
    QVERIFY(found.at(2)->key.isComposite);
    QCOMPARE(found.at(2)->answerLayer, QByteArray("parent"));

    QuestionsAnswersDetailsList all;
    // An empty key list returns every row for this student: 3 rows, with the other student's "B"
    // left out.
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, {}, all), 3);
}

void TestQuestionAnswers::refusesKeyWithoutQuestion()
{
    const UniqueKeyPtr board = key(QUuid::createUuid());
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *board, 1, "A"), 1);
    // A null question guid is refused by both the option and the layer writers, and the earlier
    // "A" row stays the only one.
    const UniqueKeyPtr broken = key(QUuid());
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *broken, 1, "B"), -1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateAnswser(m_student, *broken, 1, "x"), -1);
    QuestionsAnswersDetailsList all;
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, {}, all), 1);
    QCOMPARE(all.first()->option, QStringLiteral("A"));
}

void TestQuestionAnswers::notesChangeSinceUpload()
{
    const UniqueKeyPtr written = key(QUuid::createUuid(), QUuid(), 1);
    const UniqueKeyPtr answeredOnly = key(QUuid::createUuid(), QUuid(), 2);
    const UniqueKeyPtr untouched = key(QUuid::createUuid(), QUuid(), 3);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateNotes(m_student, *written, 1, "n1"), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *answeredOnly, 2, "A"), 1);

    UniqueKeyList keys{written, answeredOnly, untouched};
    // CheckNotesChange trims the list to the keys whose notes changed since their last upload.
    // answeredOnly has no notes and untouched has no row at all, so only written remains.
    QCOMPARE(QuestionAnswersLocalDbOperator::CheckNotesChange(m_student, keys), 1);
    QCOMPARE(keys.first()->questionGuid, written->questionGuid);

    auto para = UploadQuestionNotesParaPtr::create();
    para->tag = 42;
    para->userId = m_student;
    para->notes = {{*written, "n1"}};
    QSignalSpy uploaded(CollectionSynchronizer::instance(),
                        &CollectionSynchronizer::OnUploadQuestionNotes);
    // The request id 7 comes back as the signal's first argument, and the second argument is 1 on
    // success.
    CollectionSynchronizer::instance()->UploadQuestionNotes(7, para);
    QVERIFY(uploaded.wait(10000));
    QCOMPARE(uploaded.first().at(0).toLongLong(), 7);
    QCOMPARE(uploaded.first().at(1).toInt(), 1);

    keys = {written, answeredOnly, untouched};
    // Once the notes are uploaded, nothing counts as changed any more.
    QCOMPARE(QuestionAnswersLocalDbOperator::CheckNotesChange(m_student, keys), 0);

    // Writing new notes after the upload makes the key count as changed again.
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateNotes(m_student, *written, 1, "n2"), 1);
    keys = {written, answeredOnly, untouched};
    QCOMPARE(QuestionAnswersLocalDbOperator::CheckNotesChange(m_student, keys), 1);

    // The school keeps the uploaded notes.
    bool inSchool = false;
    QVERIFY(DataStore::withServer([&](QSqlDatabase &db) {
        QuestionsAnswersDetailsList found;
        if (!AnswerRows::readSchool(db, m_student, {written}, found))
            return false;
        inSchool = found.size() == 1 && found.first()->notesLayer == "n1";
        return true;
    }));
    QVERIFY(inSchool);
}

void TestQuestionAnswers::favourites()
{
    const QUuid question = QUuid::createUuid();
    const UniqueKeyPtr part = key(question, QUuid::createUuid());
    CollectionSynchronizer *synchronizer = CollectionSynchronizer::instance();
    QSignalSpy collected(synchronizer, &CollectionSynchronizer::OnCollect);
    QSignalSpy removed(synchronizer, &CollectionSynchronizer::OnRemove);

    // The request id 3 is echoed in argument 0 of OnCollect, and argument 2 carries the result.
    synchronizer->Collect(3, m_student, 1, {part});
    QVERIFY(collected.wait(10000));
    QCOMPARE(collected.first().at(0).toLongLong(), 3);
    QCOMPARE(collected.first().at(2).toInt(), 1);
    QVERIFY(CollectionLocalDbOperator::IsFavorite(m_student, question, part->subGuid));
    // A favourite belongs to the exact sub guid and user, so the same question with a null sub, or
    // seen by another student, is not a favourite.
    QVERIFY(!CollectionLocalDbOperator::IsFavorite(m_student, question, QUuid()));
    QVERIFY(!CollectionLocalDbOperator::IsFavorite(m_student + 1, question, part->subGuid));
    bool inSchool = false;
    QVERIFY(DataStore::withServer([&](QSqlDatabase &db) {
        inSchool = AnswerRows::isFavorite(db, m_student, question, part->subGuid);
        return true;
    }));
    QVERIFY(inSchool);

    // A key without a question is refused and changes nothing.
    synchronizer->Remove(4, m_student, 1, {key(QUuid())});
    QVERIFY(removed.wait(10000));
    // takeFirst empties the spy, so the first() after the next wait reads the second removal
    // rather than this one.
    QCOMPARE(removed.takeFirst().at(2).toInt(), 0);
    QVERIFY(CollectionLocalDbOperator::IsFavorite(m_student, question, part->subGuid));

    synchronizer->Remove(5, m_student, 1, {part});
    QVERIFY(removed.wait(10000));
    QCOMPARE(removed.first().at(2).toInt(), 1);
    QVERIFY(!CollectionLocalDbOperator::IsFavorite(m_student, question, part->subGuid));
    QVERIFY(DataStore::withServer([&](QSqlDatabase &db) {
        inSchool = AnswerRows::isFavorite(db, m_student, question, part->subGuid);
        return true;
    }));
    QVERIFY(!inSchool);
}

void TestQuestionAnswers::loadReportsLocalThenPushes()
{
    const UniqueKeyPtr board = key(QUuid::createUuid());
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *board, 1, "0"), 1);
    QuestionAnswerLoader *loader = QuestionAnswerLoader::instance();
    QSignalSpy loaded(loader, &QuestionAnswerLoader::OnLoad);
    QSignalSpy synced(loader, &QuestionAnswerLoader::synced);
    QSignalSpy fromSchool(loader, &QuestionAnswerLoader::OnSync);
    loader->Load(m_student, {board});
    // Load emits nothing before it returns; the local rows are reported later, on the event loop.
    QCOMPARE(loaded.count(), 0);
    QTRY_COMPARE(loaded.count(), 1);
    const auto details = loaded.first().at(2).value<QuestionsAnswersDetailsList>();
    QCOMPARE(details.size(), 1);
    QCOMPARE(details.first()->option, QStringLiteral("0"));
    QTRY_COMPARE(synced.count(), 1);
    // The synced signal follows the local report, and its second argument is true when the push
    // succeeded.
    QVERIFY(synced.first().at(1).toBool());
    // Its own answer coming back is nothing new.
    QCOMPARE(fromSchool.count(), 0);
    // The push carried the local "0" into the school store.
    QCOMPARE(schoolOption(m_student, *board), QStringLiteral("0"));
}

void TestQuestionAnswers::syncBringsSchoolAnswersToNewComputer()
{
    // A sub guid and position 4 check that those fields also survive the round trip through the
    // school.
    const UniqueKeyPtr board = key(QUuid::createUuid(), QUuid::createUuid(), 4);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *board, 4, "A,C"), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateAnswser(m_student, *board, 4, "layer"), 1);
    auto para = UploadQuestionNotesParaPtr::create();
    para->userId = m_student;
    para->notes = {{*board, "notes"}};
    QSignalSpy uploaded(CollectionSynchronizer::instance(),
                        &CollectionSynchronizer::OnUploadQuestionNotes);
    CollectionSynchronizer::instance()->UploadQuestionNotes(1, para);
    QVERIFY(uploaded.wait(10000));
    QuestionAnswerLoader *loader = QuestionAnswerLoader::instance();
    QSignalSpy synced(loader, &QuestionAnswerLoader::synced);
    // Sync pushes the local option and layer to the school, where the notes already arrived by
    // upload.
    loader->Sync(m_student);
    QTRY_COMPARE(synced.count(), 1);
    QCOMPARE(schoolOption(m_student, *board), QStringLiteral("A,C"));

    // Another computer: its local store knows nothing.
    {
        // Emptying the local table makes this machine look like a computer that has never seen the
        // student.
        QSqlDatabase local = DataStore::local();
        QSqlQuery wipe(local);
        QVERIFY(wipe.exec(QStringLiteral("DELETE FROM question_answers")));
    }
    QSignalSpy loaded(loader, &QuestionAnswerLoader::OnLoad);
    QSignalSpy fromSchool(loader, &QuestionAnswerLoader::OnSync);
    loader->Load(m_student, {board});
    QTRY_COMPARE(loaded.count(), 1);
    // The local report comes first and is empty, since the table was wiped.
    QVERIFY(loaded.first().at(2).value<QuestionsAnswersDetailsList>().isEmpty());
    QTRY_COMPARE(fromSchool.count(), 1);
    const auto details = fromSchool.first().at(2).value<QuestionsAnswersDetailsList>();
    QCOMPARE(details.size(), 1);
    QCOMPARE(details.first()->option, QStringLiteral("A,C"));
    // The mask is worked out again for "A,C": 1 + 4 = 5.
    QCOMPARE(details.first()->answerMask, 5);
    QCOMPARE(details.first()->answerLayer, QByteArray("layer"));
    QCOMPARE(details.first()->notesLayer, QByteArray("notes"));
    // Taken from the school, so neither pushed again nor counted as changed notes.
    UniqueKeyList keys{board};
    // Notes taken from the school are not counted as changed, so they will not be uploaded back.
    QCOMPARE(QuestionAnswersLocalDbOperator::CheckNotesChange(m_student, keys), 0);
    QuestionsAnswersDetailsList stored;
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, {board}, stored), 1);
    QCOMPARE(stored.first()->option, QStringLiteral("A,C"));
}

void TestQuestionAnswers::newerLocalAnswerWinsOverSchool()
{
    const UniqueKeyPtr board = key(QUuid::createUuid());
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *board, 1, "A"), 1);
    QuestionAnswerLoader *loader = QuestionAnswerLoader::instance();
    QSignalSpy synced(loader, &QuestionAnswerLoader::synced);
    loader->Sync(m_student);
    QTRY_COMPARE(synced.count(), 1);
    // The short wait makes sure the "B" write gets a later time than the "A" that was already
    // synced.
    QTest::qWait(5); // the next change gets a later time
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, *board, 1, "B"), 1);
    QSignalSpy fromSchool(loader, &QuestionAnswerLoader::OnSync);
    loader->Load(m_student, {board});
    // One synced signal comes from the earlier Sync and a second from this Load.
    QTRY_COMPARE(synced.count(), 2);
    // The local answer is newer, so nothing is taken from the school, and the school ends up with
    // "B" as well.
    QCOMPARE(fromSchool.count(), 0);
    QuestionsAnswersDetailsList stored;
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, {board}, stored), 1);
    QCOMPARE(stored.first()->option, QStringLiteral("B"));
    QCOMPARE(schoolOption(m_student, *board), QStringLiteral("B"));
}

QTEST_GUILESS_MAIN(TestQuestionAnswers)
#include "tst_questionanswers.moc"

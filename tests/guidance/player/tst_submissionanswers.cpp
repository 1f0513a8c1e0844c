// What a watch submits for each answer the question view kept: the statistics find an answer by
// its question and part index and judge it by its result code, so a wrong index or code would
// leave a question unanswered or wrongly marked in the teacher's figures.
#include "player/submissionanswers.h"

#include <QtTest>

class TestSubmissionAnswers : public QObject
{
    Q_OBJECT

private slots:
    void oneRecord_data();
    void oneRecord();
};

namespace {

// kPlain is a question with no parts: every row passes it with a null part uuid, and fromRecords
// is given no part list for it.
const QUuid kPlain("{05ce3f38-addf-57d6-9e78-54c1e0ea89c7}");
const QUuid kComposite("{e2647c02-6e70-5f56-8a6c-f3c24626c057}");
// kComposite is the only question given a part list in oneRecord; a part's submitted subIndex is
// its place in this vector, so kParts[2] gives 2.
const QVector<QUuid> kParts{QUuid("{2c82024c-ea50-516d-917d-77d6a6eab625}"),
                            QUuid("{170044b5-0ac0-5586-aec8-c9c892dbe8ee}"),
                            QUuid("{3c350bec-6a28-5f1e-a22e-d32c8abd487f}")};

} // namespace

// Each row is one answer record; submitted says whether fromRecords emits an item for it, and
// subIndex and result are only compared when it does, so the trailing 0s on unsubmitted rows are
// never read.
void TestSubmissionAnswers::oneRecord_data()
{
    QTest::addColumn<QUuid>("question");
    QTest::addColumn<QUuid>("part");
    QTest::addColumn<bool>("compositeBoard");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<int>("subIndex");
    QTest::addColumn<int>("result");

    // The question's number in its set is no part index.
    QTest::newRow("plain question, answered")
        << kPlain << QUuid() << false << 3 << int(AnswerState::Answered) << true << -1
        << SubmissionAnswers::kResultCompare;
    // Right, Wrong and None each map to their own result code, while Answered maps to
    // kResultCompare, which leaves the judging to the statistics.
    QTest::newRow("plain question, judged right")
        << kPlain << QUuid() << false << 1 << int(AnswerState::Right) << true << -1
        << SubmissionAnswers::kResultRight;
    QTest::newRow("plain question, judged wrong")
        << kPlain << QUuid() << false << 1 << int(AnswerState::Wrong) << true << -1
        << SubmissionAnswers::kResultWrong;
    QTest::newRow("plain question, nothing yet")
        << kPlain << QUuid() << false << 1 << int(AnswerState::None) << true << -1
        << SubmissionAnswers::kResultNone;
    // The record's position is 2, yet subIndex is 0: the index comes from where the part's uuid
    // sits in kParts, not from the record's position.
    QTest::newRow("first part") << kComposite << kParts[0] << false << 2
                                << int(AnswerState::Answered) << true << 0
                                << SubmissionAnswers::kResultCompare;
    QTest::newRow("third part") << kComposite << kParts[2] << false << 2
                                << int(AnswerState::Answered) << true << 2
                                << SubmissionAnswers::kResultCompare;
    // A record for the composite's own board, with isComposite set and no part, yields no item at
    // all.
    QTest::newRow("the composite's own board")
        << kComposite << QUuid() << true << 2 << int(AnswerState::None) << false << 0 << 0;
    // A fresh uuid that kComposite's list does not hold also yields nothing, rather than a guessed
    // index.
    QTest::newRow("a part the question does not list")
        << kComposite << QUuid::createUuid() << false << 2 << int(AnswerState::Answered) << false
        << 0 << 0;
}

void TestSubmissionAnswers::oneRecord()
{
    QFETCH(QUuid, question);
    QFETCH(QUuid, part);
    QFETCH(bool, compositeBoard);
    QFETCH(int, position);
    QFETCH(int, state);
    QFETCH(bool, submitted);
    QFETCH(int, subIndex);
    QFETCH(int, result);

    auto record = QuestionsAnswersDetailsPtr::create();
    record->key.questionGuid = question;
    record->key.subGuid = part;
    record->key.isComposite = compositeBoard;
    record->key.position = position;
    // answerMask and option are the same in every row; the last two checks show they pass into the
    // item unchanged.
    record->answerMask = 4;
    record->option = QStringLiteral("C");
    record->state = state;
    // The second argument maps each composite question's uuid to its ordered part uuids; kPlain is
    // left out of it.
    const QVector<QuestionAnswerItem> answers =
        SubmissionAnswers::fromRecords({record}, {{kComposite, kParts}});

    // One record goes in, so at most one item can come out.
    QCOMPARE(answers.size(), submitted ? 1 : 0);
    if (!submitted)
        return;
    QCOMPARE(answers.first().questionGuid, question);
    QCOMPARE(answers.first().subIndex, subIndex);
    QCOMPARE(answers.first().resultCode, result);
    QCOMPARE(answers.first().answerMask, 4);
    QCOMPARE(answers.first().answerText, QStringLiteral("C"));
}

QTEST_GUILESS_MAIN(TestSubmissionAnswers)
#include "tst_submissionanswers.moc"

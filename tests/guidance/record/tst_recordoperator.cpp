/*
 * Checks how RecordOperator names its run files and keeps page data. A create starts numbering at
 * 0.mp4, each restart continues from an earlier lesson under the next number, and a later create
 * starts over; every run leaves its media and a .board journal in GuidanceContext's tempDir. The
 * numbering carries over between operators in one process, so
 * continuationsBeforeAnyCreateCountFromZero must run before any create. Further slots check that
 * per-page data comes back joined and reaches the journal as UTF-8, and which page ids the
 * operator reports last.
 */
#include "record/guidancecontext.h"
#include "record/recordoperator.h"

#include <boardjournal.h>
#include <testdatalocation.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <qvantorrecorder.h>

class TestRecordOperator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void continuationsBeforeAnyCreateCountFromZero();
    void runNumbering_data();
    void runNumbering();
    void pageDataRoundTrips_data();
    void pageDataRoundTrips();
    void lastPageIds();

private:
    QString record(RecordOperator &op, const QString &step);

    TestDataLocation m_location;
    QTemporaryDir m_dir;
    QString m_source;
};

void TestRecordOperator::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // tempDir must end with '/' for the operator's file names.
    GuidanceContext::instance().tempDir = m_dir.path() + QLatin1Char('/');
    // An earlier lesson to continue from, outside the run numbering.
    m_source = m_dir.filePath(QStringLiteral("earlier.mp4"));
    // Records earlier.mp4 for 600 ms straight through QVantorRecorder, each call returning 0, so
    // continuations can take 300 ms from it.
    QVantorRecorder recorder;
    QCOMPARE(recorder.create(m_source, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    QTest::qWait(600);
    QCOMPARE(recorder.stop(), 0L);
}

// Runs one step ("create" or "restart") with a short stretch of recording; returns the file name.
QString TestRecordOperator::record(RecordOperator &op, const QString &step)
{
    if (step == QLatin1String("create")) {
        op.create();
        op.start();
    } else {
        // Continues from the earlier lesson, taking its first 300 ms.
        op.restart(m_source, 300);
    }
    QTest::qWait(100);
    op.stop();
    // Only the name is returned; runNumbering checks the folder itself.
    return QFileInfo(op.filePath()).fileName();
}

void TestRecordOperator::continuationsBeforeAnyCreateCountFromZero()
{
    // Must run first: no create has run in this process yet.
    RecordOperator op;
    // With no create yet, the first restart still gets 0.mp4 and the next 1.mp4.
    QCOMPARE(record(op, QStringLiteral("restart")), QStringLiteral("0.mp4"));
    QCOMPARE(record(op, QStringLiteral("restart")), QStringLiteral("1.mp4"));
}

void TestRecordOperator::runNumbering_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("two continuations after a create")
        << QStringList{"create", "restart", "restart"} << QStringList{"0.mp4", "1.mp4", "2.mp4"};
    QTest::newRow("create after a continuation starts over")
        << QStringList{"create", "restart", "create", "restart"}
        << QStringList{"0.mp4", "1.mp4", "0.mp4", "1.mp4"};
}

void TestRecordOperator::runNumbering()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, files);
    // A fresh operator for each row, yet the second row's numbering goes back to 0 only at its
    // second create.
    RecordOperator op;
    QStringList made;
    for (const QString &step : qAsConst(steps)) {
        made << record(op, step);
        QVERIFY(QFileInfo::exists(op.filePath()));
        QVERIFY(QFileInfo::exists(op.filePath() + QStringLiteral(".board")));
        // Every run lands in tempDir, compared without its trailing separator.
        QCOMPARE(QFileInfo(op.filePath()).absolutePath(), m_dir.path());
    }
    QCOMPARE(made, files);
    // A continuation carries the earlier lesson's first 300 ms.
    if (steps.last() == QLatin1String("restart"))
        QVERIFY(op.duration() >= 300);
    op.clearFilePath();
    QCOMPARE(op.filePath(), QString());
}

void TestRecordOperator::pageDataRoundTrips_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::newRow("strokes") << QStringList{R"({"x":[1,2,3]})", R"({"x":[4]})"};
    // A picture chunk holding escaped quotes and a Chinese path.
    QTest::newRow("picture with a Chinese path")
        << QStringList{R"({"h":90,"id":"{a}.png","l":3,"m":"1","r":0,"t":4,)"
                       R"("u":"\"/home/老师/图片/板书.png\"","w":120})"};
    // A character outside the basic plane takes a surrogate pair in QString and four bytes in
    // UTF-8.
    QTest::newRow("remark beyond the basic plane") << QStringList{"{\"x\":\"注意 𝑥²\"}"};
    // The empty chunk still counts as a journal item, since the item count must equal the chunk
    // count.
    QTest::newRow("empty chunk on a page switch") << QStringList{R"({"x":1})", ""};
}

void TestRecordOperator::pageDataRoundTrips()
{
    QFETCH(QStringList, chunks);
    RecordOperator op;
    op.create();
    op.start();
    for (const QString &chunk : qAsConst(chunks))
        op.pushPageData(chunk, 4);
    QCOMPARE(op.getPageData(4), chunks.join(QString()));
    // A page that never got data reads back as an empty string.
    QCOMPARE(op.getPageData(9), QString());
    op.stop();
    // The time line holds the text as UTF-8, so other readers see the same characters.
    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(op.filePath() + QStringLiteral(".board"), &journal, false));
    QCOMPARE(journal.items.size(), chunks.size());
    for (int i = 0; i < chunks.size(); ++i)
        QCOMPARE(QString::fromUtf8(journal.items.at(i).bytes), chunks.at(i));
}

void TestRecordOperator::lastPageIds()
{
    RecordOperator op;
    op.create();
    op.start();
    // Both ids are -1 before any data is pushed.
    QCOMPARE(op.lastBoardPageId(), -1);
    QCOMPARE(op.lastPageId(), -1);
    op.pushBackgroundData(QStringLiteral(R"({"bg":"6.png"})"));
    // Background data does not count as a board page.
    QCOMPARE(op.lastBoardPageId(), -1);
    op.pushPageData(QStringLiteral("a"), 2);
    op.pushPageData(QStringLiteral("b"), 5);
    op.pushPageData(QStringLiteral("c"), 1);
    op.pushBackgroundData(QStringLiteral(R"({"bg":"2.jpg"})"));
    // Pushed to pages 2, 5, 1: lastBoardPageId gives 1, the latest, and lastPageId gives 5, the
    // highest; the background push after them changes neither.
    QCOMPARE(op.lastBoardPageId(), 1);
    QCOMPARE(op.lastPageId(), 5);
    op.stop();
}

QTEST_MAIN(TestRecordOperator)
#include "tst_recordoperator.moc"

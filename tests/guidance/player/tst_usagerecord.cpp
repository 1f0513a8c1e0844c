/*
 * Checks UsageRecord, which collects the stretches of a recording a student has played, merges
 * them into sorted, non-overlapping segments and keeps a play duration in which replays count
 * again. It saves both, with a message and a passcard object, to an indented JSON file and reads
 * them back. Each test loads a record from m_path, which init empties first, then adds stretches
 * or writes file contents, and compares the segments, the covered and played totals or the saved
 * JSON. A failed save returns false, fills an error string and writes a line to ModuleLog, and the
 * record in memory keeps its values.
 */
#include "casefiles.h"
#include "modulelog.h"
#include "player/usagerecord.h"
#include "testdatalocation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using Stretches = QList<QPair<qint64, qint64>>;
// Lets a list of (start, end) pairs in milliseconds be used as a QTest data column.
Q_DECLARE_METATYPE(Stretches)

namespace {

// Returns an empty object when the file cannot be opened or does not hold a JSON object, so a
// missing save fails any comparison with a non-empty expected object.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// True only when the open succeeds and every byte is written.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Reads the whole module log, or gives an empty string if it cannot be opened.
QString readLog()
{
    QFile file(ModuleLog::instance().filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestUsageRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stretchesMerge_data();
    void stretchesMerge();
    void fileReadAndWrittenBack_data();
    void fileReadAndWrittenBack();
    void submittedSecondsRoundUp_data();
    void submittedSecondsRoundUp();
    void openStretchSavedButNotCountedTwice();
    void keyedByUserAndCase();
    void failedWriteIsLoggedAndKeepsTheLastFile();

private:
    // m_data gives a scratch home folder; m_path is the usage file inside it that most tests load
    // and save.
    TestDataLocation m_data;
    QString m_path;
};

// QtTest runs init before each test function; removing the file means every test starts with
// nothing on disk for load to read.
void TestUsageRecord::init()
{
    QVERIFY(m_data.isValid());
    // This is the name CaseFiles::usageFile must give for user 2001 and this case, as
    // keyedByUserAndCase checks.
    m_path = m_data.home() + "/guidance_record-2001-{6f1c2a3b-0d4e-4f5a-8b6c-7d8e9f0a1b2c}.usage";
    QFile::remove(m_path);
}

// played holds stretches in the order they are added, merged is their sorted union and coveredMs
// sums its lengths. durationMs sums every added stretch, so replays count again: in the seek row,
// 10000 + 5000 + 2000 = 17000, while the merged 6000 + 10000 = 16000.
void TestUsageRecord::stretchesMerge_data()
{
    QTest::addColumn<Stretches>("played");
    QTest::addColumn<Stretches>("merged");
    QTest::addColumn<qint64>("coveredMs");
    QTest::addColumn<double>("durationMs");

    QTest::newRow("overlapping stretches count twice in the play time")
        << Stretches{{0, 10000}, {5000, 20000}} << Stretches{{0, 20000}} << qint64(20000) << 25000.0;
    QTest::newRow("touching stretches join")
        << Stretches{{0, 10000}, {10000, 12000}} << Stretches{{0, 12000}} << qint64(12000) << 12000.0;
    QTest::newRow("played backwards after a seek")
        << Stretches{{30000, 40000}, {0, 5000}, {4000, 6000}}
        << Stretches{{0, 6000}, {30000, 40000}} << qint64(16000) << 17000.0;
    QTest::newRow("a stretch inside another is absorbed")
        << Stretches{{0, 10000}, {2000, 3000}} << Stretches{{0, 10000}} << qint64(10000) << 11000.0;
    // Zero-length stretches and stretches that end before they start add nothing to either total.
    QTest::newRow("empty and reversed stretches are ignored")
        << Stretches{{5000, 5000}, {9000, 1000}, {100, 200}} << Stretches{{100, 200}} << qint64(100)
        << 100.0;
    QTest::newRow("nothing played") << Stretches{} << Stretches{} << qint64(0) << 0.0;
}

void TestUsageRecord::stretchesMerge()
{
    QFETCH(Stretches, played);
    QFETCH(Stretches, merged);
    QFETCH(qint64, coveredMs);
    QFETCH(double, durationMs);

    UsageRecord record;
    record.load(m_path);
    for (const auto &stretch : played)
        record.addSegment(stretch.first, stretch.second);
    QCOMPARE(record.segments(), merged);
    QCOMPARE(record.coveredMs(), coveredMs);
    QCOMPARE(record.durationMs(), durationMs);

    // What is saved reads back the same in a fresh record.
    QVERIFY(record.save());
    UsageRecord reread;
    reread.load(m_path);
    QCOMPARE(reread.segments(), merged);
    QCOMPARE(reread.coveredMs(), coveredMs);
    QCOMPARE(reread.durationMs(), durationMs);
}

void TestUsageRecord::fileReadAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    // The shape written when the file gives nothing usable: all four keys, each with its default.
    const QByteArray emptyRecord =
        R"({"segments": [], "duration": 0, "message": "", "passcard": {}})";
    // The duration is kept as the file gives it (10000), not worked out from the segments, while
    // {0,4000} and {3000,5000} merge into {0,5000}.
    QTest::newRow("segments in any order come back sorted and merged")
        << QByteArray(R"({"segments": [{"start": 9000, "end": 12000}, {"start": 0, "end": 4000},
                                       {"start": 3000, "end": 5000}],
                         "duration": 10000, "message": "老师好", "passcard": {"{a}#-1": true}})")
        << QByteArray(R"({"segments": [{"start": 0, "end": 5000}, {"start": 9000, "end": 12000}],
                         "duration": 10000, "message": "老师好", "passcard": {"{a}#-1": true}})");
    QTest::newRow("no passcard writes an empty one")
        << QByteArray(R"({"segments": [], "duration": 0, "message": "x"})")
        << QByteArray(R"({"segments": [], "duration": 0, "message": "x", "passcard": {}})");
    QTest::newRow("an empty message is written") << QByteArray(R"({"message": ""})") << emptyRecord;
    QTest::newRow("no file") << QByteArray() << emptyRecord;
    QTest::newRow("garbage") << QByteArray("\x01\xff{not json") << emptyRecord;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << emptyRecord;
    // Each value of the wrong type falls back to its default instead of failing the load.
    QTest::newRow("values of the wrong type")
        << QByteArray(R"({"segments": {"start": 1}, "duration": "long", "message": 7,
                         "passcard": [true]})")
        << emptyRecord;
    // The segment with no start begins at 0, giving {0,4}, which absorbs the fractional one; the
    // reversed {8,3} is dropped and the fractional duration 1.5 is kept as it is.
    QTest::newRow("fractional and reversed times from the file")
        << QByteArray(R"({"segments": [{"start": 1.9, "end": 2.9}, {"start": 8, "end": 3},
                                       {"end": 4}], "duration": 1.5})")
        << QByteArray(R"({"segments": [{"start": 0, "end": 4}], "duration": 1.5, "message": "",
                         "passcard": {}})");
    // Keys that UsageRecord does not use are written back untouched.
    QTest::newRow("keys of others are kept")
        << QByteArray(R"({"resume": 12})")
        << QByteArray(R"({"resume": 12, "segments": [], "duration": 0, "message": "",
                         "passcard": {}})");
}

void TestUsageRecord::fileReadAndWrittenBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);

    // An empty file column writes nothing, so the "no file" row loads from a path that does not
    // exist.
    if (!file.isEmpty())
        QVERIFY(writeText(m_path, file));
    UsageRecord record;
    record.load(m_path);
    QVERIFY(record.save());

    const QJsonObject written = readObject(m_path);
    QCOMPARE(written, QJsonDocument::fromJson(expected).object());
    // Indented, as a person reading the file would want it.
    QFile saved(m_path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // A newline followed by four spaces is the layout of QJsonDocument's indented output; compact
    // output would fail here.
    QVERIFY(saved.readAll().contains("\n    \""));
}

// Seconds are milliseconds rounded up, so 3001 ms gives 4. In the replay row the play time is 2500
// + 1500 = 4000 ms, or 4 s, and the covered time is 2500 ms, or 3 s.
void TestUsageRecord::submittedSecondsRoundUp_data()
{
    QTest::addColumn<Stretches>("played");
    QTest::addColumn<int>("playSeconds");
    QTest::addColumn<int>("coveredSeconds");

    QTest::newRow("nothing played") << Stretches{} << 0 << 0;
    QTest::newRow("one millisecond is a second") << Stretches{{0, 1}} << 1 << 1;
    QTest::newRow("whole seconds stay") << Stretches{{0, 3000}} << 3 << 3;
    QTest::newRow("a started second counts")
        << Stretches{{0, 3001}} << 4 << 4;
    QTest::newRow("replayed part counts in play time only")
        << Stretches{{0, 2500}, {1000, 2500}} << 4 << 3;
}

void TestUsageRecord::submittedSecondsRoundUp()
{
    QFETCH(Stretches, played);
    QFETCH(int, playSeconds);
    QFETCH(int, coveredSeconds);

    UsageRecord record;
    record.load(m_path);
    for (const auto &stretch : played)
        record.addSegment(stretch.first, stretch.second);
    QCOMPARE(record.playSeconds(), playSeconds);
    QCOMPARE(record.coveredSeconds(), coveredSeconds);
}

void TestUsageRecord::openStretchSavedButNotCountedTwice()
{
    UsageRecord record;
    record.load(m_path);
    record.addSegment(0, 4000);
    // Still playing from 10 s; a periodic write holds it up to 13 s.
    record.setOpenStretch(10000, 13000);
    QVERIFY(record.save());
    QJsonObject saved = readObject(m_path);
    QCOMPARE(saved.value("duration").toDouble(), 7000.0);
    QCOMPARE(saved.value("segments").toArray().size(), 2);
    QCOMPARE(saved.value("segments").toArray().at(1).toObject().value("end").toDouble(), 13000.0);

    // The recorder then closes the stretch at 15 s: it is counted once, with its real end.
    record.addSegment(10000, 15000);
    QVERIFY(record.save());
    saved = readObject(m_path);
    // 4000 + 5000 = 9000; the open stretch's 3000 ms are not added on top, which would give 12000.
    QCOMPARE(saved.value("duration").toDouble(), 9000.0);
    QCOMPARE(saved.value("segments").toArray().at(1).toObject().value("end").toDouble(), 15000.0);
    QCOMPARE(record.durationMs(), 9000.0);
}

// usageFile for user 2001 and caseId must give the very path init built, which ties the file name
// to the user and the case.
void TestUsageRecord::keyedByUserAndCase()
{
    const QUuid caseId("{6f1c2a3b-0d4e-4f5a-8b6c-7d8e9f0a1b2c}");
    const QString media = m_data.home() + "/guidance_record.mp4";
    UsageRecord mine;
    mine.load(CaseFiles::usageFile(media, 2001, caseId));
    QCOMPARE(mine.path(), m_path);
    mine.setMessage("mine");
    mine.addSegment(0, 5000);
    QVERIFY(mine.save());

    // Another student, or the same student's other case, in the same folder starts empty.
    for (const QString &other : {CaseFiles::usageFile(media, 2002, caseId),
                                 CaseFiles::usageFile(media, 2001, QUuid::createUuid())}) {
        UsageRecord record;
        record.load(other);
        // A different user id or case id leads to a file that does not exist yet, so these records
        // load empty.
        QCOMPARE(record.message(), QString());
        QCOMPARE(record.coveredMs(), qint64(0));
    }
    UsageRecord again;
    again.load(CaseFiles::usageFile(media, 2001, caseId));
    QCOMPARE(again.message(), QStringLiteral("mine"));
}

void TestUsageRecord::failedWriteIsLoggedAndKeepsTheLastFile()
{
    UsageRecord record;
    record.load(m_path);
    record.setMessage("first");
    QVERIFY(record.save());

    // A folder standing where the save file's temporary goes cannot be written, much as a full
    // disk cannot: the save says so, the log says why and the last good file is still whole.
    const QString blocked = m_data.home() + "/blocked/guidance_record-1-{x}.usage";
    // mkpath creates a directory at the very path the record would save to, so save cannot write
    // it.
    QVERIFY(QDir().mkpath(blocked));
    UsageRecord unwritable;
    unwritable.load(blocked);
    unwritable.setMessage("lost?");
    QString error;
    QVERIFY(!unwritable.save(&error));
    QVERIFY(!error.isEmpty());
    // On failure QVERIFY2 prints the whole log, to show what was written instead.
    QVERIFY2(readLog().contains("UsageRecord::save, cannot write " + blocked), qPrintable(readLog()));
    // The record in memory is kept for the next try.
    QCOMPARE(unwritable.message(), QStringLiteral("lost?"));

    // The first record still saves normally, and its file holds the latest message.
    record.setMessage("second");
    QVERIFY(record.save());
    QCOMPARE(readObject(m_path).value("message").toString(), QStringLiteral("second"));
}

QTEST_GUILESS_MAIN(TestUsageRecord)
#include "tst_usagerecord.moc"

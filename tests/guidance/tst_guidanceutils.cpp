/*
 * Tests the guidance helpers and the module log. readJsonObjectFile must return distinct status
 * codes for a missing file and for content that is not a JSON object. The teaching-case and image
 * folders must sit under the test data location, and ModuleLog must produce a fixed line shape.
 * Lines written from several threads at once must each arrive whole. File rows write into a
 * temporary folder created once for the run, one file per data tag.
 */
#include "guidanceutils.h"
#include "modulelog.h"
#include "testdatalocation.h"

#include <QtTest>

class TestGuidanceUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readJsonObjectFile_data();
    void readJsonObjectFile();
    void folders();
    void logFormats_data();
    void logFormats();
    void logFileLinesFromSeveralThreads();

private:
    TestDataLocation m_data;
    QTemporaryDir m_files;
};

void TestGuidanceUtils::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_files.isValid());
}

void TestGuidanceUtils::readJsonObjectFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("remark");
    QTest::newRow("object") << QByteArray("{\"remark\":\"ok\",\"guidance_type\":1}") << 0 << "ok";
    QTest::newRow("utf-8 text") << QByteArray("{\"remark\":\"\xe5\xaf\xbc\xe5\xad\xa6\"}") << 0
                                << QStringLiteral("导学");
    // A missing file gives status 2, while any content that is not a JSON object, even a valid
    // array, gives 6; in both cases remark reads back empty.
    QTest::newRow("missing file") << QByteArray() << 2 << "";
    QTest::newRow("array") << QByteArray("[1,2]") << 6 << "";
    QTest::newRow("truncated") << QByteArray("{\"remark\":") << 6 << "";
    QTest::newRow("empty file") << QByteArray("") << 6 << "";
}

void TestGuidanceUtils::readJsonObjectFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    QFETCH(QString, remark);
    // The data tag names the file, so every row gets its own path and the missing-file row's path
    // is never created.
    const QString path = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".other");
    // Only a null QByteArray skips writing, so the empty-file row still creates a zero-length
    // file.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QJsonObject object;
    QCOMPARE(::readJsonObjectFile(path, object), status);
    QCOMPARE(object.value("remark").toString(), remark);
}

void TestGuidanceUtils::folders()
{
    const QString data = TestDataLocation::dataLocation();
    QCOMPARE(teachingCaseRootDir(), data + "/resources/teachingcase/");
    // The image folder does not exist before imageCacheDir is called and does exist afterwards.
    QVERIFY(!QDir(data + "/image").exists());
    QCOMPARE(imageCacheDir(), data + "/image/");
    QVERIFY(QDir(data + "/image").exists());
}

void TestGuidanceUtils::logFormats_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain")
        << "GuidanceImplement::preview"
        << "parse .description failed."
        << "<20261212 08:05:09.007> GuidanceImplement::preview, parse .description failed.";
    // Place markers in the text must not be expanded a second time.
    QTest::newRow("percent signs") << "A::b"
                                   << "100% of %1"
                                   << "<20261212 08:05:09.007> A::b, 100% of %1";
}

void TestGuidanceUtils::logFormats()
{
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Milliseconds 7 render as .007, and the date is written without separators, as the expected
    // lines show.
    const QDateTime time(QDate(2026, 12, 12), QTime(8, 5, 9, 7));
    // formatMessage joins the operation and text with a comma and a space; formatLine puts the
    // time in angle brackets before it, and percent signs pass through unchanged.
    QCOMPARE(ModuleLog::formatLine(time, ModuleLog::formatMessage(operation, text)), line);
}

void TestGuidanceUtils::logFileLinesFromSeveralThreads()
{
    ModuleLog &log = ModuleLog::instance();
    const QFileInfo file(log.filePath());
    // The log lives in log/guidance under the data location and is named guidance followed by a
    // 36-character id in braces.
    QCOMPARE(file.absolutePath(), TestDataLocation::dataLocation() + "/log/guidance");
    QVERIFY2(
        QRegularExpression("^guidance\\{[0-9a-f-]{36}\\}\\.log$").match(file.fileName()).hasMatch(),
        qPrintable(file.fileName()));

    // Four threads of 200 lines each give 800 expected lines; every one must match the full shape,
    // so a line split or merged by interleaved writes fails.
    const int threads = 4;
    const int perThread = 200;
    QList<QThread *> writers;
    for (int t = 0; t < threads; ++t) {
        writers << QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                moduleLog(QStringLiteral("Writer::run"),
                          QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
        writers.last()->start();
    }
    for (QThread *writer : writers) {
        // Each writer gets up to ten seconds, and it is deleted only after it has finished.
        QVERIFY(writer->wait(10000));
        delete writer;
    }

    QFile read(log.filePath());
    QVERIFY(read.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(read.readAll()).split('\n', Qt::SkipEmptyParts);
    const QRegularExpression shape(
        "^<\\d{8} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}> Writer::run, thread \\d line \\d+$");
    int written = 0;
    for (const QString &line : lines) {
        // Only Writer::run lines are counted, since the same file can hold lines written earlier
        // in this process.
        if (line.contains("Writer::run")) {
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
            ++written;
        }
    }
    QCOMPARE(written, threads * perThread);
}

QTEST_GUILESS_MAIN(TestGuidanceUtils)
#include "tst_guidanceutils.moc"

/*
 * Tests FileZip's packing (ZipFiles2, ZipDir) and unpacking (Unzip) on files in a fresh temporary
 * folder per test. Archives are read back with libzip directly, so the checks do not depend on
 * FileZip's own reader. Packing checks cover entry names, the compression method per kind of file,
 * contents with their CRC-32, Zip64 sizes and offsets past 4 GB, and progress reports. They also
 * check that a stop, a missing file or a write error leaves neither an archive nor a temporary.
 * Unpacking tests feed crafted fixtures from TEST_DATA_DIR and check that nothing at all is
 * written.
 */
#include "filezip.h"
#include "staletemporaries.h"

#include <sys/resource.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace {

// Since 31 is odd, the bytes repeat every 256 positions, e.g. i = 256 gives 7936 & 0xff = 0, the
// same as i = 0. A shift by a multiple of 256 would therefore read back unchanged, which is why
// the checksum test uses randomBytes instead.
QByteArray patterned(qint64 size, char seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((quint32(i) * 31u + quint32(seed)) & 0xffu);
    return data;
}

// A failing QVERIFY here returns only from this helper: the failure is recorded, but the calling
// test keeps running.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// method and size default to -1, so entries.value() on a missing name yields -1 rather than a real
// size.
struct ArchiveEntry
{
    QByteArray data;
    qint32 method = -1;
    qint64 size = -1;
};

// Reads an archive back with libzip itself, independent of FileZip::Unzip.
QMap<QString, ArchiveEntry> readArchive(const QString &path, bool withData = true)
{
    QMap<QString, ArchiveEntry> entries;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open. If the open fails, an
    // empty map is returned and the callers' name comparisons fail.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        ArchiveEntry entry;
        entry.method = st.comp_method;
        entry.size = qint64(st.size);
        // Entries of 64 MB and more are not read, so the over-4 GB tests never load an entry into
        // memory; their data stays empty.
        if (withData && st.size < 64 * 1024 * 1024) {
            entry.data.resize(int(st.size));
            zip_file_t *file = zip_fopen_index(za, zip_uint64_t(i), 0);
            const zip_int64_t got = zip_fread(file, entry.data.data(), st.size);
            zip_fclose(file);
            // A short read is replaced by a marker text, so the data comparison fails and shows
            // why.
            if (got != zip_int64_t(st.size))
                entry.data = "<short read>";
        }
        entries.insert(QString::fromUtf8(st.name), entry);
    }
    zip_discard(za);
    return entries;
}

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    // A seeded generator gives the same bytes for the same seed on every run.
    QRandomGenerator random(seed);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(random.generate() & 0xff);
    return data;
}

// Reads every entry through to its end, where libzip compares the CRC-32 of what it read with the
// one recorded in the archive. Returns each entry's data, or why it could not be read.
QMap<QString, QByteArray> readVerified(const QString &path)
{
    QMap<QString, QByteArray> entries;
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za)
        return {{QStringLiteral("<archive>"), "cannot open: " + QByteArray::number(error)}};
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        zip_file_t *file = zip_fopen_index(za, zip_uint64_t(i), 0);
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0) {
                // The error text replaces the data, so a failed comparison prints the reason.
                data = QByteArray("<error> ") + zip_error_strerror(zip_file_get_error(file));
                break;
            }
            if (got == 0)
                break;
            data.append(buffer, int(got));
        }
        zip_fclose(file);
        entries.insert(name, data);
    }
    zip_discard(za);
    return entries;
}

// Reads each report as (index, total, done). It requires at least one report, done never falling
// and never above total, and the last report ending with done equal to total.
void checkProgress(const QSignalSpy &spy)
{
    QVERIFY(!spy.isEmpty());
    qint64 last = -1;
    for (const QList<QVariant> &args : spy) {
        const qint64 total = args.at(1).toLongLong();
        const qint64 done = args.at(2).toLongLong();
        QVERIFY2(done >= last, "progress went back");
        QVERIFY(done <= total);
        last = done;
    }
    QCOMPARE(spy.last().at(2).toLongLong(), spy.last().at(1).toLongLong());
}

} // namespace

class TestFileZip : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void packsCaseFiles();
    void namesImportedVideoAfterArchive();
    void emptyFilesReportNoProgress();
    void missingOrDuplicateFileFails_data();
    void missingOrDuplicateFileFails();
    void stopMidwayLeavesNoArchive();
    void fullDiskLeavesNoArchive();
    void nextPackRemovesStaleTemporaries();
    void zipDirRoundTrip();
    void refusesCraftedArchive_data();
    void refusesCraftedArchive();
    void stopsAtDeclaredSize();
    void refusesWritingThroughLinkedFolder_data();
    void refusesWritingThroughLinkedFolder();
    void archiveOver4GB();
    void entriesReadBackWithTheirChecksums_data();
    void entriesReadBackWithTheirChecksums();
    void fileAfter4GBReadsBack();

private:
    // QTemporaryDir removes the folder when it is replaced in the next init or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileZip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileZip::packsCaseFiles()
{
    const QString base = m_dir->path() + QLatin1Char('/');
    const QByteArray media = patterned(3 * 1024 * 1024 + 17, 1);
    // The repetitive text compresses well, unlike the patterned media.
    const QByteArray board = QByteArray("{\"t\":1,\"x\":[1,2,3]}\n").repeated(5000);
    writeFile(base + "guidance_record.mp4", media);
    writeFile(base + "guidance_record.mp4.board", board);
    writeFile(base + "guidance_record.other", "{\"guidance_type\":1}");
    const QStringList files = {base + "guidance_record.mp4",
                               base + "guidance_record.mp4.board",
                               base + "guidance_record.other"};

    FileZip zip;
    QSignalSpy progress(&zip, &FileZip::progress);
    bool stop = false;
    QVERIFY(zip.ZipFiles2(files, base + "guidance_record.guidance", QString(), &stop));

    const auto entries = readArchive(base + "guidance_record.guidance");
    QCOMPARE(
        entries.keys(),
        QStringList({"guidance_record.mp4", "guidance_record.mp4.board", "guidance_record.other"}));
    // The media is stored uncompressed, while the board text is deflated.
    QCOMPARE(entries["guidance_record.mp4"].method, ZIP_CM_STORE);
    QCOMPARE(entries["guidance_record.mp4"].data, media);
    QCOMPARE(entries["guidance_record.mp4.board"].method, ZIP_CM_DEFLATE);
    QCOMPARE(entries["guidance_record.mp4.board"].data, board);
    QCOMPARE(entries["guidance_record.other"].data, QByteArray("{\"guidance_type\":1}"));

    checkProgress(progress);
    // The total is the sum of the source sizes. 19 is the length of the .other content
    // {"guidance_type":1}.
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(media.size() + board.size() + 19));
    // Ten reports or fewer for three files would mean progress only per file.
    QVERIFY2(progress.size() > 10, "progress comes by bytes, not only per file");
}

void TestFileZip::namesImportedVideoAfterArchive()
{
    const QString video = m_dir->path() + "/imported/My lesson.mkv";
    const QString base = m_dir->path() + "/case/";
    writeFile(video, patterned(1000, 2));
    writeFile(base + "guidance_record.bookmark", "[]");
    FileZip zip;
    bool stop = false;
    // With the video passed as the third argument, its entry takes the archive's base name plus
    // .mp4, not "My lesson.mkv".
    QVERIFY(zip.ZipFiles2({video, base + "guidance_record.bookmark"},
                          base + "guidance_record.guidance",
                          video,
                          &stop));
    const auto entries = readArchive(base + "guidance_record.guidance");
    // QMap keys come back sorted, so the order of the input list does not matter.
    QCOMPARE(entries.keys(), QStringList({"guidance_record.bookmark", "guidance_record.mp4"}));
    QCOMPARE(entries["guidance_record.mp4"].method, ZIP_CM_STORE);
    QCOMPARE(entries["guidance_record.mp4"].data, patterned(1000, 2));
}

void TestFileZip::emptyFilesReportNoProgress()
{
    // Listeners divide by the total: zero bytes must not reach them.
    writeFile(m_dir->path() + "/case/guidance_record.bookmark", QByteArray());
    FileZip zip;
    QSignalSpy progress(&zip, &FileZip::progress);
    bool stop = false;
    QVERIFY(zip.ZipFiles2({m_dir->path() + "/case/guidance_record.bookmark"},
                          m_dir->path() + "/empty.guidance",
                          QString(),
                          &stop));
    QVERIFY(zip.Unzip(m_dir->path() + "/empty.guidance", m_dir->path() + "/out"));
    // No report at all when the total is zero, for packing and unpacking alike.
    QCOMPARE(progress.size(), 0);
    QVERIFY(QFileInfo(m_dir->path() + "/out/guidance_record.bookmark").isFile());
}

void TestFileZip::missingOrDuplicateFileFails_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("missing media") << QStringList({"absent.mp4", "a.txt"});
    // Entries are named by file name alone, so a.txt and sub/a.txt would collide.
    QTest::newRow("same name twice") << QStringList({"a.txt", "sub/a.txt"});
}

void TestFileZip::missingOrDuplicateFileFails()
{
    QFETCH(QStringList, names);
    writeFile(m_dir->path() + "/a.txt", "a");
    writeFile(m_dir->path() + "/sub/a.txt", "b");
    QStringList files;
    for (const QString &name : names)
        files.append(m_dir->path() + '/' + name);
    FileZip zip;
    bool stop = false;
    // The pattern "." matches any warning text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("."));
    QVERIFY(!zip.ZipFiles2(files, m_dir->path() + "/out.guidance", QString(), &stop));
    QVERIFY(!zip.errorString().isEmpty());
    // A failed pack leaves no partial archive behind.
    QVERIFY(!QFile::exists(m_dir->path() + "/out.guidance"));
}

void TestFileZip::stopMidwayLeavesNoArchive()
{
    const QString media = m_dir->path() + "/guidance_record.mp4";
    writeFile(media, patterned(64 * 1024 * 1024, 3));
    const QString archive = m_dir->path() + "/guidance_record.guidance";

    FileZip zip;
    bool stop = false;
    qint64 doneWhenStopped = -1;
    // doneWhenStopped < 0 makes the stop fire once, on the first report past a quarter: for the 64
    // MB source, that is past 16 MB. stop is written with an atomic store because the same flag is
    // read while packing runs.
    connect(&zip, &FileZip::progress, &zip, [&](int, qint64 total, qint64 done) {
        if (done > total / 4 && doneWhenStopped < 0) {
            doneWhenStopped = done;
            __atomic_store_n(&stop, true, __ATOMIC_RELAXED);
        }
    });
    QSignalSpy progress(&zip, &FileZip::progress);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped"));
    QVERIFY(!zip.ZipFiles2({media}, archive, QString(), &stop));
    QVERIFY(doneWhenStopped > 0);
    QVERIFY2(progress.last().at(2).toLongLong() < progress.last().at(1).toLongLong(),
             "stopped before the end");
    // Only the source remains: neither the archive nor a temporary.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"guidance_record.mp4"}));
}

void TestFileZip::fullDiskLeavesNoArchive()
{
    const QString media = m_dir->path() + "/guidance_record.mp4";
    writeFile(media, patterned(3 * 1024 * 1024, 6));
    // The process may write no file past 1 MB: the archive meets what a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    // Restored right after the call, before any check can end the test.
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limit = saved;
    limit.rlim_cur = 1024 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    FileZip zip;
    bool stop = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
    const bool ok =
        zip.ZipFiles2({media}, m_dir->path() + "/guidance_record.guidance", QString(), &stop);
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!ok);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"guidance_record.mp4"}));
}

void TestFileZip::nextPackRemovesStaleTemporaries()
{
    const QString dir = m_dir->path() + QLatin1Char('/');
    // Left by packs that were killed: nobody holds them.
    writeFile(dir + "guidance_record.guidance.k1ll3d.packing", patterned(1000, 1));
    writeFile(dir + "other.guidance.Xy9zQ1.packing", patterned(1000, 2));
    // Being written by a pack in another process or thread.
    StaleTemporaries::Held live;
    QString error;
    // live holds the file open through makeFile, and it must stay in scope until the listing
    // below.
    QVERIFY2(StaleTemporaries::makeFile(dir + "third.guidance.", ".packing", &live, &error),
             qPrintable(error));
    // A user's files that only look alike.
    writeFile(dir + "notes.packing.txt", "mine");
    writeFile(dir + "holiday.abcdef", "mine");
    writeFile(dir + "guidance_record.other", "{}");

    FileZip zip;
    bool stop = false;
    QVERIFY(zip.ZipFiles2(
        {dir + "guidance_record.other"}, dir + "guidance_record.guidance", QString(), &stop));
    // The two orphaned .packing files are expected to be gone. The held one and the lookalike user
    // files stay.
    QStringList expected{"guidance_record.guidance",
                         "guidance_record.other",
                         "holiday.abcdef",
                         "notes.packing.txt",
                         QFileInfo(live.filePath()).fileName()};
    expected.sort();
    // QDir::Hidden includes dot-files, so hidden leftovers would also show up here.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void TestFileZip::zipDirRoundTrip()
{
    const QString caseDir = m_dir->path() + "/{case}";
    writeFile(caseDir + "/guidance_record.mp4", patterned(200000, 4));
    writeFile(caseDir + "/guidance_record.other", "{\"guidance_name\":\"导学案\"}");
    writeFile(caseDir + "/图片/封面.jpg", patterned(5000, 5));
    QDir().mkpath(caseDir + "/empty");
    // The link is left out of the archive: the expected keys have no link.other.
    QVERIFY(QFile::link(caseDir + "/guidance_record.other", caseDir + "/link.other"));

    const QString exported = m_dir->path() + "/导出.guidance";
    FileZip zip;
    QVERIFY(zip.ZipDir(caseDir, exported));
    const auto entries = readArchive(exported, false);
    // Folders get their own entries ending in "/", so the empty folder survives the round trip.
    QCOMPARE(
        entries.keys(),
        QStringList(
            {"empty/", "guidance_record.mp4", "guidance_record.other", "图片/", "图片/封面.jpg"}));

    const QString target = m_dir->path() + "/unpacked";
    // The spy is created after ZipDir, so only Unzip's progress is checked.
    QSignalSpy progress(&zip, &FileZip::progress);
    QVERIFY(zip.Unzip(exported, target));
    checkProgress(progress);
    for (const char *name : {"guidance_record.mp4", "guidance_record.other", "图片/封面.jpg"}) {
        QFile a(caseDir + "/" + QString::fromUtf8(name)), b(target + "/" + QString::fromUtf8(name));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }
    QVERIFY(QFileInfo(target + "/empty").isDir());
}

void TestFileZip::refusesCraftedArchive_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reason");
    QTest::newRow("parent folder") << "dotdot.zip"
                                   << "refused";
    QTest::newRow("parent folder inside a path") << "nested-dotdot.zip"
                                                 << "refused";
    QTest::newRow("absolute path") << "absolute.zip"
                                   << "refused";
    QTest::newRow("parent folder with backslash") << "backslash-dotdot.zip"
                                                  << "refused";
    QTest::newRow("symbolic link") << "symlink.zip"
                                   << "refused";
    QTest::newRow("same name twice") << "same-name-twice.zip"
                                     << "refused second entry";
    QTest::newRow("a folder and a file of one name") << "file-and-folder-same-name.zip"
                                                     << "refused second entry";
    QTest::newRow("declares more than the disk holds") << "larger-than-disk.zip"
                                                       << "not enough free space";
    QTest::newRow("100 KB unpacking to 100 MB") << "inflates-thousandfold.zip"
                                                << "refused entry";
    QTest::newRow("small entries inflating a thousandfold together") << "many-inflating-entries.zip"
                                                                     << "refused archive";
}

void TestFileZip::refusesCraftedArchive()
{
    QFETCH(QString, fixture);
    QFETCH(QString, reason);
    // The target sits two levels below m_dir, so an entry climbing one or two parent folders still
    // lands inside m_dir and shows up in the scan below.
    const QString target = m_dir->path() + "/a/b/target";
    FileZip zip;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(reason));
    QVERIFY(!zip.Unzip(QStringLiteral(TEST_DATA_DIR "/") + fixture, target));
    QVERIFY(zip.errorString().contains(reason));
    // Nothing at all is written, not even the harmless entry beside the bad one.
    QDirIterator it(m_dir->path(),
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList written;
    while (it.hasNext()) {
        it.next();
        // Folders are left out, so the target's own parent folders, if created, do not count as
        // written.
        if (!it.fileInfo().isDir())
            written << it.filePath();
    }
    QCOMPARE(written, QStringList());
    // A fixed path outside m_dir is also checked to be absent.
    QVERIFY(!QFile::exists("/tmp/evil.txt"));
}

void TestFileZip::stopsAtDeclaredSize()
{
    // The entry says 1000 bytes; its data would inflate to 10 MB, past every size check.
    const QString target = m_dir->path() + "/target";
    FileZip zip;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("longer than the 1000 bytes"));
    QVERIFY(!zip.Unzip(QStringLiteral(TEST_DATA_DIR "/understated-size.zip"), target));
    // No partial file is left after the stop.
    QVERIFY(!QFile::exists(target + "/short.txt"));
}

void TestFileZip::refusesWritingThroughLinkedFolder_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("link is the entry's folder") << "sub/x.txt";
    QTest::newRow("link above the entry's folder") << "sub/deeper/x.txt";
}

void TestFileZip::refusesWritingThroughLinkedFolder()
{
    QFETCH(QString, entry);
    const QString outside = m_dir->path() + "/outside";
    const QString target = m_dir->path() + "/target";
    QDir().mkpath(outside);
    QDir().mkpath(target);
    // target/sub is a link to outside, so an entry under sub/ would be written outside the target.
    QVERIFY(QFile::link(outside, target + "/sub"));
    // Written by another tool: entries without entries for their folders.
    const QString archive = m_dir->path() + "/in.zip";
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(za);
    // first.txt is harmless and comes first, so the refusal must happen before anything is
    // written, as the check at the end requires.
    for (const QString &name : {QStringLiteral("first.txt"), entry}) {
        // With freep 0, libzip reads the literal in place and does not free it.
        zip_source_t *source = zip_source_buffer(za, "x", 1, 0);
        QVERIFY(zip_file_add(za, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // zip_close writes the archive to disk; only then can FileZip read it.
    QCOMPARE(zip_close(za), 0);
    FileZip zip;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    QVERIFY(!zip.Unzip(archive, target));
    // Not even an empty folder appears outside, and the target gets nothing either.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // Only the link itself remains in the target.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"sub"}));
}

void TestFileZip::archiveOver4GB()
{
    // 4096 bytes past 4 GB, so the entry's size and the data behind it need Zip64 fields.
    const qint64 size = 4LL * 1024 * 1024 * 1024 + 4096;
    // Three times the size is about 12.9 GB, rounded up in the skip message.
    if (QStorageInfo(m_dir->path()).bytesAvailable() < 3 * size)
        QSKIP("needs 13 GB of free disk for a Zip64 archive");
    // A sparse file: only the archive itself takes space.
    const QString media = m_dir->path() + "/guidance_record.mp4";
    {
        QFile file(media);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
        QVERIFY(file.seek(size - 4));
        file.write("tail");
    }
    FileZip zip;
    bool stop = false;
    const QString archive = m_dir->path() + "/big.guidance";
    QVERIFY(zip.ZipFiles2({media}, archive, QString(), &stop));
    const auto entries = readArchive(archive, false);
    QCOMPARE(entries.value("guidance_record.mp4").size, size);

    // The tail after 4 GB reads back through the Zip64 sizes and offsets.
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QVERIFY(za);
    zip_file_t *file = zip_fopen(za, "guidance_record.mp4", 0);
    QVERIFY(file);
    // Seeks into the entry's data to its last 4 bytes, past the 4 GB mark.
    QVERIFY(zip_fseek(file, size - 4, SEEK_SET) == 0);
    char tail[4];
    QCOMPARE(zip_fread(file, tail, 4), zip_int64_t(4));
    zip_fclose(file);
    zip_discard(za);
    QCOMPARE(QByteArray(tail, 4), QByteArray("tail"));
    // Removed at once to give back the space.
    QFile::remove(archive);
}

void TestFileZip::entriesReadBackWithTheirChecksums_data()
{
    QTest::addColumn<QString>("mediaFolder");
    QTest::addColumn<qint64>("mediaSize");
    // Stored files of 8 MB and more are copied by the kernel, with their CRC-32 computed aside.
    const qint64 large = 9 * 1024 * 1024 + 4097;
    QTest::newRow("media copied by the kernel") << QString() << large;
    QTest::newRow("media on another file system") << QStringLiteral("/dev/shm") << large;
    // Below 8 MB, so this row takes the buffered path.
    QTest::newRow("small media through our buffer") << QString() << qint64(300 * 1024 + 5);
}

void TestFileZip::entriesReadBackWithTheirChecksums()
{
    QFETCH(QString, mediaFolder);
    QFETCH(qint64, mediaSize);
    QString mediaDir = m_dir->path();
    std::unique_ptr<QTemporaryDir> other;
    if (!mediaFolder.isEmpty()) {
        if (!QFileInfo(mediaFolder).isWritable())
            QSKIP("no writable /dev/shm here");
        // A shared device would not exercise copying across file systems, so the row is skipped.
        if (QStorageInfo(mediaFolder).device() == QStorageInfo(m_dir->path()).device())
            QSKIP("/dev/shm is on the same file system as the temporary folder");
        // Removed again when other goes out of scope at the end of the test.
        other = std::make_unique<QTemporaryDir>(mediaFolder + "/tst_filezip-XXXXXX");
        QVERIFY(other->isValid());
        mediaDir = other->path();
    }
    // Not periodic: data shifted by any amount in the archive cannot read back the same.
    const QByteArray media = randomBytes(mediaSize, 11);
    const QByteArray board = QByteArray("{\"t\":1,\"x\":[1,2,3]}\n").repeated(20000);
    const QByteArray cover = randomBytes(70000, 12);
    const QString base = m_dir->path() + "/case/";
    writeFile(mediaDir + "/lesson.mp4", media);
    writeFile(base + "guidance_record.mp4.board", board);
    writeFile(base + "cover.jpg", cover);
    writeFile(base + "guidance_record.bookmark", QByteArray());

    FileZip zip;
    bool stop = false;
    // The media is listed second and named as the imported video, so it is stored as
    // guidance_record.mp4.
    QVERIFY(zip.ZipFiles2({base + "guidance_record.mp4.board",
                           mediaDir + "/lesson.mp4",
                           base + "cover.jpg",
                           base + "guidance_record.bookmark"},
                          base + "guidance_record.guidance",
                          mediaDir + "/lesson.mp4",
                          &stop));
    const auto entries = readVerified(base + "guidance_record.guidance");
    QCOMPARE(entries.keys(),
             QStringList({"cover.jpg",
                          "guidance_record.bookmark",
                          "guidance_record.mp4",
                          "guidance_record.mp4.board"}));
    QVERIFY2(entries["guidance_record.mp4"] == media,
             entries["guidance_record.mp4"].left(100).constData());
    QCOMPARE(entries["guidance_record.mp4.board"], board);
    QCOMPARE(entries["cover.jpg"], cover);
    QCOMPARE(entries["guidance_record.bookmark"], QByteArray());
}

void TestFileZip::fileAfter4GBReadsBack()
{
    const qint64 size = 4LL * 1024 * 1024 * 1024 + 4096;
    if (QStorageInfo(m_dir->path()).bytesAvailable() < 3 * size)
        QSKIP("needs 13 GB of free disk for a Zip64 archive");
    // The second entry starts past 4 GB: only Zip64 records can say where.
    const QString media = m_dir->path() + "/guidance_record.mp4";
    {
        QFile file(media);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Left all zeros and sparse, so only the archive takes real space.
        QVERIFY(file.resize(size));
    }
    const QByteArray board = QByteArray("{\"t\":2}\n").repeated(3000);
    writeFile(m_dir->path() + "/guidance_record.mp4.board", board);
    FileZip zip;
    bool stop = false;
    const QString archive = m_dir->path() + "/big.guidance";
    QVERIFY(zip.ZipFiles2(
        {media, m_dir->path() + "/guidance_record.mp4.board"}, archive, QString(), &stop));
    // Removed before reading back to free its space; readArchive skips the large entry's data
    // anyway.
    QFile::remove(media);
    const auto entries = readArchive(archive);
    QCOMPARE(entries.value("guidance_record.mp4").size, size);
    QCOMPARE(entries.value("guidance_record.mp4.board").method, ZIP_CM_DEFLATE);
    // The board entry is small enough for readArchive to read its data, so its content is checked
    // at its Zip64 offset.
    QCOMPARE(entries.value("guidance_record.mp4.board").data, board);
    QFile::remove(archive);
}

QTEST_GUILESS_MAIN(TestFileZip)
#include "tst_filezip.moc"

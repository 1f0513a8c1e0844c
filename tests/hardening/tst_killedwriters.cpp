/*
 * Checks that four kinds of write (a checkpoint bookmark, a case description, a file added to the
 * school store with a folder rename, and a zipped package) leave a whole version behind however
 * abruptly the writing process dies. main either runs runWriter in the child or runs the QTest
 * class in the parent, and the two share one work folder and SchoolSettings school folder passed
 * on the command line. writeVersion and versionFound build each version's expected bytes from its
 * number alone, through the same generators, so the parent can rebuild what any version should
 * contain. Versions go up by one: the parent writes version 0 itself and each child starts right
 * after the last version found on disk.
 */
#include "datastore.h"
#include "demoschool.h"
#include "authoring/casedescription.h"
#include "filezip.h"
#include "record/auxresourcemanager.h"
#include "schoolfilestore.h"
#include "schoolsettings.h"
#include "serverstore.h"
#include "testdatalocation.h"

#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <cstdio>

// Each writer runs in a child process (this executable, started with --killed-writer) that
// writes version after version of its file and prints each version's number once it is
// complete. The test kills it with SIGKILL at random moments and then expects to find the last
// version the child reported or the one after it, whole.

namespace {

// main compares this with argv[1]; the parent passes it followed by kind, work folder and first
// version.
const char kWriterArgument[] = "--killed-writer";
// The folder the demo teacher's renamed folder carries the store's versions in.
const QUuid kFolder("{6c1c2a4e-8f5b-4b7e-9d1a-3f2e5c7b9a10}");
// Most kills per data row; the loop also ends when kBudgetMs runs out, so a slow machine may do
// fewer.
constexpr int kRounds = 20;
constexpr qint64 kBudgetMs = 40000;

// Bytes computed from index and seed so any version can be regenerated for comparison: with seed
// 1, byte 0 is 7 and byte 1 is 20; the i >> 12 term changes the pattern every 4096 bytes. The size
// is cast to int, so it must stay below 2 GiB.
QByteArray patterned(qint64 size, int seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((quint32(i) * 13u + quint32(seed) * 7u + (quint32(i) >> 12)) & 0xffu);
    return data;
}

// Makes the parent folders first; true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Gives an empty array when the file cannot be opened, which never equals a nonempty expected
// content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// About a megabyte of checkpoints, different in every version.
QJsonArray checkpoints(int version)
{
    QJsonArray array;
    // Each entry differs between versions through its time and name, while its question guid
    // depends only on i.
    for (int i = 0; i < 2500; ++i) {
        array.append(QJsonObject{
            {QStringLiteral("time"), i * 1000 + version},
            {QStringLiteral("questions"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("questionguid"),
                  QUuid::createUuidV5(kFolder, QString::number(i)).toString()},
                 {QStringLiteral("name"),
                  QStringLiteral("第%1版第%2题：一个足够长的题目名称，让文件有一定的大小")
                      .arg(version)
                      .arg(i)}}}}});
    }
    return array;
}

// A description whose every field says which version it is, about half a megabyte long.
CaseDescription description(int version)
{
    CaseDescription d;
    d.name = QStringLiteral("第%1版").arg(version);
    d.teacherName = QStringLiteral("王老师");
    d.coverImg = QStringLiteral("1");
    // Twenty thousand copies of a sentence naming the version make up most of the file's size.
    d.remark = QStringLiteral("第%1版的备注。").arg(version).repeated(20000);
    d.appendix = QStringList{QStringLiteral("/资料/第%1版.pdf").arg(version)};
    d.durationMs = 60000 + version;
    d.screen = QSize(1920, 1080);
    return d;
}

// A line naming the version, then 3 MiB of patterned bytes; version 7 starts with "version 7\n".
QByteArray storedContent(int version)
{
    return "version " + QByteArray::number(version) + '\n' + patterned(3 * 1024 * 1024, version);
}

// The package of a version: the lesson's media (two large ones in turn) and a small file that
// names the version.
QString packageMedia(const QString &dir, int version)
{
    // Even versions use media-0.mp4 and odd ones media-1.mp4; the test writes both before version
    // 0, so consecutive packages differ without new media being made.
    return dir + QStringLiteral("/in/media-%1.mp4").arg(version % 2);
}

QByteArray packageNote(int version)
{
    return "{\"version\":" + QByteArray::number(version) + "}";
}

// Any kind other than checkpoint, description or store is written as a package. Returns false with
// *error explaining why.
bool writeVersion(const QString &kind, const QString &dir, int version, QString *error)
{
    if (kind == QLatin1String("checkpoint")) {
        const int code = AuxResourceManager::instance()->writeBookmark(
            QVariant(checkpoints(version)), dir + QStringLiteral("/guidance_record.bookmark"));
        *error = QStringLiteral("writeBookmark answered %1").arg(code);
        return code == 0;
    }
    if (kind == QLatin1String("description"))
        return description(version).write(dir + QStringLiteral("/guidance_record.other"), error);
    if (kind == QLatin1String("store")) {
        // The name version-N.bin carries into the store, where versionFound takes N back out of
        // it.
        const QString source = dir + QStringLiteral("/in/version-%1.bin").arg(version);
        QUuid guid;
        if (!writeFile(source, storedContent(version))
            || !SchoolFileStore::addFile(source, &guid, nullptr, {}, error))
            return false;
        // Removed only after addFile succeeded; versionFound reads the store's copy.
        QFile::remove(source);
        QSqlDatabase db = DataStore::server(error);
        *error = QStringLiteral("cannot rename the folder");
        return db.isValid()
               && ServerStore::renameFolder(
                   db,
                   DemoSchool::kTeacherWang,
                   kFolder,
                   QStringLiteral("v%1 %2").arg(version).arg(SchoolFileStore::guidKey(guid)));
    }
    const QString note = dir + QStringLiteral("/in/guidance_record.other");
    FileZip zip;
    bool stop = false;
    *error = QStringLiteral("cannot write the version file");
    // The note is written before zipping; versionFound expects exactly two entries,
    // guidance_record.mp4 with the media bytes and guidance_record.other with this note.
    if (!writeFile(note, packageNote(version)))
        return false;
    const bool ok = zip.ZipFiles2({packageMedia(dir, version), note},
                                  dir + QStringLiteral("/guidance_record.guidance"),
                                  packageMedia(dir, version),
                                  &stop);
    *error = zip.errorString();
    return ok;
}

// Every entry of an archive read through to its end, where libzip checks its CRC-32.
QMap<QString, QByteArray> readPackage(const QString &path)
{
    QMap<QString, QByteArray> entries;
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return {{QStringLiteral("<archive>"), "cannot open: " + QByteArray::number(code)}};
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        QByteArray data;
        zip_file_t *file = zip_fopen_index(za, zip_uint64_t(i), 0);
        char buffer[65536];
        // Stops when zip_fread returns 0 at the entry's end; a negative result marks the data
        // unreadable.
        for (zip_int64_t got; file && (got = zip_fread(file, buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                data = "<unreadable>";
                break;
            }
            data.append(buffer, int(got));
        }
        if (file)
            zip_fclose(file);
        entries.insert(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)), data);
    }
    // Closes the read-only archive without writing anything.
    zip_discard(za);
    return entries;
}

// Which complete version is there now, `candidate` or the one after it; -1 with the reason when
// neither is.
int versionFound(const QString &kind, const QString &dir, int candidate, QString *why)
{
    if (kind == QLatin1String("checkpoint")) {
        QJsonArray array;
        const int code = AuxResourceManager::instance()->readBookmark(
            dir + QStringLiteral("/guidance_record.bookmark"), array);
        // The child may have completed candidate + 1 on disk and been killed before its number was
        // printed or read, so both are accepted.
        for (int version : {candidate, candidate + 1}) {
            if (code == 0 && array == checkpoints(version))
                return version;
        }
        *why = QStringLiteral("checkpoint file read with %1, %2 checkpoints")
                   .arg(code)
                   .arg(array.size());
        return -1;
    }
    if (kind == QLatin1String("description")) {
        const QByteArray text = readFile(dir + QStringLiteral("/guidance_record.other"));
        for (int version : {candidate, candidate + 1}) {
            // The file must hold exactly the bytes toJson produces for that version.
            if (text == description(version).toJson())
                return version;
        }
        *why = QStringLiteral("the description holds %1 bytes").arg(text.size());
        return -1;
    }
    if (kind == QLatin1String("store")) {
        QSqlDatabase db = DataStore::server(why);
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA integrity_check")) || !check.next()
            || check.value(0).toString() != QLatin1String("ok")) {
            *why = QStringLiteral("the school store fails its integrity check");
            return -1;
        }
        FolderInfos folders;
        // If the folder is missing, name stays empty and fails the part count below.
        ServerStore::listFolders(db, DemoSchool::kTeacherWang, 0, folders);
        QString name;
        for (const FolderInfo &folder : qAsConst(folders)) {
            if (folder.guid == kFolder)
                name = folder.name;
        }
        const QStringList parts = name.split(QLatin1Char(' '));
        // "v12 key" splits into "v12" and "key", and mid(1) gives 12.
        const int version = parts.value(0).mid(1).toInt();
        if (parts.size() != 2 || (version != candidate && version != candidate + 1)) {
            *why = QStringLiteral("the folder is named \"%1\"").arg(name);
            return -1;
        }
        const QString stored = SchoolFileStore::filePath(SchoolFileStore::parseGuid(parts.at(1)));
        if (readFile(stored) != storedContent(version)) {
            *why = QStringLiteral("the stored file of version %1 is not whole").arg(version);
            return -1;
        }
        // Every file the store shows is whole, the ones no record names yet included.
        for (const QString &key :
             QDir(SchoolSettings::filesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = SchoolFileStore::filePath(SchoolFileStore::parseGuid(key));
            const QString file = QFileInfo(path).fileName();
            if (!file.startsWith(QLatin1String("version-")))
                continue;
            // "version-12.bin" gives "12.bin" after the eight-character prefix, then 12 before the
            // dot.
            const int written = file.mid(8).section(QLatin1Char('.'), 0, 0).toInt();
            if (readFile(path) != storedContent(written)) {
                *why = QStringLiteral("%1 in the store is not whole").arg(file);
                return -1;
            }
        }
        return version;
    }
    const QMap<QString, QByteArray> entries =
        readPackage(dir + QStringLiteral("/guidance_record.guidance"));
    // The maps must match exactly, so a missing or extra entry fails as well as wrong bytes.
    for (int version : {candidate, candidate + 1}) {
        const QMap<QString, QByteArray> expected{
            {QStringLiteral("guidance_record.mp4"), readFile(packageMedia(dir, version))},
            {QStringLiteral("guidance_record.other"), packageNote(version)}};
        if (entries == expected)
            return version;
    }
    *why = QStringLiteral("the package holds %1").arg(entries.keys().join(QLatin1Char(' ')));
    return -1;
}

// The child: writes versions from `first` on until it is killed (or, should the test die
// first, for a minute at most).
int runWriter(const QStringList &args)
{
    // Arguments after the flag: kind, work folder, first version.
    const QString kind = args.value(0);
    const QString dir = args.value(1);
    const int first = args.value(2).toInt();
    // The same school folder as the parent, so both see one store.
    SchoolSettings::setSchoolDir(dir + QStringLiteral("/school"));
    QString error;
    if (kind == QLatin1String("store") && !DataStore::checkServer(&error)) {
        std::fprintf(stderr, "writer: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after setup, so the parent's random delay starts when writing does.
    std::printf("ready\n");
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    for (int version = first; timer.elapsed() < 60000; ++version) {
        if (!writeVersion(kind, dir, version, &error)) {
            std::fprintf(stderr, "writer: version %d: %s\n", version, qPrintable(error));
            return 1;
        }
        // A number is printed and flushed only after its version was written in full; output left
        // in the buffer would be lost with the process.
        std::printf("%d\n", version);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestKilledWriters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedWriterLeavesOldOrNew_data();
    void killedWriterLeavesOldOrNew();

private:
    std::unique_ptr<TestDataLocation> m_location;
};

void TestKilledWriters::initTestCase()
{
    m_location = std::make_unique<TestDataLocation>();
    QVERIFY(m_location->isValid());
}

void TestKilledWriters::killedWriterLeavesOldOrNew_data()
{
    QTest::addColumn<QString>("kind");
    // Where killed writers leave their temporaries, which the next write removes.
    QTest::addColumn<QString>("temporaries");
    // Rows with an empty pattern have no temporaries to check.
    QTest::newRow("checkpoint file") << "checkpoint" << QString();
    QTest::newRow("description file") << "description" << QString();
    QTest::newRow("school store") << "store"
                                  << "school/files/.incoming/*";
    QTest::newRow("package") << "package"
                             << "*.packing";
}

void TestKilledWriters::killedWriterLeavesOldOrNew()
{
    QFETCH(QString, kind);
    QFETCH(QString, temporaries);
    // A fresh folder per row, so no row sees another's files.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString dir = work.path();
    SchoolSettings::setSchoolDir(dir + QStringLiteral("/school"));
    QString error;
    if (kind == QLatin1String("store")) {
        // The store row needs the demo school and a folder named "v0" for version 0's rename.
        QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
        QSqlDatabase db = DataStore::server(&error);
        FolderSubmitInfo folder;
        folder.guid = kFolder;
        folder.name = QStringLiteral("v0");
        folder.userId = DemoSchool::kTeacherWang;
        QVERIFY(ServerStore::createFolder(db, folder));
    }
    if (kind == QLatin1String("package")) {
        // 24 MiB each, written once; packages alternate between them.
        QVERIFY(writeFile(packageMedia(dir, 0), patterned(24 * 1024 * 1024, 0)));
        QVERIFY(writeFile(packageMedia(dir, 1), patterned(24 * 1024 * 1024, 1)));
    }
    QElapsedTimer oneWrite;
    oneWrite.start();
    // Version 0 gives the children a starting state and times one write: 400 ms gives a 1200 ms
    // maximum delay, 10 ms is raised to 50 and anything above 5000 is capped.
    QVERIFY2(writeVersion(kind, dir, 0, &error), qPrintable(error));
    // Kills land anywhere in the first few writes, however fast this machine (or build) writes.
    const int maxDelayMs = int(qBound<qint64>(50, 3 * oneWrite.elapsed(), 5000));

    // The newest version found whole on disk; the next child starts one after it.
    int last = 0;
    int kills = 0;
    QElapsedTimer timer;
    timer.start();
    while (kills < kRounds && timer.elapsed() < kBudgetMs) {
        QProcess writer;
        // The child's stderr goes straight to the test's; its stdout is captured for "ready" and
        // version numbers.
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(),
                     {QLatin1String(kWriterArgument), kind, dir, QString::number(last + 1)});
        QVERIFY(writer.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n") && writer.waitForReadyRead(20000))
            output += writer.readAllStandardOutput();
        QVERIFY2(output.startsWith("ready\n"), "the writer did not start");
        // qSleep refuses 0 ms; a kill right after "ready" is still the earliest point.
        QTest::qSleep(1 + QRandomGenerator::global()->bounded(maxDelayMs));
        // A child that exited on its own, from an error or its one-minute limit, fails the test.
        QVERIFY2(writer.state() == QProcess::Running, "the writer stopped by itself");
        writer.kill();
        QVERIFY(writer.waitForFinished());
        ++kills;
        output += writer.readAllStandardOutput();
        // Starts at last so a child killed before reporting anything is checked against what was
        // there; "ready" and empty lines are not numbers and are skipped, and the last number
        // wins.
        int reported = last;
        for (const QByteArray &line : output.split('\n')) {
            bool isNumber = false;
            const int version = line.toInt(&isNumber);
            if (isNumber)
                reported = version;
        }
        QString why;
        const int found = versionFound(kind, dir, reported, &why);
        QVERIFY2(found >= 0,
                 qPrintable(QStringLiteral("after kill %1, with version %2 reported last: %3")
                                .arg(kills)
                                .arg(reported)
                                .arg(why)));
        // Either reported or reported + 1, so the next child never rewrites a version already
        // found.
        last = found;
    }
    // Checks that writers made progress across the kills rather than dying before finishing a
    // write each time.
    QVERIFY2(last > 1, "the writers were killed before they wrote anything");
    qInfo("%d kills, %d versions written", kills, last);

    // The next write finds what killed writers left behind and removes it.
    if (!temporaries.isEmpty()) {
        // One more write in the parent after all the kills, which should clear what they left.
        QVERIFY2(writeVersion(kind, dir, last + 1, &error), qPrintable(error));
        // Splits the pattern into its folder and wildcard; Hidden is needed to see names starting
        // with a dot.
        const QFileInfo pattern(dir + QLatin1Char('/') + temporaries);
        const QStringList left =
            QDir(pattern.path())
                .entryList({pattern.fileName()},
                           QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList());
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child process is this same executable; QTest never runs there.
    if (argc >= 2 && qstrcmp(argv[1], kWriterArgument) == 0)
        return runWriter(app.arguments().mid(2));
    TestKilledWriters test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedwriters.moc"

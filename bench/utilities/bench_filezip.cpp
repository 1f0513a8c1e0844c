// Packs a 1 GB lesson (media plus the small case files) with FileZip::ZipFiles2 and copies the
// media into the school's file store, each against `cp` of the same bytes in the same run.
// Prints medians of several interleaved rounds; a ratio is cp time / our time (1.0 = as fast as
// cp, higher is faster).

#include "filezip.h"
#include "schoolfilestore.h"
#include "schoolsettings.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

bool writeRandom(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 random(42);
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        auto *words = reinterpret_cast<quint64 *>(chunk.data());
        for (int i = 0; i < chunk.size() / 8; ++i)
            words[i] = random();
        const qint64 n = qMin<qint64>(chunk.size(), size - written);
        if (file.write(chunk.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// `cp` of the files into a fresh folder; with `flush`, followed by `sync` (the file store flushes
// each file before it renames it into place, so that is the like-for-like baseline for it).
double timeCp(const QStringList &files, const QString &destination, bool flush = false)
{
    QDir().mkpath(destination);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), QStringList(files) << destination);
    cp.waitForFinished(-1);
    if (flush)
        ::sync();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (cp.exitCode() != 0)
        std::fprintf(stderr, "cp failed\n");
    QDir(destination).removeRecursively();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mediaBytes = 1024LL * 1024 * 1024;
    const int rounds = 7;

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_filezip-XXXXXX"));
    if (!dir.isValid())
        return 1;
    SchoolSettings::setSchoolDir(dir.path() + QStringLiteral("/school"));
    const QString base = dir.path() + QStringLiteral("/case/");
    QDir().mkpath(base);
    std::printf("preparing a %lld MB lesson in %s\n", mediaBytes >> 20, qPrintable(dir.path()));
    QStringList files = {base + QStringLiteral("guidance_record.mp4")};
    if (!writeRandom(files.first(), mediaBytes))
        return 1;
    QFile board(base + QStringLiteral("guidance_record.mp4.board"));
    board.open(QIODevice::WriteOnly);
    for (int i = 0; i < 60000; ++i)
        board.write(QByteArray("{\"t\":") + QByteArray::number(i * 40)
                    + ",\"k\":\"x\",\"p\":[[10,20],[11,22],[12,24],[13,26]]}\n");
    board.close();
    files << board.fileName();
    for (const char *name : {"guidance_record.bookmark", "guidance_record.other"}) {
        QFile file(base + QString::fromLatin1(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("{\"guidance_type\":1,\"remark\":\"bench\"}").repeated(50));
        files << file.fileName();
    }
    if (writeRandom(base + QStringLiteral("cover"), 200 * 1024))
        files << base + QStringLiteral("cover");

    QVector<double> cpAll, zip, cpMedia, cpMediaSync, store;
    for (int round = 0; round < rounds; ++round) {
        cpAll << timeCp(files, dir.path() + QStringLiteral("/cp"));
        FileZip packer;
        bool stop = false;
        // Each measurement starts with no dirty pages of the one before still being written.
        ::sync();
        QElapsedTimer timer;
        timer.start();
        if (!packer.ZipFiles2(
                files, base + QStringLiteral("guidance_record.guidance"), QString(), &stop))
            return 1;
        zip << timer.nsecsElapsed() / 1e9;
        QFile::remove(base + QStringLiteral("guidance_record.guidance"));

        cpMedia << timeCp({files.first()}, dir.path() + QStringLiteral("/cp"));
        cpMediaSync << timeCp({files.first()}, dir.path() + QStringLiteral("/cp"), true);
        QUuid guid;
        QString error;
        ::sync();
        timer.restart();
        if (!SchoolFileStore::addFile(files.first(), &guid, nullptr, {}, &error))
            return 1;
        store << timer.nsecsElapsed() / 1e9;
        QDir(SchoolFileStore::entryDir(guid)).removeRecursively();
    }
    const double mb = (mediaBytes >> 20);
    std::printf("pack (ZipFiles2)   median %.3f s (%.0f MB/s)  cp median %.3f s  ratio cp/ours "
                "%.2f (goal >= 0.9)\n",
                median(zip),
                mb / median(zip),
                median(cpAll),
                median(cpAll) / median(zip));
    // The machine is shared: the spread tells a quiet run from a disturbed one.
    std::printf("                   pack %.3f..%.3f s  cp %.3f..%.3f s\n",
                *std::min_element(zip.begin(), zip.end()),
                *std::max_element(zip.begin(), zip.end()),
                *std::min_element(cpAll.begin(), cpAll.end()),
                *std::max_element(cpAll.begin(), cpAll.end()));
    std::printf(
        "copy (file store)  median %.3f s (%.0f MB/s)  cp median %.3f s  ratio cp/ours %.2f\n",
        median(store),
        mb / median(store),
        median(cpMedia),
        median(cpMedia) / median(store));
    std::printf("                   cp + sync median %.3f s  ratio (cp + sync)/ours %.2f\n",
                median(cpMediaSync),
                median(cpMediaSync) / median(store));
    return 0;
}

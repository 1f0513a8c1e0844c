// Saves a case with a 1 GB lesson to a fresh local case folder the way the save window does (the
// case's files through Copier, on its worker thread, each flushed and renamed into place),
// against `cp` of the same files followed by `sync`, in the same run. Prints medians of several
// interleaved rounds and their spread; the ratio is (cp + sync) time / our time (1.0 = as fast,
// higher is faster).

#include "casefiles.h"
#include "record/copier.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
    std::mt19937_64 random(7);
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

double timeCpSync(const QStringList &files, const QString &destination)
{
    QDir().mkpath(destination);
    // Each measurement starts with no dirty pages of the one before still being written.
    ::sync();
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), QStringList(files) << destination);
    cp.waitForFinished(-1);
    ::sync();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (cp.exitCode() != 0)
        std::fprintf(stderr, "cp failed\n");
    QDir(destination).removeRecursively();
    return seconds;
}

// -1 when the copy failed.
double timeCopier(const QStringList &files, const QString &destination)
{
    QDir().mkpath(destination);
    QVector<CopyPair> pairs;
    for (const QString &file : files)
        pairs.append({file, destination + QLatin1Char('/') + QFileInfo(file).fileName()});
    ::sync();
    QElapsedTimer timer;
    timer.start();
    Copier copier(pairs);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&copier, &Copier::succeed, &loop, [&] { ok = true; });
    QObject::connect(&copier, &Copier::finished, &loop, &QEventLoop::quit);
    copier.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QDir(destination).removeRecursively();
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mediaBytes = 1024LL * 1024 * 1024;
    const int rounds = 7;

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_copier-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString base = dir.path() + QStringLiteral("/case/");
    QDir().mkpath(base);
    std::printf("preparing a %lld MB lesson in %s\n", mediaBytes >> 20, qPrintable(dir.path()));
    // What a save to the local store copies: media, board time line, description, checkpoints.
    QStringList files = {base + CaseFiles::kMedia};
    if (!writeRandom(files.first(), mediaBytes))
        return 1;
    QFile board(base + CaseFiles::kBoard);
    board.open(QIODevice::WriteOnly);
    for (int i = 0; i < 60000; ++i)
        board.write(QByteArray("{\"t\":") + QByteArray::number(i * 40)
                    + ",\"k\":\"x\",\"p\":[[10,20],[11,22],[12,24],[13,26]]}\n");
    board.close();
    files << board.fileName();
    for (const QString &name :
         {QString(CaseFiles::kDescription), QString(CaseFiles::kCheckpoints)}) {
        QFile file(base + name);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("{\"guidance_type\":1,\"remark\":\"bench\"}").repeated(50));
        files << file.fileName();
    }
    qint64 totalBytes = 0;
    for (const QString &file : files)
        totalBytes += QFileInfo(file).size();

    QVector<double> cp, ours;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always meets the other's leftovers.
        if (round % 2)
            cp << timeCpSync(files, dir.path() + QStringLiteral("/cp"));
        const double t = timeCopier(files, dir.path() + QStringLiteral("/local"));
        if (t < 0) {
            std::fprintf(stderr, "Copier failed\n");
            return 1;
        }
        ours << t;
        if (!(round % 2))
            cp << timeCpSync(files, dir.path() + QStringLiteral("/cp"));
    }
    const double mb = double(totalBytes) / (1024 * 1024);
    std::printf("save to local (Copier)  median %.3f s (%.0f MB/s)  cp + sync median %.3f s "
                "(%.0f MB/s)\n",
                median(ours),
                mb / median(ours),
                median(cp),
                mb / median(cp));
    std::printf("                        ours %.3f..%.3f s  cp + sync %.3f..%.3f s\n",
                *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()),
                *std::min_element(cp.begin(), cp.end()),
                *std::max_element(cp.begin(), cp.end()));
    std::printf("ratio (cp + sync)/ours %.2f (goal >= 0.95)\n", median(cp) / median(ours));
    return 0;
}

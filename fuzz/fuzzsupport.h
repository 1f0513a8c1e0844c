#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: a private folder for the files an input is written to, and a
// check that stops the run with a message when a property the code promises does not hold.
namespace Fuzz {

inline QString workDir()
{
    // One per process, removed when it ends normally; libFuzzer runs inputs one at a time.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/guidance-fuzz-XXXXXX"));
    return dir.path();
}

inline QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = workDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// A broken promise is as much a finding as a crash: abort so that libFuzzer keeps the input.
inline void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz

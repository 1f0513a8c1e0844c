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

// How deeply arrays and objects nest in a JSON text, strings skipped. Qt's JSON parser leaks the
// earlier value of a repeated key; the leak is told apart from ours by the parser's entry point on
// its allocation stack, which a sanitizer keeps only 255 frames deep (about 120 levels of nesting).
// The JSON targets pass deeper texts over: none of our files nests more than a few levels.
inline int jsonDepth(const QByteArray &text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = qMax(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

constexpr int kJsonDepthLimit = 100;

// A broken promise is as much a finding as a crash: abort so that libFuzzer keeps the input.
inline void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz

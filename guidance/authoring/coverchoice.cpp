/*
 * Turns the cover a teacher picked into the value the description file stores, and a stored value
 * back into a URL to show. resolve() answers a built-in cover with its digit through
 * builtInDigit(), checks a custom picture with problemOf() and copies it beside the case with
 * replaceWith(). Paths are compared in canonical form, so differently spelled paths to one file
 * match.
 */
#include "coverchoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace CoverChoice {
namespace {

constexpr int kBuiltInCount = 4;

// canonicalFilePath() is empty for a file that does not exist, such as a destination not yet
// written, so the cleaned absolute path is used instead and comparisons still work.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

// Copies `source` over `destination` so that a reader sees the old picture or the new one,
// never half of one.
bool replaceWith(const QString &source, const QString &destination)
{
    // QFile::copy does not overwrite, so a leftover .part from an earlier attempt is removed
    // first.
    const QString partial = destination + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    // QFile::rename does not replace an existing file either, so the old picture is removed before
    // the rename.
    if (QFile::exists(destination) && !QFile::remove(destination)) {
        QFile::remove(partial);
        return false;
    }
    if (!QFile::rename(partial, destination)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace

QString builtInPath(const QString &appDir, int index)
{
    return appDir + QStringLiteral("/LearnCaseHtml/image/cover") + QString::number(index)
           + QStringLiteral(".jpg");
}

QStringList builtInUrls(const QString &appDir)
{
    QStringList urls;
    for (int i = 0; i < kBuiltInCount; ++i)
        urls.append(QUrl::fromLocalFile(builtInPath(appDir, i)).toString());
    return urls;
}

QString builtInDigit(const QString &localFile, const QString &appDir)
{
    if (localFile.isEmpty())
        return QString();
    // In canonical form, "/app/LearnCaseHtml/../LearnCaseHtml/image/cover2.jpg" still answers "2".
    const QString file = canonical(localFile);
    for (int i = 0; i < kBuiltInCount; ++i) {
        if (file == canonical(builtInPath(appDir, i)))
            return QString::number(i);
    }
    return QString();
}

QString problemOf(const QString &localFile)
{
    const QFileInfo info(localFile);
    if (localFile.isEmpty() || !info.isFile())
        return QStringLiteral("封面图片不存在，请重新选择");
    // The size is checked before any image reader opens the file.
    if (info.size() > kMaxCoverBytes)
        return QStringLiteral("封面图片不能大于10MB");
    QImageReader reader(localFile);
    if (!reader.canRead() || !reader.size().isValid())
        return QStringLiteral("所选文件不是图片，请重新选择");
    return QString();
}

QString displayUrl(const QString &coverValue, const QString &appDir)
{
    bool isNumber = false;
    const int index = coverValue.toInt(&isNumber, 10);
    // toInt with base 10 sets isNumber only for integer text, so "2" becomes the URL of cover2.jpg
    // and a file URL is returned as it is.
    if (isNumber)
        return QUrl::fromLocalFile(builtInPath(appDir, index)).toString();
    return coverValue;
}

Resolved resolve(const QVariant &shownUrl, const QString &appDir, const QString &destination)
{
    Resolved result;
    const QUrl url =
        shownUrl.userType() == QMetaType::QUrl ? shownUrl.toUrl() : QUrl(shownUrl.toString());
    // A null value, an invalid or empty URL, or one that is not a local file, such as a qrc: URL,
    // returns the default "0" with no error.
    if (shownUrl.isNull() || !url.isValid() || url.isEmpty() || !url.isLocalFile())
        return result;
    const QString file = url.toLocalFile();
    const QString digit = builtInDigit(file, appDir);
    if (!digit.isEmpty()) {
        result.value = digit;
        return result;
    }
    const QString problem = problemOf(file);
    if (!problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    // Re-saving a case whose own cover is shown: it is already in place.
    if (canonical(file) != canonical(destination) && !replaceWith(file, destination)) {
        result.error = QStringLiteral("封面图片复制失败");
        return result;
    }
    result.value = QUrl::fromLocalFile(destination).toString();
    return result;
}

} // namespace CoverChoice

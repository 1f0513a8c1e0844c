#pragma once

#include <QString>
#include <QVariant>

// The cover of a case as the description file keeps it: "0".."3" for one of the host's built-in
// pictures, or the file URL of a picture copied beside the case's files (named "cover").
namespace CoverChoice {

// Largest custom cover accepted; a bigger picture would travel with every copy of the case.
constexpr qint64 kMaxCoverBytes = 10 * 1024 * 1024;

// <appDir>/LearnCaseHtml/image/cover<n>.jpg
QString builtInPath(const QString &appDir, int index);
// The file URLs of the four built-in covers.
QStringList builtInUrls(const QString &appDir);

// The digit of a built-in cover when `localFile` is one of them, "" otherwise. The application
// folder is compared as a path, never as a pattern: its name may hold "+", "(" or ".".
QString builtInDigit(const QString &localFile, const QString &appDir);

// Why a picture cannot be a custom cover (not found, too large, not a picture); "" when it can.
QString problemOf(const QString &localFile);

// The file URL a stored cover value shows: a digit names a built-in cover, anything else is
// taken as the URL it already is.
QString displayUrl(const QString &coverValue, const QString &appDir);

struct Resolved
{
    QString value = QStringLiteral("0");
    // Set when a chosen custom cover could not be used; the save stops and shows it.
    QString error;
};

// What the scene's preview shows (`shownUrl`), as a "cover_img" value. A custom picture is
// copied (whole, replacing) to `destination` first; a picture that already is the destination
// stays where it is. Anything that is not a URL keeps the default "0".
Resolved resolve(const QVariant &shownUrl, const QString &appDir, const QString &destination);

} // namespace CoverChoice

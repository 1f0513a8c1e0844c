/*
 * Turns a presentation into numbered JPEG pictures in two external steps. A headless office
 * converter writes a PDF into a temporary folder, then pdftoppm renders each page as a JPEG scaled
 * to 1920 pixels. The pages are then moved into the caller's folder in page order. Both tools are
 * found on PATH and run with argument lists, and the temporary folder is removed when
 * convertSlides returns.
 */
#include "ppt2pic.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {

// Three minutes are allowed for the office conversion and two for rendering. Past them the tool is
// killed and the result is PPT2PicTimedOut.
constexpr int kConvertTimeoutMs = 180000;
constexpr int kRenderTimeoutMs = 120000;

QString findOfficeConverter()
{
    // soffice is tried before libreoffice, and the first one found on PATH is used.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// Runs a program with an argument list (never through a shell). 0, or the error to report.
// `output` receives what the program printed.
int runTool(const QString &program,
            const QStringList &arguments,
            int timeoutMs,
            int failure,
            QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that does not start within 10 seconds counts as a missing converter, whatever
    // failure code was passed.
    if (!process.waitForStarted(10000))
        return PPT2PicConverterMissing;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // After the kill, up to 5 seconds are allowed for the process to end before QProcess is
        // destroyed.
        process.waitForFinished(5000);
        qWarning().noquote() << "slide converter:" << QFileInfo(program).fileName() << "timed out";
        if (output)
            *output = QFileInfo(program).fileName() + QStringLiteral(" timed out");
        return PPT2PicTimedOut;
    }
    const QString printed = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = printed;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "slide converter:" << QFileInfo(program).fileName()
                             << "failed:" << printed;
        return failure;
    }
    return PPT2PicOk;
}

// The conversion itself; `printed` receives what the last tool run printed.
int convertSlides(const char *ppt, const char *folder, QString *printed)
{
    const QFileInfo input(QString::fromUtf8(ppt ? ppt : ""));
    if (!input.isFile() || !input.isReadable())
        return PPT2PicNoInput;
    const QDir output(QString::fromUtf8(folder ? folder : ""));
    // An empty folder string is checked on its own because QDir("") stands for the current folder,
    // which always exists.
    if (!output.exists() || QString::fromUtf8(folder ? folder : "").isEmpty())
        return PPT2PicNoFolder;
    const QString office = findOfficeConverter();
    if (office.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return PPT2PicConverterMissing;

    QTemporaryDir work;
    if (!work.isValid())
        return PPT2PicConvertFailed;
    // Each run gets its own office profile: runs sharing one fail without a word.
    const QString profile =
        QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    const QString pdfDir = work.filePath(QStringLiteral("pdf"));
    QDir().mkpath(pdfDir);
    // officeOutput is another name for *printed, so the render step below overwrites it. The
    // reason handed back is what the last tool run printed.
    QString &officeOutput = *printed;
    int result = runTool(office,
                         {QStringLiteral("-env:UserInstallation=") + profile,
                          QStringLiteral("--headless"),
                          QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck"),
                          QStringLiteral("--convert-to"),
                          QStringLiteral("pdf"),
                          QStringLiteral("--outdir"),
                          pdfDir,
                          input.absoluteFilePath()},
                         kConvertTimeoutMs,
                         PPT2PicConvertFailed,
                         &officeOutput);
    if (result != PPT2PicOk)
        return result;
    // The converter names its PDF after the input's complete base name, so "lesson.v2.pptx"
    // becomes "lesson.v2.pdf".
    const QString pdf =
        pdfDir + QLatin1Char('/') + input.completeBaseName() + QStringLiteral(".pdf");
    if (!QFileInfo::exists(pdf)) {
        // The office converter ends well even when it could not load the file; what it printed
        // is the only reason there is.
        qWarning().noquote() << "slide converter: no document from" << input.fileName() << ":"
                             << (officeOutput.isEmpty() ? QStringLiteral("(nothing printed)")
                                                        : officeOutput);
        return PPT2PicConvertFailed;
    }

    const QString picturesDir = work.filePath(QStringLiteral("pictures"));
    QDir().mkpath(picturesDir);
    result = runTool(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-jpeg"),
                      QStringLiteral("-scale-to"),
                      QStringLiteral("1920"),
                      pdf,
                      picturesDir + QStringLiteral("/slide")},
                     kRenderTimeoutMs,
                     PPT2PicRenderFailed,
                     printed);
    if (result != PPT2PicOk)
        return result;

    // pdftoppm numbers pages "slide-1.jpg" or "slide-01.jpg" depending on the page count.
    const QRegularExpression pageName(QStringLiteral("^slide-(\\d+)\\.jpg$"));
    QList<QPair<int, QString>> pages;
    for (const QString &name : QDir(picturesDir).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pageName.match(name);
        if (match.hasMatch())
            pages.append({match.captured(1).toInt(), name});
    }
    if (pages.isEmpty())
        return PPT2PicRenderFailed;
    // Sorting by the numeric page rather than the name puts slide-10 after slide-9. The output
    // pictures are then numbered from 1 in that order, so pages 1, 2 and 10 become pictures 1, 2
    // and 3.
    std::sort(pages.begin(), pages.end());
    for (int i = 0; i < pages.size(); ++i) {
        const QString target = output.filePath(QStringLiteral("幻灯片%1.JPG").arg(i + 1));
        // Any old picture of the same name is removed first, because neither rename nor copy
        // replaces an existing file.
        QFile::remove(target);
        const QString source = picturesDir + QLatin1Char('/') + pages.at(i).second;
        // Rename can fail between file systems, such as a temporary folder on another disk, so
        // copying is the fallback.
        if (!QFile::rename(source, target) && !QFile::copy(source, target))
            return PPT2PicRenderFailed;
    }
    return PPT2PicOk;
}

} // namespace

int PPT2Pic(const char *ppt, const char *folder, QString *reason)
{
    QString printed;
    const int result = convertSlides(ppt, folder, &printed);
    // reason is written only on failure, and it may be null.
    if (result != PPT2PicOk && reason)
        *reason = printed;
    return result;
}

bool PPT2PicRepair()
{
    return false;
}

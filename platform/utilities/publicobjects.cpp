#include "publicobjects.h"

#include "downloadservice.h"
#include "downloadtaskindex.h"
#include "filezip.h"
#include "staletemporaries.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>

Q_LOGGING_CATEGORY(lcCase, "utilities.case")

QString PublicObjects::GetTeachingCaseFilePath(const QUuid &caseGuid)
{
    if (caseGuid.isNull())
        return QString();
    const QString casesDir = DownloadDir() + QStringLiteral("teachingcase/");
    const QString folder = casesDir + caseGuid.toString();
    if (QFileInfo(folder).isDir())
        return folder + QLatin1Char('/');

    QString package;
    const QStringList files = DownloadTaskIndex::files(caseGuid);
    for (const QString &key : files) {
        const QString relative = CheckDownloadFileInfo(key);
        if (relative.endsWith(QLatin1String(".guidance"), Qt::CaseInsensitive)) {
            package = DownloadDir() + relative;
            break;
        }
    }
    if (package.isEmpty())
        return QString();

    if (!QDir().mkpath(casesDir)) {
        qCWarning(lcCase) << "cannot create" << casesDir;
        return QString();
    }
    StaleTemporaries::remove(casesDir, {QStringLiteral(".unpack-*")});
    StaleTemporaries::Held unpacking;
    QString error;
    FileZip zip;
    if (!StaleTemporaries::makeDir(casesDir + QStringLiteral(".unpack-"), &unpacking, &error)
        || !zip.Unzip(package, unpacking.filePath())) {
        qCWarning(lcCase) << "cannot unpack the case" << caseGuid << "from" << package << error;
        if (unpacking.isValid())
            QDir(unpacking.filePath()).removeRecursively();
        return QString();
    }
    if (std::rename(unpacking.path().constData(), QFile::encodeName(folder).constData()) != 0) {
        QDir(unpacking.filePath()).removeRecursively();
        // Another caller unpacked the same case a moment ago.
        if (!QFileInfo(folder).isDir()) {
            qCWarning(lcCase) << "cannot move the unpacked case into" << folder;
            return QString();
        }
    }
    return folder + QLatin1Char('/');
}

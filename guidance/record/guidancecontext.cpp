/*
 * Keeps the single process-wide case record and makes each case's working folder: a uuid-named
 * directory under the application's data location, with a thumbnail folder inside.
 */
#include "guidancecontext.h"

#include "casefiles.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

GuidanceContext &GuidanceContext::instance()
{
    static GuidanceContext context;
    return context;
}

void GuidanceContext::createGuidanceTempDir()
{
    const QString separator = QDir::separator();
    // The fresh uuid gives every call its own folder, so no earlier case's files are reused, and
    // the trailing separator lets callers append file names directly.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DataLocation) + separator
                         + QLatin1String("guidancetmp") + separator + QUuid::createUuid().toString()
                         + separator;
    QDir dir;
    if (!dir.exists(path)) {
        qDebug().noquote() << path + QLatin1String(" doesnot exist");
        if (!dir.mkpath(path))
            qWarning().noquote() << QLatin1String("mkpath failed:") + path;
    }
    const QString thumbs = path + CaseFiles::kThumbnailFolder + separator;
    if (!dir.exists(thumbs) && !dir.mkpath(thumbs))
        qWarning().noquote() << QLatin1String("mkpath failed:") + thumbs;
    tempDir = path;
}

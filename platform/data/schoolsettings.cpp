#include "schoolsettings.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString &configuredDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString SchoolSettings::schoolDir()
{
    if (!configuredDir().isEmpty())
        return configuredDir();
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation)
           + QStringLiteral("/school");
}

void SchoolSettings::setSchoolDir(const QString &dir)
{
    configuredDir() =
        dir.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(dir));
}

QString SchoolSettings::filesDir()
{
    return schoolDir() + QStringLiteral("/files");
}

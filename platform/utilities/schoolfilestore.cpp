/*
 * Keeps each stored file alone in a folder named by its guid. addFile copies the source into a
 * locked staging folder under .incoming and then renames that folder to the guid's entry, so an
 * entry appears complete or not at all. filePath reads an entry back only when it holds exactly
 * one plain file.
 */
#include "schoolfilestore.h"

#include "schoolsettings.h"
#include "staletemporaries.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

QString SchoolFileStore::guidKey(const QUuid &guid)
{
    return guid.toString(QUuid::WithoutBraces).toLower();
}

QUuid SchoolFileStore::parseGuid(const QString &text)
{
    // QUuid::fromString accepts both braced and bare text, and gives a null guid for anything
    // else.
    return QUuid::fromString(QStringView(text).trimmed());
}

QString SchoolFileStore::entryDir(const QUuid &guid)
{
    return SchoolSettings::filesDir() + QLatin1Char('/') + guidKey(guid);
}

QString SchoolFileStore::filePath(const QUuid &guid)
{
    if (guid.isNull())
        return QString();
    const QDir dir(entryDir(guid));
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    // An empty folder, a folder with more than one file, or a name that FileCopy rejects all read
    // as not stored.
    if (names.size() != 1 || !FileCopy::isPlainFileName(names.first()))
        return QString();
    return dir.filePath(names.first());
}

bool SchoolFileStore::addFile(const QString &source,
                              QUuid *guid,
                              const std::atomic_bool *cancel,
                              const FileCopy::Progress &progress,
                              QString *errorMessage)
{
    const QFileInfo info(source);
    if (!info.isFile()) {
        *errorMessage = QStringLiteral("no such file: %1").arg(source);
        return false;
    }
    // Each call uses a fresh guid, so concurrent writers always stage and rename into different
    // targets.
    const QUuid id = QUuid::createUuid();
    const QString incomingRoot = SchoolSettings::filesDir() + QStringLiteral("/.incoming");
    if (!QDir().mkpath(incomingRoot)) {
        *errorMessage = QStringLiteral("cannot create %1").arg(incomingRoot);
        return false;
    }
    // Runs before the new staging folder exists, so it can only remove other writers' leftovers.
    removeStaleIncoming();
    // Held locked until it is renamed into place, so that no other host takes it for stale.
    StaleTemporaries::Held held;
    if (!StaleTemporaries::makeDir(
            incomingRoot + QLatin1Char('/') + guidKey(id) + QLatin1Char('.'), &held, errorMessage))
        return false;
    const QString incoming = held.filePath();
    if (!FileCopy::copyFile(source,
                            incoming + QLatin1Char('/') + info.fileName(),
                            cancel,
                            progress,
                            errorMessage)) {
        QDir(incoming).removeRecursively();
        return false;
    }
    const QString target = entryDir(id);
    // The staging folder is still locked during the rename; the lock is dropped when held is
    // destroyed on return.
    if (std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData())
        != 0) {
        *errorMessage = QStringLiteral("cannot move %1 into the store").arg(source);
        QDir(incoming).removeRecursively();
        return false;
    }
    *guid = id;
    return true;
}

int SchoolFileStore::removeStaleIncoming()
{
    // The "*" filter covers every entry in .incoming; locked ones survive.
    return StaleTemporaries::remove(SchoolSettings::filesDir() + QStringLiteral("/.incoming"),
                                    {QStringLiteral("*")});
}

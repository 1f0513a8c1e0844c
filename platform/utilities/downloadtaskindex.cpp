/*
 * Keeps each task's file list as a small JSON file under the tasks folder of the download folder.
 * files reads the list back as guid keys. remember merges new keys into the list and writes it
 * only when something was added or no record exists yet.
 */
#include "downloadtaskindex.h"

#include "downloadservice.h"
#include "schoolfilestore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace DownloadTaskIndex {

QString indexPath(const QUuid &taskId)
{
    return DownloadDir() + QStringLiteral("tasks/") + SchoolFileStore::guidKey(taskId)
           + QStringLiteral(".json");
}

QStringList files(const QUuid &taskId)
{
    QFile file(indexPath(taskId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    // A file that is not valid JSON, or has no "files" array, yields an empty array, so the task
    // reads as having no files.
    const QJsonArray array =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("files")).toArray();
    for (const QJsonValue &value : array) {
        const QUuid guid = SchoolFileStore::parseGuid(value.toString());
        if (!guid.isNull())
            keys.append(SchoolFileStore::guidKey(guid));
    }
    return keys;
}

bool remember(const QUuid &taskId, const QStringList &fileKeys)
{
    QStringList keys = files(taskId);
    const int before = keys.size();
    for (const QString &key : fileKeys) {
        if (!keys.contains(key))
            keys.append(key);
    }
    // With nothing new and a record already on disk the write is skipped; an empty fileKeys for a
    // task without a record still writes {"files":[]}.
    if (keys.size() == before && QFile::exists(indexPath(taskId)))
        return true;
    QDir().mkpath(DownloadDir() + QStringLiteral("tasks"));
    // QSaveFile replaces the old record only on commit, so a failed write leaves the previous list
    // in place.
    QSaveFile file(indexPath(taskId));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QJsonObject root;
    root.insert(QStringLiteral("files"), QJsonArray::fromStringList(keys));
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    return file.commit();
}

} // namespace DownloadTaskIndex

#pragma once

#include <QStringList>
#include <QUuid>

// Which files each task of the download list asked for, kept on disk beside the downloads
// (<download>/tasks/<task guid>.json, {"files": [guid keys]}), so a case's package can be found
// from the case guid in a later session.
namespace DownloadTaskIndex {

QString indexPath(const QUuid &taskId);
// Adds these file keys to the task's record. Returns false when it cannot be written.
bool remember(const QUuid &taskId, const QStringList &fileKeys);
QStringList files(const QUuid &taskId);

} // namespace DownloadTaskIndex

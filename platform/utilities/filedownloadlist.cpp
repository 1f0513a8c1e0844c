/*
 * Keeps one FileDownLoadList per type in a function-local registry. getInstance creates the list
 * on first request; FreeInstance takes it out and deletes it, so a later getInstance builds a
 * fresh one.
 */
#include "filedownloadlist.h"

#include <QHash>

namespace {
QHash<short, FileDownLoadList *> &lists()
{
    static QHash<short, FileDownLoadList *> registry;
    return registry;
}
} // namespace

FileDownLoadList::FileDownLoadList(short type, int maxParallel)
    : FileDownloadManager(type, nullptr, maxParallel)
{
    m_keepTaskIndex = true;
}

FileDownLoadList *FileDownLoadListManager::getInstance(short type, short maxParallel)
{
    FileDownLoadList *&list = lists()[type];
    if (!list)
        list = new FileDownLoadList(type, maxParallel);
    return list;
}

void FileDownLoadListManager::FreeInstance(short type)
{
    delete lists().take(type);
}

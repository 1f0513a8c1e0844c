/*
 * Reports the user's folder changes: a worker scan reads ServerStore::folderChanges from
 * lastSequence(), sends the folders as a page through OnUpdateFinished, and hands the new sequence
 * to scanFinished.
 */
#include "folderupdater.h"

#include "serverstore.h"
#include "updaterregistry.h"
#include "updaterscan.h"

DATA_UPDATER_INSTANCES_DEFINE(FolderUpdater)

FolderUpdater::FolderUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

void FolderUpdater::startScan(qint32 flag, bool quiet)
{
    UpdaterScan::scanOnWorker<ServerStore::FolderChanges>(
        this,
        lastSequence(),
        &ServerStore::folderChanges,
        [this, flag, quiet](const ServerStore::FolderChanges &changes) {
            // A quiet scan with nothing changed emits nothing.
            if (quiet && changes.folders.isEmpty())
                return;
            auto page = SyncUserFolderPageInfoPtr::create();
            page->userId = userId();
            page->folders = changes.folders;
            emit OnUpdateFinished(flag, page);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

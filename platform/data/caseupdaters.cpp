#include "caseupdaters.h"

#include "datastore.h"
#include "dataworker.h"
#include "folderupdater.h"
#include "serverstore.h"
#include "updaterregistry.h"

#include <functional>

namespace {

// One look on the worker: the scan function fills Changes; a store that cannot be read gives
// no answer and the next look starts from the same place.
template<class Changes>
void scanOnWorker(DataUpdateItem *updater,
                  qint64 since,
                  bool (*scan)(QSqlDatabase &, qint32, qint64, Changes &),
                  std::function<void(const Changes &)> report,
                  std::function<void(qint64)> finished)
{
    const qint32 userId = updater->userId();
    DataWorker::instance().run<QSharedPointer<Changes>>(
        updater,
        [userId, since, scan] {
            auto changes = QSharedPointer<Changes>::create();
            QSqlDatabase db = DataStore::server();
            if (!db.isOpen() || !scan(db, userId, since, *changes))
                return QSharedPointer<Changes>();
            return changes;
        },
        [report, finished, since](QSharedPointer<Changes> changes) {
            if (changes)
                report(*changes);
            finished(changes ? changes->lastSeq : since);
        });
}

} // namespace

DATA_UPDATER_INSTANCES_DEFINE(UserGuidanceUpdater)
DATA_UPDATER_INSTANCES_DEFINE(UserSendGuidanceUpdater)
DATA_UPDATER_INSTANCES_DEFINE(UserReceiveGuidanceUpdater)
DATA_UPDATER_INSTANCES_DEFINE(FolderUpdater)

UserGuidanceUpdater::UserGuidanceUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

void UserGuidanceUpdater::startScan(qint32 flag, bool quiet)
{
    scanOnWorker<ServerStore::OwnChanges>(
        this,
        lastSequence(),
        &ServerStore::ownChanges,
        [this, flag, quiet](const ServerStore::OwnChanges &changes) {
            if (!quiet || !changes.records.isEmpty())
                emit OnUpdateFinished(flag, changes.records);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

UserSendGuidanceUpdater::UserSendGuidanceUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

void UserSendGuidanceUpdater::startScan(qint32 flag, bool quiet)
{
    scanOnWorker<ServerStore::SendChanges>(
        this,
        lastSequence(),
        &ServerStore::sendChanges,
        [this, flag, quiet](const ServerStore::SendChanges &changes) {
            if (!quiet || !changes.records.isEmpty())
                emit OnUpdateFinished(flag, changes.records);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

UserReceiveGuidanceUpdater::UserReceiveGuidanceUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

void UserReceiveGuidanceUpdater::startScan(qint32 flag, bool quiet)
{
    scanOnWorker<ServerStore::ReceiveChanges>(
        this,
        lastSequence(),
        &ServerStore::receiveChanges,
        [this, flag, quiet](const ServerStore::ReceiveChanges &changes) {
            if (!quiet || !changes.records.isEmpty())
                emit OnUpdateFinished(flag, changes.records);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

FolderUpdater::FolderUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

void FolderUpdater::startScan(qint32 flag, bool quiet)
{
    scanOnWorker<ServerStore::FolderChanges>(
        this,
        lastSequence(),
        &ServerStore::folderChanges,
        [this, flag, quiet](const ServerStore::FolderChanges &changes) {
            if (quiet && changes.folders.isEmpty())
                return;
            auto page = SyncUserFolderPageInfoPtr::create();
            page->userId = userId();
            page->folders = changes.folders;
            emit OnUpdateFinished(flag, page);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

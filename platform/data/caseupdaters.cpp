/*
 * Three updaters, each running its change scan on a worker from the last sequence it saw and
 * reporting the changed records of its lists through OnUpdateFinished. The scan result goes to the
 * first callback and the reached sequence to scanFinished.
 */
#include "caseupdaters.h"

#include "serverstore.h"
#include "updaterregistry.h"
#include "updaterscan.h"

DATA_UPDATER_INSTANCES_DEFINE(UserGuidanceUpdater)
DATA_UPDATER_INSTANCES_DEFINE(UserSendGuidanceUpdater)
DATA_UPDATER_INSTANCES_DEFINE(UserReceiveGuidanceUpdater)

UserGuidanceUpdater::UserGuidanceUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

void UserGuidanceUpdater::startScan(qint32 flag, bool quiet)
{
    UpdaterScan::scanOnWorker<ServerStore::OwnChanges>(
        this,
        lastSequence(),
        &ServerStore::ownChanges,
        [this, flag, quiet](const ServerStore::OwnChanges &changes) {
            // A quiet scan reports only when something changed; any other scan reports even an
            // empty list.
            if (!quiet || !changes.records.isEmpty())
                emit OnUpdateFinished(flag, changes.records);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

UserSendGuidanceUpdater::UserSendGuidanceUpdater(qint32 userId)
    : DataUpdateItem(userId)
{}

// Same flow as the own-case updater, using the sender's delivery scan.
void UserSendGuidanceUpdater::startScan(qint32 flag, bool quiet)
{
    UpdaterScan::scanOnWorker<ServerStore::SendChanges>(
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

// Same flow again, using the student's received-delivery scan.
void UserReceiveGuidanceUpdater::startScan(qint32 flag, bool quiet)
{
    UpdaterScan::scanOnWorker<ServerStore::ReceiveChanges>(
        this,
        lastSequence(),
        &ServerStore::receiveChanges,
        [this, flag, quiet](const ServerStore::ReceiveChanges &changes) {
            if (!quiet || !changes.records.isEmpty())
                emit OnUpdateFinished(flag, changes.records);
        },
        [this](qint64 seq) { scanFinished(seq); });
}

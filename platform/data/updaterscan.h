#pragma once

// One look of a list updater on the data worker, shared by the updaters' sources.

#include "datastore.h"
#include "dataupdateitem.h"
#include "dataworker.h"

#include <QSharedPointer>
#include <QSqlDatabase>

#include <functional>

namespace UpdaterScan {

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
            QSharedPointer<Changes> changes;
            const bool ok = DataStore::withServer([&](QSqlDatabase &db) {
                changes = QSharedPointer<Changes>::create();
                return scan(db, userId, since, *changes);
            });
            return ok ? changes : QSharedPointer<Changes>();
        },
        [report, finished, since](QSharedPointer<Changes> changes) {
            if (changes)
                report(*changes);
            finished(changes ? changes->lastSeq : since);
        });
}

} // namespace UpdaterScan

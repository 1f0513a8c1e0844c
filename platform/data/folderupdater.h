#pragma once

// The user's own folders: reports folders made, renamed or removed since the last look.

#include "dataupdateitem.h"
#include "syncrecords.h"

class FolderUpdater : public DataUpdateItem
{
    Q_OBJECT
    DATA_UPDATER_INSTANCES(FolderUpdater)
public:
    explicit FolderUpdater(qint32 userId);
signals:
    void OnUpdateFinished(qint32 flag, SyncUserFolderPageInfoPtr page);

protected:
    void startScan(qint32 flag, bool quiet) override;
};

#pragma once

// The case list updaters: each reports the records of its lists that changed on the school
// server since its last look, removals included (see the sync records).

#include "dataupdateitem.h"
#include "syncrecords.h"

// The teacher's own cases (list kind 15).
class UserGuidanceUpdater : public DataUpdateItem
{
    Q_OBJECT
    DATA_UPDATER_INSTANCES(UserGuidanceUpdater)
public:
    explicit UserGuidanceUpdater(qint32 userId);
signals:
    void OnUpdateFinished(qint32 flag, QVector<SyncUserTeachingCaseInfo> records);

protected:
    void startScan(qint32 flag, bool quiet) override;
};

// The teacher's deliveries to classes (list kinds 17 and 19).
class UserSendGuidanceUpdater : public DataUpdateItem
{
    Q_OBJECT
    DATA_UPDATER_INSTANCES(UserSendGuidanceUpdater)
public:
    explicit UserSendGuidanceUpdater(qint32 userId);
signals:
    void OnUpdateFinished(qint32 flag, QVector<SyncSendTeachingCaseInfo> records);

protected:
    void startScan(qint32 flag, bool quiet) override;
};

// The cases a student received (list kinds 16 and 18).
class UserReceiveGuidanceUpdater : public DataUpdateItem
{
    Q_OBJECT
    DATA_UPDATER_INSTANCES(UserReceiveGuidanceUpdater)
public:
    explicit UserReceiveGuidanceUpdater(qint32 userId);
signals:
    void OnUpdateFinished(qint32 flag, QVector<SyncReceiveTeachingCaseInfo> records);

protected:
    void startScan(qint32 flag, bool quiet) override;
};

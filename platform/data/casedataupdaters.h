#pragma once

// Per-case data refreshes: before a sent case's statistics or a viewed case opens, its record
// is fetched afresh from the school server. The answer names the case and its class.

#include "dataupdateitem.h"

#include <QObject>
#include <QUuid>

class UserSendGuidanceDataUpdater : public QObject
{
    Q_OBJECT
    DATA_UPDATER_INSTANCES(UserSendGuidanceDataUpdater)
public:
    explicit UserSendGuidanceDataUpdater(qint32 userId);
    qint32 userId() const { return m_userId; }

    // A delivery (or any delivery of the case, with its class) the teacher made.
    void Update(qint32 flag, qint32 classId, const QUuid &caseGuid);

signals:
    void OnUpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnUpdateError(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnDownloadProgress(qint32 flag, QUuid caseGuid, qint32 classId, qint32 progress);

private:
    qint32 m_userId;
};

class UserReceiveGuidanceDataUpdater : public QObject
{
    Q_OBJECT
    DATA_UPDATER_INSTANCES(UserReceiveGuidanceDataUpdater)
public:
    explicit UserReceiveGuidanceDataUpdater(qint32 userId);
    qint32 userId() const { return m_userId; }

    // A delivery the student received.
    void Update(qint32 flag, const QUuid &caseGuid);

signals:
    void OnUpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnUpdateError(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnDownloadProgress(qint32 flag, QUuid caseGuid, qint32 classId, qint32 progress);

private:
    qint32 m_userId;
};

/*
 * Answers a per-case refresh request by looking up the user's record of the case in the server
 * store on the data worker, then reporting back through the updater's signals. The look-up keeps
 * the first record, in the order of the given list kinds, whose class matches, or of any class
 * when 0 is asked for. A match emits progress 100 and then finished with that record's class;
 * otherwise an error goes out with the class asked for.
 */
#include "casedataupdaters.h"

#include "datastore.h"
#include "dataworker.h"
#include "guidancedata.h"
#include "serverstore.h"
#include "updaterregistry.h"

namespace {

// The class of the user's record in one of the kinds, or -1 when there is none.
qint32 findClass(qint32 userId, const QUuid &guid, qint32 classId, const QVector<int> &kinds)
{
    // Each listRecords call is limited to this one case; a failed read gives -1, the same as no
    // match.
    const QVector<QUuid> only{guid};
    qint32 found = -1;
    const bool read = DataStore::withServer([&](QSqlDatabase &db) {
        for (int kind : kinds) {
            TeachCaseLocalItemList items;
            if (ServerStore::listRecords(db, userId, kind, items, &only) < 0)
                return false;
            for (const TeachCaseLocalItemPtr &item : qAsConst(items)) {
                if (classId == 0 || item->classId == classId) {
                    found = item->classId;
                    return true;
                }
            }
        }
        return true;
    });
    return read ? found : -1;
}

template<class Updater>
void refresh(
    Updater *updater, qint32 flag, qint32 classId, const QUuid &guid, const QVector<int> &kinds)
{
    const qint32 userId = updater->userId();
    DataWorker::instance().run<qint32>(
        updater,
        [userId, guid, classId, kinds] { return findClass(userId, guid, classId, kinds); },
        [updater, flag, guid, classId](qint32 found) {
            if (found < 0) {
                emit updater->OnUpdateError(flag, guid, classId);
                return;
            }
            emit updater->OnDownloadProgress(flag, guid, found, 100);
            emit updater->OnUpdateFinished(flag, guid, found);
        });
}

} // namespace

DATA_UPDATER_INSTANCES_DEFINE(UserSendGuidanceDataUpdater)
DATA_UPDATER_INSTANCES_DEFINE(UserReceiveGuidanceDataUpdater)

UserSendGuidanceDataUpdater::UserSendGuidanceDataUpdater(qint32 userId)
    : m_userId(userId)
{
    registerDataMetaTypes();
}

void UserSendGuidanceDataUpdater::Update(qint32 flag, qint32 classId, const QUuid &caseGuid)
{
    // A sent case is looked up only among the teacher's sent records, in the given class unless it
    // is 0.
    refresh(this, flag, classId, caseGuid, {TeachingCaseListKind::TeacherSent});
}

UserReceiveGuidanceDataUpdater::UserReceiveGuidanceDataUpdater(qint32 userId)
    : m_userId(userId)
{
    registerDataMetaTypes();
}

void UserReceiveGuidanceDataUpdater::Update(qint32 flag, const QUuid &caseGuid)
{
    // Class 0 lets a received case match in any class, with viewed records searched before
    // unviewed ones.
    refresh(this,
            flag,
            0,
            caseGuid,
            {TeachingCaseListKind::StudentViewed, TeachingCaseListKind::StudentUnviewed});
}

/*
 * Keeps one shared pair of case lists per user and list kind, records from the school store
 * (cloud) and, for the teacher's own list, cases kept on this computer (local). Instance creates a
 * source on first request and stores it in a registry. The constructor wires the source to
 * GuidanceData's operation answers, to the list and per-case updaters that fit its kind, to
 * CommonData folder removals, to the case download list and to the save view and player.
 * Operations go out to the stores; the answering slots patch the kept lists before passing the
 * answer on as a signal. Folder removal runs in two steps joined by its flag in m_folderRemovals,
 * and local operations answer through the event loop.
 */
#include "userteachingcasedatasource.h"

#include "authoring/guidancesaveview.h"
#include "casedataupdaters.h"
#include "caseupdaters.h"
#include "commondata.h"
#include "filedownloadlist.h"
#include "guidancedata.h"
#include "guidanceimplement.h"
#include "player/qrecordplayerobject.h"

#include <QHash>
#include <QPair>

#include <algorithm>

namespace {

using Key = QPair<qint32, qint32>;

// A function-local static, so the registry is built on first use. Entries are shared pointers, so
// taking one out only drops the registry's reference.
QHash<Key, UserTeachingCaseDataSource::Ptr> &registry()
{
    static QHash<Key, UserTeachingCaseDataSource::Ptr> sources;
    return sources;
}

// The list kinds a sign-out frees, in the order they go.
constexpr int kKindsOfUser[] = {TeachingCaseListKind::TeacherUnpublished,
                                TeachingCaseListKind::StudentViewed,
                                TeachingCaseListKind::StudentUnviewed,
                                TeachingCaseListKind::TeacherSent,
                                TeachingCaseListKind::TeacherPublished};

// Both constants are passed together to FileDownLoadListManager::getInstance, here for the
// downloaderState connection and again in Download.
constexpr short kCaseDownloadList = 15;
constexpr short kCaseDownloadsAtOnce = 2;

} // namespace

// operator[] inserts a null entry for an unseen key, which is then filled at once. A second call
// with the same pair returns that same source.
UserTeachingCaseDataSource::Ptr UserTeachingCaseDataSource::Instance(qint32 userId, qint32 listKind)
{
    Ptr &source = registry()[{userId, listKind}];
    if (!source)
        source = Ptr::create(userId, listKind);
    return source;
}

bool UserTeachingCaseDataSource::HasInstance(qint32 userId, qint32 listKind)
{
    return registry().contains({userId, listKind});
}

// Only the five kinds in kKindsOfUser are removed; a source of any other kind for this user stays
// in the registry.
void UserTeachingCaseDataSource::RemoveUserInstances(qint32 userId)
{
    for (int kind : kKindsOfUser)
        registry().remove({userId, kind});
}

void UserTeachingCaseDataSource::FreeAllInstances()
{
    registry().clear();
}

// Both lists start empty but non-null, so cloudList() and localList() can be dereferenced before
// Load runs.
UserTeachingCaseDataSource::UserTeachingCaseDataSource(qint32 userId, qint32 listKind)
    : m_userId(userId)
    , m_listKind(listKind)
    , m_data(new GuidanceData(userId, this))
    , m_cloudList(TeachCaseLocalItemListPtr::create())
    , m_localList(TeachCaseLocalItemListPtr::create())
{
    // DownloadState must be registered so the queued DownloaderState signal can carry it between
    // threads.
    qRegisterMetaType<DownloadState>("DownloadState");
    connect(
        m_data, &GuidanceData::OnGuidanceMove, this, &UserTeachingCaseDataSource::OnGuidanceMove);
    connect(m_data,
            &GuidanceData::OnGuidanceReMove,
            this,
            &UserTeachingCaseDataSource::OnGuidanceReMove);
    connect(m_data,
            &GuidanceData::OnGuidanceRename,
            this,
            &UserTeachingCaseDataSource::OnGuidanceRename);

    using Own = QVector<SyncUserTeachingCaseInfo>;
    using Send = QVector<SyncSendTeachingCaseInfo>;
    using Receive = QVector<SyncReceiveTeachingCaseInfo>;
    // Picks the one list updater whose results feed this kind. Kinds outside these cases get no
    // list synchronisation at all.
    switch (listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        connect(UserGuidanceUpdater::UpdaterInstance(userId),
                &UserGuidanceUpdater::OnUpdateFinished,
                this,
                qOverload<qint32, Own>(&UserTeachingCaseDataSource::OnUpdateFinished));
        break;
    case TeachingCaseListKind::TeacherSent:
    case TeachingCaseListKind::TeacherPublished:
        connect(UserSendGuidanceUpdater::UpdaterInstance(userId),
                &UserSendGuidanceUpdater::OnUpdateFinished,
                this,
                qOverload<qint32, Send>(&UserTeachingCaseDataSource::OnUpdateFinished));
        break;
    case TeachingCaseListKind::StudentUnviewed:
    case TeachingCaseListKind::StudentViewed:
        connect(UserReceiveGuidanceUpdater::UpdaterInstance(userId),
                &UserReceiveGuidanceUpdater::OnUpdateFinished,
                this,
                qOverload<qint32, Receive>(&UserTeachingCaseDataSource::OnUpdateFinished));
        break;
    default:
        break;
    }

    // qOverload picks the per-case overload out of the four OnUpdateFinished slots.
    const auto perCase =
        qOverload<qint32, QUuid, qint32>(&UserTeachingCaseDataSource::OnUpdateFinished);
    // Per-case refresh exists only for TeacherSent and StudentViewed. Errors and progress are
    // forwarded signal to signal without touching the lists.
    if (listKind == TeachingCaseListKind::TeacherSent) {
        auto *updater = UserSendGuidanceDataUpdater::UpdaterInstance(userId);
        connect(updater, &UserSendGuidanceDataUpdater::OnUpdateFinished, this, perCase);
        connect(updater,
                &UserSendGuidanceDataUpdater::OnUpdateError,
                this,
                &UserTeachingCaseDataSource::UpdateError);
        connect(updater,
                &UserSendGuidanceDataUpdater::OnDownloadProgress,
                this,
                &UserTeachingCaseDataSource::DownloadProgress);
    } else if (listKind == TeachingCaseListKind::StudentViewed) {
        auto *updater = UserReceiveGuidanceDataUpdater::UpdaterInstance(userId);
        connect(updater, &UserReceiveGuidanceDataUpdater::OnUpdateFinished, this, perCase);
        connect(updater,
                &UserReceiveGuidanceDataUpdater::OnUpdateError,
                this,
                &UserTeachingCaseDataSource::UpdateError);
        connect(updater,
                &UserReceiveGuidanceDataUpdater::OnDownloadProgress,
                this,
                &UserTeachingCaseDataSource::DownloadProgress);
    }

    // Every folder removal of the user arrives here, including those started by other sources;
    // OnFolderRemove filters them by flag.
    connect(CommonData::Instance(userId),
            &CommonData::OnFolderRemove,
            this,
            &UserTeachingCaseDataSource::OnFolderRemove);
    connect(FileDownLoadListManager::getInstance(kCaseDownloadList, kCaseDownloadsAtOnce),
            &FileDownloadManager::downloaderState,
            this,
            &UserTeachingCaseDataSource::DownloaderState);

    // If the module, its save view or its player is missing, the matching connections are skipped.
    // Cloud creation is watched only by the teacher's own list.
    GuidanceImplement *module = GuidanceImplement::instance();
    if (GuidanceSaveView *save = module ? module->getSaveView() : nullptr) {
        connect(save,
                &GuidanceSaveView::guidancePublished,
                this,
                &UserTeachingCaseDataSource::OnGuidancePublished);
        if (listKind == TeachingCaseListKind::TeacherUnpublished)
            connect(save,
                    &GuidanceSaveView::guidanceOnCloudCreated,
                    this,
                    &UserTeachingCaseDataSource::OnGuidanceOnCloudCreated);
    }
    if (QRecordPlayerObject *player = module ? module->getPlayer() : nullptr) {
        // Passing this as the context object ends the connection when the source is destroyed.
        connect(player, &QRecordPlayerObject::guidanceSubmit, this,
                [this](int flag, int result, TeachingCaseSubmitItemPtr item) {
                    OnGuidanceSubmit(flag, result, item);
                });
    }
}

UserTeachingCaseDataSource::~UserTeachingCaseDataSource() = default;

// The queued call runs the answer on the next turn of this object's event loop, never inside the
// calling function.
template<class Answer>
void UserTeachingCaseDataSource::answerLater(Answer answer)
{
    // Local operations answer after the call returns, as the school's do, so a caller can note
    // what it asked for before the answer comes.
    QMetaObject::invokeMethod(this, answer, Qt::QueuedConnection);
}

// Both lists are reset first, so a failed read leaves empty lists instead of stale ones. m_loaded
// is set even on a failed read, and the status is returned unchanged. Callers still holding the
// previous list pointers keep the old lists.
qint32 UserTeachingCaseDataSource::Load()
{
    m_cloudList = TeachCaseLocalItemListPtr::create();
    m_localList = TeachCaseLocalItemListPtr::create();
    TeachCaseLocalItemListPtr cloud;
    const qint32 status = m_data->GetUserGuidanceList(m_listKind, cloud);
    if (status >= 0 && cloud)
        m_cloudList = cloud;
    // Only the teacher's own list offers the cases kept on this computer.
    if (m_listKind == TeachingCaseListKind::TeacherUnpublished) {
        TeachCaseLocalItemListPtr local;
        if (m_data->GetUserLocalGuidanceList(local) >= 0 && local) {
            sortKept(*local);
            m_localList = local;
        }
    }
    m_loaded = 1;
    return status;
}

qint32 UserTeachingCaseDataSource::GetCase(const QUuid &caseGuid, TeachCaseLocalItemPtr &item)
{
    return m_data->GetUserGuidancebyGuid(m_userId, caseGuid, m_listKind, item);
}

// Runs two passes over the chosen list: first an exact record guid, then a case guid whose class
// matches, where -1 matches any class. Example: only a record with caseGuid G and classId 5
// exists; findKept(G, -1) and findKept(G, 5) return it, findKept(G, 7) returns null.
TeachCaseLocalItemPtr
UserTeachingCaseDataSource::findKept(const QUuid &guid, qint32 classId, bool local) const
{
    const TeachCaseLocalItemList &list = local ? *m_localList : *m_cloudList;
    for (const TeachCaseLocalItemPtr &item : list) {
        if (item->guid == guid)
            return item;
    }
    for (const TeachCaseLocalItemPtr &item : list) {
        if (item->caseGuid == guid && (classId < 0 || item->classId == classId))
            return item;
    }
    return {};
}

// A record with the same guid is replaced in place without re-sorting; a new one is appended and
// the list re-sorted.
void UserTeachingCaseDataSource::addLocal(const TeachCaseLocalItemPtr &item)
{
    if (!item)
        return;
    for (TeachCaseLocalItemPtr &kept : *m_localList) {
        if (kept->guid == item->guid) {
            kept = item;
            return;
        }
    }
    m_localList->append(item);
    sortKept(*m_localList);
}

// Cloud renames are answered later through OnGuidanceRename. Local renames run at once: the result
// is 1 only for a non-blank name that the store accepted, and then the kept local record takes the
// new name.
void UserTeachingCaseDataSource::Rename(qint32 flag, TeachingCaseRenameItemPtr item, bool local)
{
    if (!local) {
        m_data->RenameGuidance(flag, item);
        return;
    }
    qint32 result = 0;
    if (item && !item->name.trimmed().isEmpty()
        && m_data->RenameUserLocalGuidance(item->caseGuid, item->name) > 0) {
        if (TeachCaseLocalItemPtr kept = findKept(item->caseGuid, -1, true))
            kept->name = item->name;
        result = 1;
    }
    answerLater([=] { emit RenameTeachingCase(flag, result, item); });
}

void UserTeachingCaseDataSource::Move(qint32 flag, TeachingCaseOperateItemPtr item)
{
    m_data->MoveGuidance(flag, item);
}

// Example: folder F holds subfolder S, and cases sit in both. Their guids are collected and
// removed first; OnGuidanceReMove then removes F. With no cases, F goes straight to CommonData
// under the same flag, and OnFolderRemove answers.
void UserTeachingCaseDataSource::Remove(qint32 flag, TeachingCaseOperateItemPtr item, bool local)
{
    if (item && item->caseGuids.isEmpty() && !item->folderGuid.isNull() && !local) {
        // A folder goes with what is in it: its cases first, then the folder and those below it.
        m_folderRemovals.insert(flag, item);
        // Overwrites caseGuids in the caller's item, so the answer carries the cases that were
        // swept up.
        item->caseGuids = casesInFolderTree(item->folderGuid);
        if (item->caseGuids.isEmpty()) {
            CommonData::Instance(m_userId)->RemoveFolder(flag, item->folderGuid);
            return;
        }
    }
    if (!local) {
        m_data->ReMoveGuidance(flag, item);
        return;
    }
    qint32 result = 0;
    // An item with no case guids (or a null item) is answered with result 0 and left as it is.
    if (item && !item->caseGuids.isEmpty()) {
        QVector<QUuid> gone;
        for (const QUuid &guid : qAsConst(item->caseGuids)) {
            if (m_data->DeleteLocalGuidance(guid) > 0)
                gone.append(guid);
        }
        removeKept(*m_localList, gone);
        // Part of a selection that could not go is a failure; the list keeps what is still there.
        result = gone.size() == item->caseGuids.size() ? 1 : 0;
        item->caseGuids = gone;
    }
    answerLater([=] { emit RemoveTeachingCase(flag, result, item); });
}

// The answer comes back through the OnUpdateFinished overload wired for this kind in the
// constructor; other kinds start nothing.
void UserTeachingCaseDataSource::UpdateList(qint32 flag)
{
    switch (m_listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        UserGuidanceUpdater::UpdaterInstance(m_userId)->Update(flag);
        break;
    case TeachingCaseListKind::TeacherSent:
    case TeachingCaseListKind::TeacherPublished:
        UserSendGuidanceUpdater::UpdaterInstance(m_userId)->Update(flag);
        break;
    case TeachingCaseListKind::StudentUnviewed:
    case TeachingCaseListKind::StudentViewed:
        UserReceiveGuidanceUpdater::UpdaterInstance(m_userId)->Update(flag);
        break;
    default:
        break;
    }
}

// Other kinds start nothing and get no UpdateFinished or UpdateError signal.
void UserTeachingCaseDataSource::UpdateCaseData(qint32 flag, const QUuid &caseGuid, qint32 classId)
{
    if (m_listKind == TeachingCaseListKind::TeacherSent)
        UserSendGuidanceDataUpdater::UpdaterInstance(m_userId)->Update(flag, classId, caseGuid);
    else if (m_listKind == TeachingCaseListKind::StudentViewed)
        UserReceiveGuidanceDataUpdater::UpdaterInstance(m_userId)->Update(flag, caseGuid);
}

// Files are queued only when start is set and they are neither finished nor already downloading.
// The returned state is the one read before any queueing.
DownloadState UserTeachingCaseDataSource::Download(const QUuid &caseGuid,
                                                   const QStringList &fileGuids,
                                                   bool start)
{
    FileDownLoadList *list =
        FileDownLoadListManager::getInstance(kCaseDownloadList, kCaseDownloadsAtOnce);
    const DownloadState state = list->GetResourceDownState(caseGuid, fileGuids);
    if (state != DownloadFinished && start && state != Downloading)
        list->AddDownFile(caseGuid, fileGuids);
    return state;
}

// findKept defaults to the cloud list, so only cloud records take the new folder. The answer is
// passed on whether or not the move succeeded.
void UserTeachingCaseDataSource::OnGuidanceMove(qint32 flag,
                                                qint32 result,
                                                TeachingCaseOperateItemPtr item)
{
    if (result > 0 && item) {
        for (const QUuid &guid : qAsConst(item->caseGuids)) {
            if (TeachCaseLocalItemPtr kept = findKept(guid))
                kept->folderGuid = item->folderGuid;
        }
    }
    emit MoveTeachingCase(flag, result, item);
}

// On success in a folder removal, the flag stays in m_folderRemovals until OnFolderRemove takes
// it. On failure the entry is dropped, the folder stays, and the failure goes straight to the
// windows.
void UserTeachingCaseDataSource::OnGuidanceReMove(qint32 flag,
                                                  qint32 result,
                                                  TeachingCaseOperateItemPtr item)
{
    if (result > 0 && item)
        removeKept(*m_cloudList, item->caseGuids);
    if (result > 0 && m_folderRemovals.contains(flag)) {
        CommonData::Instance(m_userId)->RemoveFolder(flag, item->folderGuid);
        return;
    }
    m_folderRemovals.remove(flag);
    emit RemoveTeachingCase(flag, result, item);
}

// take() removes the entry and yields null for a flag this source never stored, so each removal is
// answered once.
void UserTeachingCaseDataSource::OnFolderRemove(qint32 flag, qint32 result, QUuid)
{
    // The user's CommonData answers every folder removal of the user; only ours go on here.
    const TeachingCaseOperateItemPtr item = m_folderRemovals.take(flag);
    if (item)
        emit RemoveTeachingCase(flag, result, item);
}

// Only the kept cloud record is renamed here; local renames are handled in Rename.
void UserTeachingCaseDataSource::OnGuidanceRename(qint32 flag,
                                                  qint32 result,
                                                  TeachingCaseRenameItemPtr item)
{
    if (result > 0 && item) {
        if (TeachCaseLocalItemPtr kept = findKept(item->caseGuid))
            kept->name = item->name;
    }
    emit RenameTeachingCase(flag, result, item);
}

// The flag is not used; all three overloads share applySync.
void UserTeachingCaseDataSource::OnUpdateFinished(qint32, QVector<SyncUserTeachingCaseInfo> records)
{
    applySync(records);
}

void UserTeachingCaseDataSource::OnUpdateFinished(qint32, QVector<SyncSendTeachingCaseInfo> records)
{
    applySync(records);
}

void UserTeachingCaseDataSource::OnUpdateFinished(qint32,
                                                  QVector<SyncReceiveTeachingCaseInfo> records)
{
    applySync(records);
}

namespace {
// Records of the teacher's own list carry no class, so they are keyed with class 0. This
// non-template overload wins over the template for that exact type.
qint32 classOf(const SyncUserTeachingCaseInfo &)
{
    return 0;
}
template<class Sync>
qint32 classOf(const Sync &record)
{
    return record.classId;
}
} // namespace

// Records gone from this kind are dropped and announced as unavailable. The rest are fetched again
// in one call, merged, sorted and announced as available. TeachingCaseItemsUpdate is emitted at
// the end even when nothing was fetched.
template<class Sync>
void UserTeachingCaseDataSource::applySync(const QVector<Sync> &records)
{
    QVector<GuidAndInt> wanted;
    for (const Sync &record : records) {
        if (!record.goneFrom(m_listKind)) {
            wanted.append({record.guid, classOf(record)});
            continue;
        }
        TeachCaseLocalItemPtr gone = findKept(record.guid);
        if (gone) {
            removeKept(*m_cloudList, {gone->guid});
        } else {
            // Not kept here; the windows still drop any row they show for it.
            gone = TeachCaseLocalItemPtr::create();
            gone->guid = record.guid;
            gone->caseGuid = record.caseGuid;
            gone->classId = classOf(record);
        }
        emit TeachingCaseItemUpdate(false, gone);
    }
    TeachCaseLocalItemListPtr fetched;
    // A status of zero or below skips the merge, but the gone records have already been removed
    // and announced.
    if (!wanted.isEmpty() && m_data->GetUserGuidancebyGuidPara(m_listKind, wanted, fetched) > 0) {
        for (const TeachCaseLocalItemPtr &item : qAsConst(*fetched))
            replaceOrAdd(item);
        // Sorting before the per-item signals lets listeners that read cloudList() see the final
        // order.
        sortKept(*m_cloudList);
        for (const TeachCaseLocalItemPtr &item : qAsConst(*fetched))
            emit TeachingCaseItemUpdate(true, item);
    }
    emit TeachingCaseItemsUpdate();
}

// UpdateFinished is emitted even when the fetch fails, so waiting callers always get their flag
// back.
void UserTeachingCaseDataSource::OnUpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId)
{
    TeachCaseLocalItemListPtr fetched;
    if (m_data->GetUserGuidancebyGuidPara(m_listKind, {{caseGuid, classId}}, fetched) > 0) {
        for (const TeachCaseLocalItemPtr &item : qAsConst(*fetched)) {
            // The per-case refresh brings the latest counts; the local copy mark stays ours.
            if (TeachCaseLocalItemPtr kept = findKept(item->guid))
                item->localTime = kept->localTime;
            replaceOrAdd(item);
        }
        sortKept(*m_cloudList);
    }
    emit UpdateFinished(flag, caseGuid, classId);
}

void UserTeachingCaseDataSource::OnGuidancePublished()
{
    UpdateList(0);
}

void UserTeachingCaseDataSource::OnGuidanceOnCloudCreated()
{
    UpdateList(0);
}

// Only the unviewed student list drops the submitted case, looked up by caseId and so also matched
// on case guid. The list refresh runs for every kind and every result.
void UserTeachingCaseDataSource::OnGuidanceSubmit(qint32,
                                                  qint32 result,
                                                  TeachingCaseSubmitItemPtr item)
{
    if (m_listKind == TeachingCaseListKind::StudentUnviewed && result > 0 && item) {
        if (TeachCaseLocalItemPtr kept = findKept(item->caseId)) {
            removeKept(*m_cloudList, {kept->guid});
            emit TeachingCaseItemUpdate(false, kept);
        }
    }
    UpdateList(3);
}

// Does not sort; callers sort once after a batch.
void UserTeachingCaseDataSource::replaceOrAdd(const TeachCaseLocalItemPtr &item)
{
    for (TeachCaseLocalItemPtr &kept : *m_cloudList) {
        if (kept->guid == item->guid) {
            kept = item;
            return;
        }
    }
    m_cloudList->append(item);
}

// The date a kind is ordered by: editing for the teacher's own list, viewing for viewed student
// cases, sending for the rest.
QDateTime UserTeachingCaseDataSource::listDate(const TeachCaseLocalItem &item) const
{
    switch (m_listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        return item.editTime;
    case TeachingCaseListKind::StudentViewed:
        return item.viewTime;
    default:
        return item.sendTime;
    }
}

// Newest first. Stable, so records with equal dates keep their previous relative order.
void UserTeachingCaseDataSource::sortKept(TeachCaseLocalItemList &list) const
{
    std::stable_sort(list.begin(),
                     list.end(),
                     [this](const TeachCaseLocalItemPtr &a, const TeachCaseLocalItemPtr &b) {
                         return listDate(*a) > listDate(*b);
                     });
}

// Returns how many records were removed. Each record is checked against the guid vector, so the
// cost grows with both sizes.
int UserTeachingCaseDataSource::removeKept(TeachCaseLocalItemList &list,
                                           const QVector<QUuid> &guids)
{
    const int before = list.size();
    list.erase(std::remove_if(list.begin(),
                              list.end(),
                              [&guids](const TeachCaseLocalItemPtr &item) {
                                  return guids.contains(item->guid);
                              }),
               list.end());
    return before - list.size();
}

// Example: folders [S with parent F, T with parent S] give the tree {F, S, T}. If the folder list
// cannot be read, only cases directly in F are found. Only cloud records are searched.
QVector<QUuid> UserTeachingCaseDataSource::casesInFolderTree(const QUuid &folder) const
{
    QSet<QUuid> tree{folder};
    FolderInfosPtr folders;
    if (CommonData::Instance(m_userId)->GetFolderList(m_listKind, folders) > 0) {
        // Parents come before children, so one pass finds every descendant.
        for (const FolderInfo &info : qAsConst(*folders)) {
            if (tree.contains(info.parentGuid))
                tree.insert(info.guid);
        }
    }
    QVector<QUuid> cases;
    for (const TeachCaseLocalItemPtr &item : qAsConst(*m_cloudList)) {
        if (tree.contains(item->folderGuid))
            cases.append(item->guid);
    }
    return cases;
}

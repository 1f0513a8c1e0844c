/*
 * Carries one user's teaching-case requests to the stores. Each asynchronous operation goes
 * through runServerOperation, which copies the item, runs the matching ServerStore write inside
 * DataStore::withServer on the DataWorker, and emits the given signal with the caller's flag, 1 or
 * 0, and the original pointer. SubmitGuidance follows the same path but falls back to the Outbox
 * when the server cannot be reached. The look-ups run at once, through withServer or LocalStore,
 * and return -1 when the read fails, and -2 where the delivery is not this user's. The constructor
 * calls registerDataMetaTypes so the records can travel in queued signals.
 */
#include "guidancedata.h"

#include "commonrecords.h"
#include "datastore.h"
#include "dataworker.h"
#include "localstore.h"
#include "outbox.h"
#include "serverstore.h"
#include "statisticsreads.h"
#include "syncrecords.h"

#include <algorithm>
#include <functional>

namespace {

// Runs a write on the worker's own connection and answers with `signal` on the GUI thread; a
// store that cannot be opened is a failure.
template<class Item>
void runServerOperation(GuidanceData *self,
                        qint32 flag,
                        QSharedPointer<Item> item,
                        std::function<bool(QSqlDatabase &, const Item &)> write,
                        void (GuidanceData::*signal)(qint32, qint32, QSharedPointer<Item>))
{
    // Turns the pointer-to-member signal into a plain call, so the null path and the write path
    // answer in the same form.
    auto report = [self, signal](qint32 f, qint32 result, QSharedPointer<Item> i) {
        emit(self->*signal)(f, result, i);
    };
    if (!item) {
        // Nothing to send: answered like any other failure, later and on the GUI thread.
        DataWorker::instance().run<bool>(
            self, [] { return false; }, [report, flag, item](bool) { report(flag, 0, item); });
        return;
    }
    // The worker gets its own value copy of the item, while the reply hands back the caller's
    // pointer, which is where any later changes to the item show up.
    const Item copy = *item;
    DataWorker::instance().run<bool>(
        self,
        [write, copy] {
            // withServer's result becomes the reply: 1 when the write succeeded, 0 otherwise,
            // including when no connection could be had.
            return DataStore::withServer([&](QSqlDatabase &db) { return write(db, copy); });
        },
        [report, flag, item](bool ok) { report(flag, ok ? 1 : 0, item); });
}

// A list of the school store, on a connection that is reopened if the server dropped it.
int listServerRecords(qint32 userId,
                      qint32 listKind,
                      TeachCaseLocalItemList &out,
                      const QVector<QUuid> *only = nullptr)
{
    // status stays -1 if withServer never runs the lambda, so an unopenable store reads as
    // failure.
    int status = -1;
    DataStore::withServer([&](QSqlDatabase &db) {
        // found is fresh on each run of the lambda, so if withServer runs it again after a dropped
        // connection, out only gets the rows of the run that succeeded and no half list is
        // appended twice.
        TeachCaseLocalItemList found;
        status = ServerStore::listRecords(db, userId, listKind, found, only);
        if (status >= 0)
            out += found;
        return status >= 0;
    });
    return status;
}

// An empty or zero criterion means "any". The name test is a case-sensitive substring match. For
// example, classId 701 with an empty gradeCode keeps every class-701 record, whatever its grade.
bool matchesQuery(const TeachingCaseQuery &query, const TeachCaseLocalItem &item)
{
    if (!query.folderGuids.isEmpty() && !query.folderGuids.contains(item.folderGuid))
        return false;
    if (query.classId != 0 && item.classId != query.classId)
        return false;
    if (!query.gradeCode.isEmpty() && item.gradeCode != query.gradeCode)
        return false;
    if (!query.subjectCode.isEmpty() && item.subjectCode != query.subjectCode)
        return false;
    if (!query.searchText.isEmpty() && !item.name.contains(query.searchText, Qt::CaseSensitive))
        return false;
    return true;
}

} // namespace

void registerDataMetaTypes()
{
    // A function-local static is initialised once, even with concurrent callers, so repeated calls
    // from every data object register the types only the first time.
    static const bool registered = [] {
        qRegisterMetaType<TeachCaseLocalItemPtr>("TeachCaseLocalItemPtr");
        qRegisterMetaType<TeachCaseLocalItemListPtr>("TeachCaseLocalItemListPtr");
        qRegisterMetaType<TeachingCaseItemPtr>("TeachingCaseItemPtr");
        qRegisterMetaType<TeachingCasePublishItemPtr>("TeachingCasePublishItemPtr");
        qRegisterMetaType<TeachingCaseSubmitItemPtr>("TeachingCaseSubmitItemPtr");
        qRegisterMetaType<UserSendBusinessMessagePtr>("UserSendBusinessMessagePtr");
        qRegisterMetaType<AttachmentClickItemPtr>("AttachmentClickItemPtr");
        qRegisterMetaType<TeachingCaseRenameItemPtr>("TeachingCaseRenameItemPtr");
        qRegisterMetaType<TeachingCaseOperateItemPtr>("TeachingCaseOperateItemPtr");
        qRegisterMetaType<GradeInfos>("GradeInfos");
        qRegisterMetaType<GradeInfos>("SubjectInfos");
        qRegisterMetaType<StateInfos>("StateInfos");
        qRegisterMetaType<StateInfos>("QueryDateTimeInfos");
        qRegisterMetaType<FolderInfosPtr>("FolderInfosPtr");
        qRegisterMetaType<FolderSubmitInfoPtr>("FolderSubmitInfoPtr");
        qRegisterMetaType<BookResourceInfosPtr>("BookResourceInfosPtr");
        qRegisterMetaType<ChapterInfosPtr>("ChapterInfosPtr");
        qRegisterMetaType<QuestionItemListPtr>("QuestionItemListPtr");
        qRegisterMetaType<QVector<SyncUserTeachingCaseInfo>>("QVector<SyncUserTeachingCaseInfo>");
        qRegisterMetaType<QVector<SyncSendTeachingCaseInfo>>("QVector<SyncSendTeachingCaseInfo>");
        qRegisterMetaType<QVector<SyncReceiveTeachingCaseInfo>>(
            "QVector<SyncReceiveTeachingCaseInfo>");
        qRegisterMetaType<SyncUserFolderPageInfoPtr>("SyncUserFolderPageInfoPtr");
        return true;
    }();
    Q_UNUSED(registered)
}

GuidanceData::GuidanceData(qint32 userId, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
{
    // Registration has to come before any signal of this object carries a record across threads.
    registerDataMetaTypes();
    // Obtains the Outbox instance once, when the object is built, ahead of SubmitGuidance keeping
    // anything in it.
    Outbox::instance();
}

void GuidanceData::CreateGuidance(qint32 flag, TeachingCaseItemPtr item)
{
    runServerOperation<TeachingCaseItem>(
        this, flag, item, &ServerStore::createCase, &GuidanceData::OnGuidanceCreate);
}

void GuidanceData::PublishGuidance(qint32 flag, TeachingCasePublishItemPtr item)
{
    runServerOperation<TeachingCasePublishItem>(
        this, flag, item, &ServerStore::publishCase, &GuidanceData::OnGuidancePublish);
}

void GuidanceData::SubmitGuidance(qint32 flag, TeachingCaseSubmitItemPtr item)
{
    // A null item is still sent through the worker, so it is refused on the same delayed path as
    // any other failure; the default copy is never written.
    const bool valid = !item.isNull();
    const TeachingCaseSubmitItem copy = valid ? *item : TeachingCaseSubmitItem();
    // 0 refused, 1 sent, 2 kept on this computer for when the school is back.
    DataWorker::instance().run<int>(
        this,
        [valid, copy] {
            if (!valid)
                return 0;
            if (DataStore::withServer(
                    [&](QSqlDatabase &db) { return ServerStore::submitCase(db, copy); }))
                return 1;
            // A failed submit is kept only if checkServer reports the server unreachable and
            // keepSubmission succeeds; a failure against a reachable server is a plain refusal
            // (0).
            return !DataStore::checkServer(nullptr) && Outbox::keepSubmission(copy) ? 2 : 0;
        },
        [this, flag, item](int outcome) {
            // Marking the item and noting the kept submission happen in the reply, on the caller's
            // pointer; outcome 2 only arises from a valid item, so item is not null here.
            if (outcome == 2) {
                item->keptLocally = true;
                Outbox::instance().noteKept();
            }
            // A kept submission still answers 0, so callers must look at keptLocally to tell it
            // from a refusal.
            emit OnGuidanceSubmit(flag, outcome == 1 ? 1 : 0, item);
        });
}

void GuidanceData::AddAttachmentClick(qint32 flag, AttachmentClickItemPtr item)
{
    runServerOperation<AttachmentClickItem>(
        this, flag, item, &ServerStore::addAttachmentClick, &GuidanceData::OnAttachmentClick);
}

qint32 GuidanceData::GetUserSubmission(const QUuid &caseId,
                                       qint32 userId,
                                       TeachingCaseSubmitItemPtr &item)
{
    // item is cleared first, so on -1 (read failed) or 0 (no submission) the caller is left
    // holding null.
    item.reset();
    TeachingCaseSubmitItem found;
    bool exists = false;
    if (!DataStore::withServer([&](QSqlDatabase &db) {
            return ServerStore::readSubmission(db, caseId, userId, &found, &exists);
        }))
        return -1;
    if (!exists)
        return 0;
    item = TeachingCaseSubmitItemPtr::create(found);
    return 1;
}

qint32 GuidanceData::GetAttachmentClicks(const QUuid &caseId, QVector<AttachmentClickRecord> &clicks)
{
    if (!DataStore::withServer([&](QSqlDatabase &db) {
            return ServerStore::readAttachmentClicks(db, caseId, &clicks);
        }))
        return -1;
    // The count of click rows read, one row per student and file as the store returns them.
    return clicks.size();
}

qint32 GuidanceData::GetUserSendTeachingCaseData(const QUuid &caseId,
                                                 QVector<TeachingCaseUserDataInfo> &students)
{
    bool allowed = false;
    if (!DataStore::withServer([&](QSqlDatabase &db) {
            return ServerStore::readDeliveryStudents(db, caseId, m_userId, &students, &allowed);
        }))
        return -1;
    // The school was read, but when allowed stays false the delivery is not this user's, and -2 is
    // returned instead of a count.
    return allowed ? students.size() : -2;
}

qint32 GuidanceData::GetUserAttachFileInfo(const QUuid &caseId, QVector<AttachmentClickRecord> &files)
{
    files.clear();
    QVector<TeachingCaseUserDataInfo> students;
    // Used only as an ownership check: the student list is dropped, and -1 or -2 is passed through
    // unchanged.
    const qint32 mine = GetUserSendTeachingCaseData(caseId, students);
    if (mine < 0)
        return mine;
    QVector<AttachmentClickRecord> clicks;
    if (GetAttachmentClicks(caseId, clicks) < 0)
        return -1;
    // Merges the clicks by file: the first row of a file becomes its entry, with userId 0 since it
    // stands for all students, and later rows add their counts and keep the latest time. For
    // example, (A, 3 clicks, 9:00) and (A, 2 clicks, 10:00) give A with 5 clicks at 10:00.
    for (const AttachmentClickRecord &click : clicks) {
        auto it = std::find_if(files.begin(), files.end(), [&click](const AttachmentClickRecord &f) {
            return f.fileGuid == click.fileGuid;
        });
        if (it == files.end()) {
            AttachmentClickRecord file = click;
            file.userId = 0;
            files.append(file);
            continue;
        }
        it->clicks += click.clicks;
        if (click.lastTime > it->lastTime)
            it->lastTime = click.lastTime;
    }
    return files.size();
}

qint32 GuidanceData::GetCaseMessages(const QUuid &caseId, QVector<CaseMessageInfo> &messages)
{
    if (!DataStore::withServer([&](QSqlDatabase &db) {
            return ServerStore::readDeliveryMessages(db, caseId, m_userId, &messages);
        }))
        return -1;
    return messages.size();
}

qint32 GuidanceData::GetStudentAnswerBoards(const QUuid &caseId,
                                            qint32 studentId,
                                            const QVector<QUuid> &questions,
                                            QVector<StudentAnswerBoard> &boards)
{
    bool allowed = false;
    if (!DataStore::withServer([&](QSqlDatabase &db) {
            return ServerStore::readStudentBoards(
                db, caseId, m_userId, studentId, questions, &boards, &allowed);
        }))
        return -1;
    return allowed ? boards.size() : -2;
}

qint32 GuidanceData::GetUserGuidanceQuestionData(const QUuid &caseId,
                                                 QVector<QuestionAnswerItem> &answers)
{
    answers.clear();
    TeachingCaseSubmitItemPtr item;
    const qint32 found = GetUserSubmission(caseId, m_userId, item);
    // Passes -1 (read failed) and 0 (no submission) through with answers left empty.
    if (found <= 0 || !item)
        return found;
    answers = item->answers;
    return answers.size();
}

void GuidanceData::MoveGuidance(qint32 flag, TeachingCaseOperateItemPtr item)
{
    runServerOperation<TeachingCaseOperateItem>(
        this, flag, item, &ServerStore::moveRecords, &GuidanceData::OnGuidanceMove);
}

void GuidanceData::ReMoveGuidance(qint32 flag, TeachingCaseOperateItemPtr item)
{
    runServerOperation<TeachingCaseOperateItem>(
        this, flag, item, &ServerStore::removeRecords, &GuidanceData::OnGuidanceReMove);
}

void GuidanceData::RenameGuidance(qint32 flag, TeachingCaseRenameItemPtr item)
{
    runServerOperation<TeachingCaseRenameItem>(
        this, flag, item, &ServerStore::renameRecord, &GuidanceData::OnGuidanceRename);
}

qint32 GuidanceData::GetUserGuidanceList(qint32 listKind, TeachCaseLocalItemListPtr &list)
{
    // list is always a new, empty list before the read, so callers never get null, even on
    // failure.
    list = TeachCaseLocalItemListPtr::create();
    return listServerRecords(m_userId, listKind, *list);
}

qint32 GuidanceData::GetUserGuidanceList(const TeachingCaseQuery &query,
                                         TeachCaseLocalItemListPtr &list)
{
    TeachCaseLocalItemListPtr all;
    const qint32 status = GetUserGuidanceList(query.listKind, all);
    list = TeachCaseLocalItemListPtr::create();
    // On failure the empty list goes back with the negative status.
    if (status < 0)
        return status;
    for (const TeachCaseLocalItemPtr &item : qAsConst(*all)) {
        if (matchesQuery(query, *item))
            list->append(item);
        // The limit counts matches, not the records scanned; a limit of 0 or less means no limit.
        if (query.limit > 0 && list->size() >= query.limit)
            break;
    }
    return list->size();
}

qint32 GuidanceData::GetUserGuidancebyGuid(qint32 userId,
                                           const QUuid &guid,
                                           qint32 listKind,
                                           TeachCaseLocalItemPtr &item)
{
    // The guid may be a field of the very record `item` holds: copy it before letting go.
    const QUuid wanted = guid;
    item.reset();
    TeachCaseLocalItemList found;
    const QVector<QUuid> only{wanted};
    const int status = listServerRecords(userId, listKind, found, &only);
    // On failure or when nothing is found, item stays null and the status is returned as it is.
    if (status <= 0)
        return status;
    // A guid names its record before the case it belongs to.
    item = found.first();
    // Prefers the row whose own guid is the one asked for; otherwise the first row found is kept.
    for (const TeachCaseLocalItemPtr &candidate : qAsConst(found)) {
        if (candidate->guid == wanted) {
            item = candidate;
            break;
        }
    }
    return 1;
}

qint32 GuidanceData::GetUserGuidancebyGuidPara(qint32 listKind,
                                               const QVector<GuidAndInt> &guids,
                                               TeachCaseLocalItemListPtr &list)
{
    list = TeachCaseLocalItemListPtr::create();
    QVector<QUuid> only;
    only.reserve(guids.size());
    for (const GuidAndInt &entry : guids)
        only.append(entry.guid);
    TeachCaseLocalItemList found;
    if (listServerRecords(m_userId, listKind, found, &only) < 0)
        return -1;
    // Each record is added at most once, for the first entry that names its guid or its case guid
    // with a matching class. For example, an entry (G, 701) keeps case G's record for class 701
    // but not the one for 702.
    for (const TeachCaseLocalItemPtr &item : qAsConst(found)) {
        for (const GuidAndInt &entry : guids) {
            if ((entry.guid == item->guid || entry.guid == item->caseGuid)
                && (entry.value == 0 || entry.value == item->classId)) {
                list->append(item);
                break;
            }
        }
    }
    return list->size();
}

qint32 GuidanceData::GetUserLocalGuidanceList(TeachCaseLocalItemListPtr &list)
{
    list = TeachCaseLocalItemListPtr::create();
    // The list is new and empty before the read; the local store's count or -1 is returned as it
    // is.
    return LocalStore::listCases(m_userId, *list);
}

qint32 GuidanceData::UpdateLocalGuidance(TeachCaseLocalItemPtr item)
{
    // A null item is refused before the store is touched.
    if (!item)
        return -1;
    return LocalStore::updateCase(m_userId, *item);
}

qint32 GuidanceData::RenameUserLocalGuidance(const QUuid &guid, const QString &name)
{
    return LocalStore::renameCase(m_userId, guid, name);
}

qint32 GuidanceData::DeleteLocalGuidance(const QUuid &guid)
{
    return LocalStore::deleteCase(m_userId, guid);
}

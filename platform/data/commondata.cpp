/*
 * Serves one user's common lookups: subjects, grades, folders, books, chapters, and the last
 * viewed grade, subject, book and folder per list kind. Loads and folder or message writes run on
 * the data worker and answer through signals on this object. The folder, system folder, book,
 * chapter and view history getters instead run on the caller's thread and return a status. After a
 * successful folder create, rename or remove, the user's FolderUpdater, when one exists, is told
 * to update with the same flag.
 */
#include "commondata.h"

#include "datastore.h"
#include "dataworker.h"
#include "folderupdater.h"
#include "guidancedata.h"
#include "localstore.h"
#include "outbox.h"
#include "schooldirectory.h"
#include "serverstore.h"

#include <QHash>

CommonData::CommonData(qint32 userId, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
{
    registerDataMetaTypes();
}

CommonData *CommonData::Instance(qint32 userId)
{
    // One object per user id, made on first request and kept for the program's life with no
    // parent.
    static QHash<qint32, CommonData *> instances;
    CommonData *&data = instances[userId];
    if (!data)
        data = new CommonData(userId);
    return data;
}

void CommonData::LoadSubjects(qint32 flag)
{
    DataWorker::instance().run<SubjectInfos>(
        this,
        [] {
            auto subjects = SubjectInfos::create();
            // On failure the signal carries a default-constructed SubjectInfos rather than the one
            // just filled.
            return SchoolDirectory::subjects(*subjects) ? subjects : SubjectInfos();
        },
        [this, flag](SubjectInfos subjects) { emit OnSubjectsLoad(flag, subjects); });
}

void CommonData::LoadGradeInfoList(qint32 flag)
{
    DataWorker::instance().run<GradeInfos>(
        this,
        [] {
            auto grades = GradeInfos::create();
            return SchoolDirectory::grades(*grades) ? grades : GradeInfos();
        },
        [this, flag](GradeInfos grades) { emit OnGradeInfoListGet(flag, grades); });
}

StateInfos CommonData::stateInfos()
{
    auto states = StateInfos::create();
    states->insert(0, QStringLiteral("全部"));
    states->insert(1, QStringLiteral("未下载"));
    states->insert(2, QStringLiteral("已下载"));
    return states;
}

QueryDateTimeInfos CommonData::queryDateTimeInfos()
{
    auto dates = QueryDateTimeInfos::create();
    dates->insert(0, QStringLiteral("全部"));
    dates->insert(1, QStringLiteral("最近三天"));
    dates->insert(2, QStringLiteral("最近一周"));
    dates->insert(3, QStringLiteral("最近一个月"));
    dates->insert(4, QStringLiteral("最近三个月"));
    dates->insert(5, QStringLiteral("三个月以前"));
    return dates;
}

void CommonData::LoadStateInfoList(qint32 listKind)
{
    // Answered later, like every load, so a caller may connect after asking.
    const StateInfos states = stateInfos();
    QMetaObject::invokeMethod(
        this,
        [this, listKind, states] { emit OnStateInfoListGet(listKind, states); },
        Qt::QueuedConnection);
}

void CommonData::LoadQueryDateTimeList(qint32 listKind)
{
    const QueryDateTimeInfos dates = queryDateTimeInfos();
    QMetaObject::invokeMethod(
        this,
        [this, listKind, dates] { emit OnQueryDateListGet(listKind, dates); },
        Qt::QueuedConnection);
}

qint32 CommonData::GetFolderList(qint32 listKind, FolderInfosPtr &folders)
{
    folders = FolderInfosPtr::create();
    int status = -1;
    // Runs on the caller's thread. Status stays -1 when no server connection can be had, and
    // folders is filled only when listFolders gives a non-negative count; otherwise it stays a new
    // empty list.
    DataStore::withServer([&](QSqlDatabase &db) {
        FolderInfos found;
        status = ServerStore::listFolders(db, m_userId, listKind, found);
        if (status >= 0)
            *folders = found;
        return status >= 0;
    });
    return status;
}

void CommonData::CreateFolder(qint32 flag, FolderSubmitInfoPtr info)
{
    // A null info reaches no store and reports 0; the worker works on a copy while the reply hands
    // back the caller's pointer.
    const bool valid = !info.isNull();
    const FolderSubmitInfo copy = valid ? *info : FolderSubmitInfo();
    // The user id is taken before queuing, so the worker never reads this object.
    const qint32 userId = m_userId;
    DataWorker::instance().run<bool>(
        this,
        [valid, copy] {
            return valid && DataStore::withServer([&](QSqlDatabase &db) {
                       return ServerStore::createFolder(db, copy);
                   });
        },
        [this, flag, info, userId](bool ok) {
            emit OnFolderCreate(flag, ok ? 1 : 0, info);
            // The updater is told to update only after success, and only if this user already has
            // one; none is made here.
            if (ok && FolderUpdater::HasInstance(userId))
                FolderUpdater::UpdaterInstance(userId)->Update(flag);
        });
}

void CommonData::ReNameFolder(qint32 flag, qint32 userId, const QUuid &guid, const QString &name)
{
    // Unlike the other folder calls, this one uses the passed user id, both for the rename and for
    // the updater it notifies.
    DataWorker::instance().run<bool>(
        this,
        [userId, guid, name] {
            return DataStore::withServer([&](QSqlDatabase &db) {
                return ServerStore::renameFolder(db, userId, guid, name);
            });
        },
        [this, flag, userId, guid, name](bool ok) {
            emit OnFolderReName(flag, ok ? 1 : 0, guid, name);
            if (ok && FolderUpdater::HasInstance(userId))
                FolderUpdater::UpdaterInstance(userId)->Update(flag);
        });
}

void CommonData::RemoveFolder(qint32 flag, const QUuid &guid)
{
    const qint32 userId = m_userId;
    DataWorker::instance().run<bool>(
        this,
        [userId, guid] {
            return DataStore::withServer([&](QSqlDatabase &db) {
                return ServerStore::removeFolder(db, userId, guid);
            });
        },
        [this, flag, userId, guid](bool ok) {
            emit OnFolderRemove(flag, ok ? 1 : 0, guid);
            if (ok && FolderUpdater::HasInstance(userId))
                FolderUpdater::UpdaterInstance(userId)->Update(flag);
        });
}

void CommonData::AddSendBusinessMessage(qint32 flag, UserSendBusinessMessagePtr message)
{
    const bool valid = !message.isNull();
    const UserSendBusinessMessage copy = valid ? *message : UserSendBusinessMessage();
    // 0 refused, 1 sent, 2 kept on this computer for when the school is back.
    DataWorker::instance().run<int>(
        this,
        [valid, copy] {
            if (!valid)
                return 0;
            if (DataStore::withServer(
                    [&](QSqlDatabase &db) { return ServerStore::addMessage(db, copy); }))
                return 1;
            // Only a message the school would take is worth keeping.
            const bool sendable = !copy.text.trimmed().isEmpty() && !copy.receivers.isEmpty();
            // Keeping is tried only for a message with text and receivers, only when the server
            // check fails, and only if the outbox accepts it; a message that a reachable school
            // refused is not kept.
            return sendable && !DataStore::checkServer(nullptr) && Outbox::keepMessage(copy) ? 2
                                                                                           : 0;
        },
        [this, flag, message](int outcome) {
            // A kept message still reports 0 to the asker, but its keptLocally flag is set on the
            // caller's object and the outbox is told, on this object's thread.
            if (outcome == 2) {
                message->keptLocally = true;
                Outbox::instance().noteKept();
            }
            emit OnSendBusinessMessageAdd(flag, outcome == 1 ? 1 : 0, message);
        });
}

qint32 CommonData::GetDeaultSystemFolder(qint32 listKind, FolderInfoPtr &folder)
{
    // The pointer is cleared first, so on -1 the caller holds none; on success it points to a new
    // copy of the folder found.
    folder.reset();
    FolderInfo found;
    if (!DataStore::withServer([&](QSqlDatabase &db) {
            return ServerStore::defaultSystemFolder(db, m_userId, listKind, found);
        }))
        return -1;
    folder = FolderInfoPtr::create(found);
    return 1;
}

qint32 CommonData::GetBookList(const QString &gradeCode,
                               const QString &subjectCode,
                               BookResourceInfosPtr &books)
{
    books = BookResourceInfosPtr::create();
    // books is always a new list; the result is its size on success, possibly 0, and -1 on
    // failure.
    return SchoolDirectory::books(gradeCode, subjectCode, *books) ? books->size() : -1;
}

qint32 CommonData::GetChapterList(const QString &gradeCode,
                                  const QString &subjectCode,
                                  const QUuid &bookGuid,
                                  ChapterInfosPtr &chapters)
{
    chapters = ChapterInfosPtr::create();
    return SchoolDirectory::chapters(gradeCode, subjectCode, bookGuid, *chapters) ? chapters->size()
                                                                                  : -1;
}

qint32 CommonData::GetUserViewHistory(qint32 listKind, QString &gradeCode, QString &subjectCode)
{
    // The view getters give 1 when a saved value was found and 0 when not, while the update calls
    // give 1 or -1.
    return LocalStore::viewHistory(m_userId, listKind, gradeCode, subjectCode) ? 1 : 0;
}

qint32 CommonData::UpdateUserViewHistory(qint32 listKind,
                                         const QString &gradeCode,
                                         const QString &subjectCode)
{
    return LocalStore::updateViewHistory(m_userId, listKind, gradeCode, subjectCode) ? 1 : -1;
}

qint32 CommonData::GetUserViewBook(qint32 listKind,
                                   const QString &gradeCode,
                                   const QString &subjectCode,
                                   QUuid &bookGuid)
{
    return LocalStore::viewBook(m_userId, listKind, gradeCode, subjectCode, bookGuid) ? 1 : 0;
}

qint32 CommonData::UpdateUserViewBook(qint32 listKind,
                                      const QString &gradeCode,
                                      const QString &subjectCode,
                                      const QUuid &bookGuid)
{
    return LocalStore::updateViewBook(m_userId, listKind, gradeCode, subjectCode, bookGuid) ? 1
                                                                                            : -1;
}

qint32 CommonData::GetUserViewFolder(qint32 listKind,
                                     const QString &gradeCode,
                                     const QString &subjectCode,
                                     const QUuid &bookGuid,
                                     QUuid &folderGuid)
{
    return LocalStore::viewFolder(m_userId, listKind, gradeCode, subjectCode, bookGuid, folderGuid)
               ? 1
               : 0;
}

qint32 CommonData::UpdateUserViewFolder(qint32 listKind,
                                        const QString &gradeCode,
                                        const QString &subjectCode,
                                        const QUuid &bookGuid,
                                        const QUuid &folderGuid)
{
    return LocalStore::updateViewFolder(
               m_userId, listKind, gradeCode, subjectCode, bookGuid, folderGuid)
               ? 1
               : -1;
}

/*
 * Filters one list kind of a user's teaching cases for a list window and passes the window's edits
 * to the shared data source. The constructor wires CommonData, the folder updater and the source
 * to this object, and the folder create and rename signals straight to the parent window when it
 * has those slots. Init restores the saved grade and subject and emits the filters; LoadBooks then
 * emits books, chapters or folders, and Query emits the filtered list. Each Set method changes one
 * filter and queries again; Query rebuilds m_folderSet, the chosen folder with its descendants,
 * only when it is empty.
 */
#include "userteachingcasedatamanager.h"

#include "commondata.h"
#include "folderupdater.h"
#include "guidanceimplement.h"

#include <QMetaMethod>

namespace {

// Connects a data-layer signal to a slot of the window by signature, when the window has it.
void connectToParent(QObject *sender, const char *signal, QObject *parent, const char *slot)
{
    // Without a parent window there is nothing to connect.
    if (!parent)
        return;
    // SLOT() puts a code character in front of the signature, so slot + 1 skips it before the
    // lookup; a window without the slot gets no connection.
    const QByteArray slotSignature = QMetaObject::normalizedSignature(slot + 1);
    if (parent->metaObject()->indexOfSlot(slotSignature.constData()) < 0)
        return;
    QObject::connect(sender, signal, parent, slot);
}

// Returns root plus everything below it through (child, parent) pairs. Example: root A with pairs
// (B, A) and (C, B) adds B and C in the first pass, the second pass adds nothing and ends. The set
// only grows, so a cycle cannot loop forever.
QSet<QUuid> withDescendants(const QUuid &root, const QVector<QPair<QUuid, QUuid>> &childParent)
{
    QSet<QUuid> set{root};
    bool grew = true;
    // Trees arrive parents first, but a second pass costs little and needs no such promise.
    while (grew) {
        grew = false;
        for (const auto &edge : childParent) {
            if (!set.contains(edge.first) && set.contains(edge.second)) {
                set.insert(edge.first);
                grew = true;
            }
        }
    }
    return set;
}

qint32 nextFlag()
{
    // One counter for every manager, so flags never repeat across windows; the first flag is 1.
    static qint32 last = 0;
    return ++last;
}

} // namespace

UserTeachingCaseDataManager::UserTeachingCaseDataManager(QObject *parent,
                                                         qint32 userId,
                                                         qint32 listKind)
    : QObject(parent)
    , m_userId(userId)
    , m_listKind(listKind)
{
    // Registered by name so these types can pass through string-based and queued connections.
    qRegisterMetaType<CodeNameList>("CodeNameList");
    qRegisterMetaType<QVector<FilterItem>>("QVector<FilterItem>");
    CommonData *common = CommonData::Instance(userId);
    // These two signals go to the window itself, not through this object, and only when the window
    // declares the slot.
    connectToParent(common,
                    SIGNAL(OnFolderCreate(qint32, qint32, FolderSubmitInfoPtr)),
                    parent,
                    SLOT(OnFolderCreate(qint32, qint32, FolderSubmitInfoPtr)));
    connectToParent(common,
                    SIGNAL(OnFolderReName(qint32, qint32, QUuid, QString)),
                    parent,
                    SLOT(OnFolderRename(qint32, qint32, QUuid, QString)));
    connect(common,
            &CommonData::OnStateInfoListGet,
            this,
            &UserTeachingCaseDataManager::OnStateInfoListGet);
    connect(common,
            &CommonData::OnQueryDateListGet,
            this,
            &UserTeachingCaseDataManager::OnQueryDateListGet);

    // The source comes from Instance per user and list kind, so this manager may share it with
    // other windows and receive signals caused by their requests.
    m_source = UserTeachingCaseDataSource::Instance(userId, listKind);
    auto *source = m_source.data();
    using Source = UserTeachingCaseDataSource;
    using Manager = UserTeachingCaseDataManager;
    // Forwarded unchanged; only the item update below goes through a slot that filters it first.
    connect(source, &Source::MoveTeachingCase, this, &Manager::MoveTeachingCase);
    connect(source, &Source::RemoveTeachingCase, this, &Manager::RemoveTeachingCase);
    connect(source, &Source::RenameTeachingCase, this, &Manager::RenameTeachingCase);
    connect(source, &Source::DownloaderState, this, &Manager::DownloaderState);
    connect(source, &Source::UpdateFinished, this, &Manager::UpdateFinished);
    connect(source, &Source::UpdateError, this, &Manager::UpdateError);
    connect(source, &Source::DownloadProgress, this, &Manager::DownloadProgress);
    connect(source, &Source::TeachingCaseItemUpdate, this, &Manager::OnTeachingCaseItemUpdate);

    connect(FolderUpdater::UpdaterInstance(userId),
            &FolderUpdater::OnUpdateFinished,
            this,
            &Manager::OnUpdateFinished);
}

void UserTeachingCaseDataManager::Init()
{
    // Loaded first so that the Query run by LoadBooks and at the end of Init sees the source's
    // lists.
    m_source->Load();

    CommonData *common = CommonData::Instance(m_userId);
    // A result above zero is taken as a saved visit, with the grade and subject filled in by the
    // call.
    const bool saved = common->GetUserViewHistory(m_listKind, m_gradeCode, m_subjectCode) > 0;

    CodeNameList grades;
    CodeNameList subjects;
    QString userGrade;
    QString userSubject;
    if (UserInterface *user = GuidanceImplement::getUserIDInterface()) {
        user->GetGradeList(grades, userGrade);
        user->GetSubjectList(subjects, userSubject);
    }
    // A first visit starts with every case; after that, where the user left the list.
    if (!saved) {
        m_gradeCode.clear();
        m_subjectCode = TeachingCaseSubject::kAll;
    }
    // Local lists other than the teacher's unpublished one always start with every subject,
    // whatever was saved.
    if (isLocal() && m_listKind != TeachingCaseListKind::TeacherUnpublished)
        m_subjectCode = TeachingCaseSubject::kAll;
    emit GradeInfoListGet(grades, m_gradeCode);
    emit SubjectListGet(subjects, m_subjectCode);

    // Only the sent list gets a class filter; its first entry, code 0, matches m_classId 0, which
    // Accepts treats as no class filter.
    if (m_listKind == TeachingCaseListKind::TeacherSent) {
        QVector<FilterItem> items{{QStringLiteral("0"), QStringLiteral("全部")}};
        QVector<ClassesItem> classes;
        if (UserInterface *user = GuidanceImplement::getUserIDInterface())
            user->GetUserClasses(m_userId, classes);
        for (const ClassesItem &item : qAsConst(classes))
            items.append({QString::number(item.Id), item.Name});
        emit FilterInit(QUuid(TeachingCaseFilter::kClassGroup), QStringLiteral("0"), items);
    }

    // LoadBooks already ends with a Query; the Query below runs again after the state and date
    // lists are requested.
    LoadBooks();
    common->LoadStateInfoList(m_listKind);
    common->LoadQueryDateTimeList(m_listKind);
    Query();
}

// True only for a real subject code, for which LoadBooks loads chapters; the all, local and user
// codes give false.
bool UserTeachingCaseDataManager::textbookSubject() const
{
    return m_subjectCode != TeachingCaseSubject::kAll
           && m_subjectCode != TeachingCaseSubject::kLocal
           && m_subjectCode != TeachingCaseSubject::kUser;
}

// fromStep3 is true when SetBook just picked a book: the saved book and the book list are then
// left alone and only the folder and its tree are reloaded. Otherwise the saved book is read and,
// for any subject but all and local, the book list is emitted, with the first book chosen when
// none is set.
void UserTeachingCaseDataManager::LoadBooks(bool fromStep3)
{
    CommonData *common = CommonData::Instance(m_userId);
    const bool allOrLocal = m_subjectCode == TeachingCaseSubject::kAll
                            || m_subjectCode == TeachingCaseSubject::kLocal;
    if (!fromStep3) {
        common->GetUserViewBook(m_listKind, m_gradeCode, m_subjectCode, m_bookGuid);
        if (!allOrLocal) {
            BookResourceInfosPtr books;
            common->GetBookList(m_gradeCode, m_subjectCode, books);
            // A missing list becomes an empty one, so the window always gets a list.
            if (!books)
                books = BookResourceInfosPtr::create();
            if (m_bookGuid.isNull() && !books->isEmpty())
                m_bookGuid = books->first().guid;
            emit BookListGet(books, m_bookGuid);
        }
    }
    // Reset before the saved folder for the current grade, subject and book is read.
    m_folderGuid = QUuid();
    common->GetUserViewFolder(m_listKind, m_gradeCode, m_subjectCode, m_bookGuid, m_folderGuid);
    if (textbookSubject()) {
        ChapterInfosPtr chapters;
        common->GetChapterList(m_gradeCode, m_subjectCode, m_bookGuid, chapters);
        if (!chapters)
            chapters = ChapterInfosPtr::create();
        emit ChaptersLoad(chapters, m_folderGuid);
    } else if (m_subjectCode == TeachingCaseSubject::kUser) {
        FolderInfosPtr folders;
        common->GetFolderList(m_listKind, folders);
        if (!folders)
            folders = FolderInfosPtr::create();
        emit FolderListGet(folders, m_folderGuid);
    }
    // One query covers both the restored folder and the new position.
    Query();
}

void UserTeachingCaseDataManager::Query()
{
    // Example: chapter A with child B and grandchild C gives {A, B, C}, so a case filed under any
    // of them passes Accepts. With a pseudo-subject other than user, or no folder chosen, the set
    // stays empty and no folder filter applies.
    if (m_folderSet.isEmpty() && textbookSubject() && !m_folderGuid.isNull()) {
        ChapterInfosPtr chapters;
        CommonData::Instance(m_userId)->GetChapterList(
            m_gradeCode, m_subjectCode, m_bookGuid, chapters);
        QVector<QPair<QUuid, QUuid>> edges;
        if (chapters) {
            for (const ChapterInfo &chapter : qAsConst(*chapters))
                edges.append({chapter.guid, chapter.parentGuid});
        }
        m_folderSet = withDescendants(m_folderGuid, edges);
    } else if (m_folderSet.isEmpty() && m_subjectCode == TeachingCaseSubject::kUser
               && !m_folderGuid.isNull()) {
        FolderInfosPtr folders;
        CommonData::Instance(m_userId)->GetFolderList(m_listKind, folders);
        QVector<QPair<QUuid, QUuid>> edges;
        if (folders) {
            for (const FolderInfo &folder : qAsConst(*folders))
                edges.append({folder.guid, folder.parentGuid});
        }
        m_folderSet = withDescendants(m_folderGuid, edges);
    }
    // Local lists filter the source's local list, all others its cloud list.
    const TeachCaseLocalItemListPtr from =
        isLocal() ? m_source->localList() : m_source->cloudList();
    auto result = TeachCaseLocalItemListPtr::create();
    result->reserve(from->size());
    for (const TeachCaseLocalItemPtr &item : qAsConst(*from)) {
        if (Accepts(item))
            result->append(item);
    }
    emit TeachingCaseItemListGet(result);
}

// A valid m_now fixes the clock used by the time filter; otherwise the current time is used.
QDateTime UserTeachingCaseDataManager::now() const
{
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

bool UserTeachingCaseDataManager::Accepts(const TeachCaseLocalItemPtr &item) const
{
    if (!item)
        return false;
    // doneFlag 1 is left out of the unviewed and sent lists, 0 out of the viewed and published
    // lists; other list kinds keep both.
    switch (m_listKind) {
    case TeachingCaseListKind::StudentUnviewed:
    case TeachingCaseListKind::TeacherSent:
        if (item->doneFlag == 1)
            return false;
        break;
    case TeachingCaseListKind::StudentViewed:
    case TeachingCaseListKind::TeacherPublished:
        if (item->doneFlag == 0)
            return false;
        break;
    default:
        break;
    }
    if (!m_folderSet.isEmpty() && !m_folderSet.contains(item->folderGuid))
        return false;
    // A class id of 0 turns the class filter off.
    if (m_classId != 0 && item->classId != m_classId)
        return false;
    if (!m_gradeCode.isEmpty() && m_gradeCode != item->gradeCode)
        return false;
    // The subject is checked only for a real subject code; the pseudo-subjects let every subject
    // through.
    if (!m_subjectCode.isEmpty() && textbookSubject() && m_subjectCode != item->subjectCode)
        return false;
    // The search text must appear in the name with matching case.
    if (!m_searchText.isEmpty() && !item->name.contains(m_searchText, Qt::CaseSensitive))
        return false;
    const QDateTime current = now();
    // Codes 1 to 4 keep cases edited within the last 3 days, 7 days, month or 3 months; 5 keeps
    // those edited 3 months ago or earlier, so a case exactly 3 months old passes both 4 and 5.
    // Any other code keeps everything. Example: on 10 May, code 2 keeps edits from 3 May on.
    switch (m_timeCode) {
    case 1:
        return item->editTime >= current.addDays(-3);
    case 2:
        return item->editTime >= current.addDays(-7);
    case 3:
        return item->editTime >= current.addMonths(-1);
    case 4:
        return item->editTime >= current.addMonths(-3);
    case 5:
        return item->editTime <= current.addMonths(-3);
    default:
        return true;
    }
}

// 0 when no folder filter is set, 1 when the folder is in the set, -1 when it is not.
int UserTeachingCaseDataManager::CountInFolderSet(const QUuid &folder) const
{
    if (m_folderSet.isEmpty())
        return 0;
    return m_folderSet.contains(folder) ? 1 : -1;
}

void UserTeachingCaseDataManager::SetFilter(const QString &groupId, const QString &code)
{
    // A group id that matches none of the three groups does nothing.
    const QUuid group(groupId);
    if (group == QUuid(TeachingCaseFilter::kTimeGroup)) {
        const qint32 value = code.toInt();
        // An unchanged value returns without querying; a state choice stores nothing here and
        // always queries again.
        if (value == m_timeCode)
            return;
        m_timeCode = value;
        Query();
    } else if (group == QUuid(TeachingCaseFilter::kClassGroup)) {
        const qint32 value = code.toInt();
        if (value == m_classId)
            return;
        m_classId = value;
        Query();
    } else if (group == QUuid(TeachingCaseFilter::kStateGroup)) {
        Query();
    }
}

void UserTeachingCaseDataManager::SetGrade(const QString &code)
{
    // The book is cleared before LoadBooks, so the book saved for the new grade and subject, or
    // the first in its list, is chosen; the folder set is cleared so Query rebuilds it.
    m_gradeCode = code;
    m_folderSet.clear();
    CommonData::Instance(m_userId)->UpdateUserViewHistory(m_listKind, m_gradeCode, m_subjectCode);
    m_bookGuid = QUuid();
    LoadBooks();
}

void UserTeachingCaseDataManager::SetSubject(const QString &code)
{
    m_subjectCode = code;
    m_folderSet.clear();
    CommonData::Instance(m_userId)->UpdateUserViewHistory(m_listKind, m_gradeCode, m_subjectCode);
    m_bookGuid = QUuid();
    LoadBooks();
}

void UserTeachingCaseDataManager::SetBook(const QString &bookGuid)
{
    // A string that is not a guid gives a null book.
    m_bookGuid = QUuid(bookGuid);
    m_folderSet.clear();
    CommonData::Instance(m_userId)->UpdateUserViewBook(
        m_listKind, m_gradeCode, m_subjectCode, m_bookGuid);
    // true keeps the book just chosen instead of reading the saved one back.
    LoadBooks(true);
}

// The window's set is used as given; Query rebuilds it from the folder only when it is empty.
void UserTeachingCaseDataManager::SetFolder(const QUuid &folder, const QSet<QUuid> &folderSet)
{
    CommonData::Instance(m_userId)->UpdateUserViewFolder(
        m_listKind, m_gradeCode, m_subjectCode, m_bookGuid, folder);
    m_folderGuid = folder;
    m_folderSet = folderSet;
    Query();
}

void UserTeachingCaseDataManager::SetSearchText(const QString &text)
{
    m_searchText = text;
    Query();
}

void UserTeachingCaseDataManager::Refresh()
{
    Query();
}

qint32 UserTeachingCaseDataManager::CreateFolder(const QString &name, const QUuid &parent)
{
    // The flag is returned so a later reply carrying it can be matched to this request; the folder
    // gets a fresh guid here and is a user folder of this list kind.
    const qint32 flag = nextFlag();
    auto info = FolderSubmitInfoPtr::create();
    info->guid = QUuid::createUuid();
    info->name = name;
    info->parentGuid = parent;
    info->type = FolderType::User;
    info->listKind = m_listKind;
    info->userId = m_userId;
    CommonData::Instance(m_userId)->CreateFolder(flag, info);
    return flag;
}

qint32 UserTeachingCaseDataManager::RenameFolder(const QUuid &folder, const QString &name)
{
    const qint32 flag = nextFlag();
    CommonData::Instance(m_userId)->ReNameFolder(flag, m_userId, folder, name);
    return flag;
}

qint32 UserTeachingCaseDataManager::RenameCase(TeachingCaseRenameItemPtr item)
{
    const qint32 flag = nextFlag();
    // The local or cloud mode of this list is passed along with the request.
    m_source->Rename(flag, item, isLocal());
    return flag;
}

qint32 UserTeachingCaseDataManager::MoveCases(TeachingCaseOperateItemPtr item)
{
    const qint32 flag = nextFlag();
    m_source->Move(flag, item);
    return flag;
}

qint32 UserTeachingCaseDataManager::RemoveCases(TeachingCaseOperateItemPtr item)
{
    const qint32 flag = nextFlag();
    m_source->Remove(flag, item, isLocal());
    return flag;
}

qint32 UserTeachingCaseDataManager::GetCase(const QUuid &caseGuid, TeachCaseLocalItemPtr &item)
{
    return m_source->GetCase(caseGuid, item);
}

void UserTeachingCaseDataManager::UpdateList(qint32 flag)
{
    m_source->UpdateList(flag);
}

void UserTeachingCaseDataManager::UpdateCaseData(qint32 flag, const QUuid &caseGuid, qint32 classId)
{
    m_source->UpdateCaseData(flag, caseGuid, classId);
}

DownloadState
UserTeachingCaseDataManager::Download(const QUuid &caseGuid, const QStringList &files, bool start)
{
    return m_source->Download(caseGuid, files, start);
}

// Builds a flat node list for a folder picker. For USER each folder of this list kind, with 1 in
// the last field for system folders and 2 for the rest; for CHAPTER each book of the grade and
// subject followed by its chapters, top-level chapters hung under their book. Any other type gives
// an empty list.
QVector<FolderTreeNodeData> UserTeachingCaseDataManager::FolderChooseTree(
    const QString &type, const QString &gradeCode, const QString &subjectCode)
{
    QVector<FolderTreeNodeData> nodes;
    CommonData *common = CommonData::Instance(m_userId);
    if (type == QLatin1String("USER")) {
        FolderInfosPtr folders;
        common->GetFolderList(m_listKind, folders);
        if (folders) {
            for (const FolderInfo &folder : qAsConst(*folders))
                nodes.append({folder.guid,
                              folder.parentGuid,
                              folder.name,
                              QString(),
                              folder.isSystem() ? 1 : 2});
        }
    } else if (type == QLatin1String("CHAPTER")) {
        BookResourceInfosPtr books;
        common->GetBookList(gradeCode, subjectCode, books);
        if (books) {
            for (const BookResourceInfo &book : qAsConst(*books)) {
                // A book is the root its chapters hang from; it is not a place to file a case.
                nodes.append({book.guid, QUuid(), book.name, QStringLiteral("book"), 1});
                ChapterInfosPtr chapters;
                common->GetChapterList(gradeCode, subjectCode, book.guid, chapters);
                if (!chapters)
                    continue;
                for (const ChapterInfo &chapter : qAsConst(*chapters))
                    nodes.append({chapter.guid,
                                  chapter.parentGuid.isNull() ? book.guid : chapter.parentGuid,
                                  chapter.name,
                                  QString(),
                                  1});
            }
        }
    }
    return nodes;
}

void UserTeachingCaseDataManager::OnStateInfoListGet(qint32 listKind, StateInfos states)
{
    // CommonData is shared by the user's windows: take only the answer to this window's ask.
    if (listKind != m_listKind || !states)
        return;
    QVector<FilterItem> items;
    for (auto it = states->constBegin(); it != states->constEnd(); ++it)
        items.append({QString::number(it.key()), it.value()});
    // The first code becomes the selected entry; an empty map selects nothing.
    const QString first = items.isEmpty() ? QString() : items.first().code;
    emit FilterInit(QUuid(TeachingCaseFilter::kStateGroup), first, items);
    // Disconnected after the first matching answer, so the state filter is set up only once per
    // manager.
    disconnect(CommonData::Instance(m_userId),
               &CommonData::OnStateInfoListGet,
               this,
               &UserTeachingCaseDataManager::OnStateInfoListGet);
}

void UserTeachingCaseDataManager::OnQueryDateListGet(qint32 listKind, QueryDateTimeInfos dates)
{
    if (listKind != m_listKind || !dates)
        return;
    QVector<FilterItem> items;
    for (auto it = dates->constBegin(); it != dates->constEnd(); ++it)
        items.append({QString::number(it.key()), it.value()});
    const QString first = items.isEmpty() ? QString() : items.first().code;
    emit FilterInit(QUuid(TeachingCaseFilter::kTimeGroup), first, items);
    // As with the state list, only the first matching answer sets up the time filter.
    disconnect(CommonData::Instance(m_userId),
               &CommonData::OnQueryDateListGet,
               this,
               &UserTeachingCaseDataManager::OnQueryDateListGet);
}

void UserTeachingCaseDataManager::OnUpdateFinished(qint32, SyncUserFolderPageInfoPtr page)
{
    // Folder changes reach the window only while it shows the user's own folders; a folder of list
    // kind 0 goes to every list kind.
    if (!page || m_subjectCode != TeachingCaseSubject::kUser)
        return;
    for (const SyncFolderInfo &folder : qAsConst(page->folders)) {
        if (folder.listKind == 0 || folder.listKind == m_listKind)
            emit FolderItemUpdate(folder);
    }
}

void UserTeachingCaseDataManager::OnTeachingCaseItemUpdate(bool available,
                                                           TeachCaseLocalItemPtr item)
{
    // Removals pass on whether or not they fit the filters; additions and changes pass only when
    // Accepts keeps them.
    if (!available) {
        emit TeachingCaseItemUpdate(false, item);
        return;
    }
    if (Accepts(item))
        emit TeachingCaseItemUpdate(true, item);
}

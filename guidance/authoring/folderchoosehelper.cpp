/*
 * Feeds the save scene's folder chooser with rows and tree nodes built from the user module and a
 * per-user CommonData. load() runs three steps in order: it reads the grade and subject lists,
 * sends the teacher's unpublished-case folders as tree nodes, and emits the remembered choice of
 * the case being saved. When the scene later asks for a subject and grade, getBook fetches each
 * book's chapters and flattens them into rows in depth-first order. Indices the scene reports map
 * back to codes through m_grades and m_subjects. These lists hold the last successful read, so
 * codes are only known after load().
 */
#include "folderchoosehelper.h"

#include "commondata.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "record/guidancecontext.h"
#include "teachingcaserecords.h"
#include "userinterface.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <functional>

namespace {

// folderKind value that marks a choice among the teacher's own folders; rememberCase in the save
// view writes the same text.
const QLatin1String kUserFolderKind{"USER"};
// folderKind value that restoreChoice maps to subject row 0.
const QLatin1String kAllSubjectsKind{"ALL"};

QString guidText(const QUuid &guid)
{
    // Every guid sent to the scene passes through here, so one node's parent text matches another
    // node's guid text exactly.
    return guid.toString();
}

QVariantMap treeItem(const QString &name,
                     const QUuid &guid,
                     const QUuid &parentGuid,
                     int level,
                     bool hasChildren,
                     bool expanded,
                     bool visible)
{
    // Flags go out as 0/1 ints, and each row starts unchecked; the scene's model reads these exact
    // keys.
    return QVariantMap{
        {QStringLiteral("checked_"), 0},
        {QStringLiteral("name_"), name},
        {QStringLiteral("guid_"), guidText(guid)},
        {QStringLiteral("prarentGuid_"), guidText(parentGuid)},
        {QStringLiteral("level_"), level},
        {QStringLiteral("hasChildren_"), hasChildren ? 1 : 0},
        {QStringLiteral("spend_"), expanded ? 1 : 0},
        {QStringLiteral("visible_"), visible ? 1 : 0},
    };
}

// One book and its chapters in the order the scene lists them: each node followed by its
// subtree, siblings in their order. The store lists chapters level by level, so the tree is
// rebuilt here. Books open, chapters closed, so the first level shows.
void appendBook(const BookResourceInfo &book, const ChapterInfos &chapters, QVariantList *items)
{
    // Maps a parent guid to its child chapters. The pointers point into the caller's list and are
    // only used during this call.
    QHash<QUuid, QVector<const ChapterInfo *>> children;
    // Holds all chapter guids so that a parent reference can be checked before it is trusted.
    QSet<QUuid> known;
    for (const ChapterInfo &chapter : chapters)
        known.insert(chapter.guid);
    for (const ChapterInfo &chapter : chapters) {
        // A chapter whose parent is missing is shown under the book rather than lost.
        const QUuid parent =
            known.contains(chapter.parentGuid) && chapter.parentGuid != chapter.guid
                ? chapter.parentGuid
                : book.guid;
        children[parent].append(&chapter);
    }
    // The stable sort keeps the store's order among equal orders; for example, A(2), B(1), C(1)
    // becomes B, C, A.
    for (auto &list : children) {
        std::stable_sort(list.begin(), list.end(), [](const ChapterInfo *a, const ChapterInfo *b) {
            return a->order < b->order;
        });
    }
    // The book row is level 0 with a null parent guid and starts expanded; it has children only
    // when some chapter was placed under its guid.
    items->append(
        treeItem(book.name, book.guid, QUuid(), 0, children.contains(book.guid), true, true));
    // Each guid gives at most one row, so a guid repeated in the store appears once.
    QSet<QUuid> placed;
    // Walks in preorder. A book B with C1(order 1, child S1) and C2(order 2) gives rows B(0),
    // C1(1), S1(2), C2(1). Only level 1 starts visible because chapters start closed.
    std::function<void(const QUuid &, int)> walk = [&](const QUuid &parent, int level) {
        for (const ChapterInfo *chapter : children.value(parent)) {
            if (placed.contains(chapter->guid))
                continue; // a cycle in the store's parents
            placed.insert(chapter->guid);
            // The parent sent is the walk's parent, so a chapter re-homed under the book points at
            // the book even though its stored parent differs.
            items->append(treeItem(chapter->name,
                                   chapter->guid,
                                   parent,
                                   level,
                                   children.contains(chapter->guid),
                                   false,
                                   level == 1));
            walk(chapter->guid, level + 1);
        }
    };
    walk(book.guid, 1);
}

// The scene sees only names; row i of the scene is entry i here, which is how scene indices are
// turned back into codes.
QVariantList namesOf(const QVector<CodeNamePair> &list)
{
    QVariantList names;
    for (const CodeNamePair &entry : list)
        names << entry.second;
    return names;
}

// Linear search where the first match wins; an empty list or an unknown code gives -1.
int indexOfCode(const QVector<CodeNamePair> &list, const QString &code)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).first == code)
            return i;
    }
    return -1;
}

} // namespace

FolderChooseHelper::FolderChooseHelper(QObject *parent)
    : QObject(parent)
{}

FolderChooseHelper::~FolderChooseHelper() = default;

CommonData *FolderChooseHelper::commonData()
{
    // Made for the signed-in user; a sign-in as someone else gets a fresh one.
    const int userId = GuidanceContext::instance().userId;
    // The old object is deleted at once rather than left to its parent, so nothing built for the
    // previous user stays in use.
    if (m_commonData && m_commonData->userId() != userId) {
        delete m_commonData;
        m_commonData = nullptr;
    }
    if (!m_commonData)
        m_commonData = new CommonData(userId, this);
    return m_commonData;
}

// restoreChoice turns stored codes into indices through the lists just read, so it must run last.
void FolderChooseHelper::load()
{
    loadGradesAndSubjects();
    loadUserFolders();
    restoreChoice();
}

void FolderChooseHelper::loadGradesAndSubjects()
{
    UserInterface *user = GuidanceImplement::getUserIDInterface();
    if (!user) {
        // Without the module, the previous lists are not resent either; the scene keeps what it
        // shows.
        qWarning("FolderChooseHelper: no user module; grades and subjects stay as they were");
        return;
    }
    CodeNameList grades;
    CodeNameList subjects;
    // Both calls fill current, and its value is not used here.
    QString current;
    // A list that cannot be read keeps what was shown before.
    if (user->GetGradeList(grades, current) >= 0)
        m_grades = grades;
    else
        qWarning("FolderChooseHelper: the grade list cannot be read");
    if (user->GetSubjectList(subjects, current) >= 0)
        m_subjects = subjects;
    else
        qWarning("FolderChooseHelper: the subject list cannot be read");
    // These are sent even after a failed read, so the scene receives the lists that were kept.
    emit setGrades(namesOf(m_grades));
    emit setSubjects(namesOf(m_subjects));
}

void FolderChooseHelper::loadUserFolders()
{
    // The tree is cleared before the read, so a failed read leaves it empty rather than showing
    // old nodes.
    emit clearFolderTreeNode(int(UserFolders));
    FolderInfosPtr folders;
    if (commonData()->GetFolderList(TeachingCaseListKind::TeacherUnpublished, folders) < 0
        || !folders) {
        qWarning("FolderChooseHelper: the teacher's folders cannot be read");
        return;
    }
    for (const FolderInfo &folder : qAsConst(*folders)) {
        // One node per folder in the store's order; the last argument is 1 for system folders.
        emit createFolderTreeNode(int(UserFolders),
                                  guidText(folder.guid),
                                  guidText(folder.parentGuid),
                                  folder.name,
                                  folder.isSystem() ? 1 : 0);
    }
}

void FolderChooseHelper::restoreChoice()
{
    const GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    const int grade = gradeIndex(detail.gradeCode);
    const QString folder = guidText(detail.folderGuid);
    // "USER" selects an own folder, and "ALL" selects subject row 0. Any other kind is taken as a
    // subject code: a code at index 2 gives setBook(2, grade, folder), and an unknown code gives
    // -1. A grade code that is not in the list also gives -1.
    if (detail.folderKind == kUserFolderKind)
        emit setUserForlder(grade, folder);
    else if (detail.folderKind == kAllSubjectsKind)
        emit setBook(0, grade, folder);
    else
        emit setBook(subjectIndex(detail.folderKind), grade, folder);
    // This is recorded whichever branch ran, including when the detail has no folder.
    m_restoredFolder = detail.folderGuid;
}

void FolderChooseHelper::getBook(int subjectIndex, int gradeIndex)
{
    // This also covers a call before load() filled the lists, when both are empty.
    if (subjectIndex < 0 || subjectIndex >= m_subjects.size() || gradeIndex < 0
        || gradeIndex >= m_grades.size())
        return;
    const QString subject = subjectCode(subjectIndex);
    const QString grade = gradeCode(gradeIndex);
    CommonData *data = commonData();
    BookResourceInfosPtr books;
    if (data->GetBookList(grade, subject, books) < 0 || !books) {
        qWarning().noquote() << "FolderChooseHelper: no book list for" << grade << subject;
        return;
    }
    QVariantList items;
    for (const BookResourceInfo &book : qAsConst(*books)) {
        ChapterInfosPtr chapters;
        // A book whose chapters cannot be read still shows, as a root without children.
        if (data->GetChapterList(grade, subject, book.guid, chapters) < 0 || !chapters)
            chapters = ChapterInfosPtr::create();
        appendBook(book, *chapters, &items);
    }
    // All books of the subject and grade reach the scene in one emit.
    emit appendItemsToMode(int(ChapterTree), items);
}

QString FolderChooseHelper::gradeCode(int gradeIndex) const
{
    // Out-of-range or negative indices, such as the -1 from an unmatched code, give an empty code.
    return gradeIndex >= 0 && gradeIndex < m_grades.size() ? m_grades.at(gradeIndex).first
                                                           : QString();
}

QString FolderChooseHelper::subjectCode(int subjectIndex) const
{
    return subjectIndex >= 0 && subjectIndex < m_subjects.size() ? m_subjects.at(subjectIndex).first
                                                                 : QString();
}

int FolderChooseHelper::gradeIndex(const QString &gradeCode) const
{
    return indexOfCode(m_grades, gradeCode);
}

int FolderChooseHelper::subjectIndex(const QString &subjectCode) const
{
    return indexOfCode(m_subjects, subjectCode);
}

/*
 * Fills a home panel with the newest cases of one list kind and keeps it in step with the list's
 * shared data source. The constructor wires the source's list, item, download and update signals
 * either to a full refresh or to per-row state changes, loads the source if it is not loaded yet,
 * then builds the rows. Each refresh clears the panel and adds rows up to the row limit, asking
 * the source for each case's download state. Opening a row calls Download again with start set to
 * true and hands the kept case on through caseOpenRequested.
 */
#include "cases/userrecentteachingcase.h"

#include "cases/userteachingcasedatasource.h"
#include "filedownloadmanager.h"

namespace {

// Maps the source's download state onto the panel's row state; any state not listed shows as not
// downloaded.
int viewState(DownloadState state)
{
    switch (state) {
    case Downloading:
        return RecentResourceView::Downloading;
    case DownloadFinished:
        return RecentResourceView::Downloaded;
    case DownloadFailed:
        return RecentResourceView::DownloadFailed;
    default:
        return RecentResourceView::NotDownloaded;
    }
}

} // namespace

UserRecentTeachingCase::UserRecentTeachingCase(QWidget *parent, int listKind, int userId,
                                               int maxRows)
    : RecentResourceView(parent, listKind, userId, maxRows)
    , m_source(UserTeachingCaseDataSource::Instance(userId, listKind))
{
    connect(this, &RecentResourceView::itemOpen, this, &UserRecentTeachingCase::OnFileOpen);
    // Without a data source the panel stays empty: refresh clears it and returns, and opening a
    // row does nothing.
    if (!m_source)
        return;
    UserTeachingCaseDataSource *source = m_source.data();
    connect(source, &UserTeachingCaseDataSource::TeachingCaseItemsUpdate, this,
            &UserRecentTeachingCase::refresh);
    connect(source, &UserTeachingCaseDataSource::TeachingCaseItemUpdate, this,
            [this](bool, TeachCaseLocalItemPtr) { refresh(); });
    connect(source, &UserTeachingCaseDataSource::DownloaderState, this,
            [this](QString caseGuid, DownloadState state, qint16 progress) {
                updateResourceState(caseGuid, viewState(state), progress);
            });
    connect(source, &UserTeachingCaseDataSource::DownloadProgress, this,
            [this](qint32, QUuid caseGuid, qint32, qint32 progress) {
                // A progress of 100 or more sets ink state 2, the same value UpdateFinished sets;
                // anything lower sets 1.
                updateResourceInkState(caseGuid.toString(), progress >= 100 ? 2 : 1);
            });
    connect(source, &UserTeachingCaseDataSource::UpdateFinished, this,
            [this](qint32, QUuid caseGuid, qint32) {
                updateResourceInkState(caseGuid.toString(), 2);
            });
    if (!source->isLoaded())
        source->Load();
    refresh();
}

// A question resource adds its file id when it has one, and otherwise its own id, as a lesson
// resource does; other resource kinds add nothing.
QStringList UserRecentTeachingCase::filesOf(const TeachCaseLocalItem &item) const
{
    QStringList files;
    for (const TeachCaseResourceEntry &resource : item.resources) {
        // A question is fetched as its file, which has an id of its own.
        if (resource.kind == TeachingCaseResourceKind::Questions && !resource.fileGuid.isNull())
            files.append(resource.fileGuid.toString());
        else if (resource.kind == TeachingCaseResourceKind::Lesson
                 || resource.kind == TeachingCaseResourceKind::Questions)
            files.append(resource.guid.toString());
    }
    return files;
}

QString UserRecentTeachingCase::dateOf(const TeachCaseLocalItem &item) const
{
    QDateTime time = item.sendTime;
    // Rows show the send time, except in the teacher's unpublished list (edit time) and the
    // student's viewed list (view time).
    if (listKind() == TeachingCaseListKind::TeacherUnpublished)
        time = item.editTime;
    else if (listKind() == TeachingCaseListKind::StudentViewed)
        time = item.viewTime;
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void UserRecentTeachingCase::refresh()
{
    clearResource();
    if (!m_source)
        return;
    const TeachCaseLocalItemListPtr cases = m_source->cloudList();
    if (!cases)
        return;
    for (const TeachCaseLocalItemPtr &item : *cases) {
        // A null entry ends the loop just as a full panel does, so no case after it is shown.
        if (!item || rowCount() >= maxRows())
            break;
        // The start flag is false here and true in OnFileOpen, so listing a row and opening it
        // reach the source differently.
        const DownloadState state = m_source->Download(item->caseGuid, filesOf(*item), false);
        // m_nodeId is not reset by clearResource, so each refresh hands out ids above every
        // earlier one.
        addResourceViewNode(++m_nodeId, item->name, QStringLiteral("qrc:/view/qml/img/teachingcase2.png"),
                            dateOf(*item), item->guid.toString(), viewState(state), 0, 0,
                            listKind(), item->name);
    }
}

void UserRecentTeachingCase::update()
{
    if (m_source)
        m_source->UpdateList(0);
}

void UserRecentTeachingCase::OnFileOpen(QString guid, QString name)
{
    Q_UNUSED(name)
    if (!m_source)
        return;
    // The row carries the item's guid, set in refresh, so the case is looked up by that and not by
    // caseGuid.
    const TeachCaseLocalItemPtr item = m_source->findKept(QUuid(guid));
    if (!item)
        return;
    const DownloadState state = m_source->Download(item->caseGuid, filesOf(*item), true);
    // The row takes the state returned by the call just made, with progress 0, before the case is
    // handed on.
    updateResourceState(guid, viewState(state), 0);
    emit caseOpenRequested(listKind(), item);
}

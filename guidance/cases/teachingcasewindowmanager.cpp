/*
 * Keeps one manager per user id in a static registry. Each manager owns the module's windows in
 * QPointer slots, created on first open: two homes, four case lists, the class statistics view and
 * two question views. activate shows one window at a time; the window it replaces is hidden and
 * pushed on a back stack. When a window closes, the top of that stack comes back; when nothing is
 * left, the module is told to close its main window. setWindowsVisible hides or restores this
 * state as a whole, and the destructor deletes every window with its signals blocked.
 */
#include "cases/teachingcasewindowmanager.h"

#include "authoring/guidancesaveview.h"
#include "cases/userrecentteachingcase.h"
#include "cases/userteachingcasedatasource.h"
#include "cases/userteachingcasemainview.h"
#include "cases/userteachingcasewindow.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "modulelog.h"
#include "player/qrecordplayerobject.h"
#include "publicobjects.h"
#include "qquickmessagebox.h"
#include "statistics/questiondataview.h"
#include "statistics/questionstatic.h"
#include "statistics/userteachingcasestaticview.h"
#include "userinterface.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>

#include <functional>
#include <map>

namespace {

std::map<qint32, TeachingCaseWindowManager *> &registry()
{
    // A function-local static built on first use. Its values are raw pointers that the registry
    // owns and deletes only in RemoveInstance.
    static std::map<qint32, TeachingCaseWindowManager *> managers;
    return managers;
}

} // namespace

TeachingCaseWindowManager *TeachingCaseWindowManager::Instance(qint32 userId)
{
    // For a new id, operator[] inserts a null entry, and the reference lets the new manager be
    // stored in it directly.
    TeachingCaseWindowManager *&manager = registry()[userId];
    if (!manager)
        manager = new TeachingCaseWindowManager(userId);
    return manager;
}

TeachingCaseWindowManager *TeachingCaseWindowManager::existing(qint32 userId)
{
    const auto it = registry().find(userId);
    return it == registry().end() ? nullptr : it->second;
}

void TeachingCaseWindowManager::RemoveInstance(qint32 userId)
{
    const auto it = registry().find(userId);
    if (it == registry().end())
        return;
    TeachingCaseWindowManager *manager = it->second;
    // The entry is erased before the delete, so existing(userId) already returns null while the
    // destructor closes the windows.
    registry().erase(it);
    delete manager;
}

void TeachingCaseWindowManager::RemoveAllInstances()
{
    // Each RemoveInstance erases the entry it was given, so begin() moves on until the map is
    // empty.
    while (!registry().empty())
        RemoveInstance(registry().begin()->first);
}

TeachingCaseWindowManager::TeachingCaseWindowManager(qint32 userId, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
{
}

TeachingCaseWindowManager::~TeachingCaseWindowManager()
{
    closeAllWindows();
}

QWidget *TeachingCaseWindowManager::activeWindow() const { return m_active; }
UserTeachingCaseMainView *TeachingCaseWindowManager::teacherHome() const { return m_teacherHome; }
UserTeachingCaseMainView *TeachingCaseWindowManager::studentHome() const { return m_studentHome; }
UserTeachingCaseStaticView *TeachingCaseWindowManager::staticView() const { return m_staticView; }
QuestionStatic *TeachingCaseWindowManager::questionStatic() const { return m_questionStatic; }
QuestionDataView *TeachingCaseWindowManager::questionDataView() const
{
    return m_questionDataView;
}

QVector<QWidget *> TeachingCaseWindowManager::windowStack() const
{
    QVector<QWidget *> stack;
    // Windows deleted elsewhere leave null QPointers in m_stack; these are skipped, so the result
    // holds live windows only, bottom first.
    for (const QPointer<QWidget> &window : m_stack) {
        if (window)
            stack.append(window);
    }
    return stack;
}

UserTeachingCaseWindow *TeachingCaseWindowManager::listWindow(qint32 listKind) const
{
    switch (listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        return m_toPublish;
    case TeachingCaseListKind::TeacherSent:
        return m_finishPublish;
    case TeachingCaseListKind::StudentUnviewed:
        return m_toDo;
    case TeachingCaseListKind::StudentViewed:
        return m_finishDo;
    // Unknown kinds give null here, while makeListWindow treats every unknown kind as
    // StudentViewed.
    default:
        return nullptr;
    }
}

template<class Window>
Window *TeachingCaseWindowManager::open(QPointer<Window> &slot,
                                        const std::function<Window *()> &make,
                                        void (TeachingCaseWindowManager::*closeSlot)())
{
    // A window is made only when its slot is empty, either on first use or after the window was
    // deleted and the QPointer cleared. A window that still exists is activated again without
    // repeating its connections.
    if (!slot) {
        slot = make();
        // Every window says it closed through its own close signal; the manager keeps the stack.
        if constexpr (std::is_same_v<Window, UserTeachingCaseMainView>
                      || std::is_same_v<Window, UserTeachingCaseWindow>)
            connect(slot.data(), &Window::myWindowClose, this, closeSlot);
        else
            connect(slot.data(), &Window::MyWindowClose, this, closeSlot);
    }
    activate(slot);
    return slot;
}

void TeachingCaseWindowManager::activate(QWidget *window)
{
    // The window it replaces goes onto the back stack first; activating the window that is already
    // active leaves the stack alone.
    if (m_active && m_active != window)
        hideActiveWindow();
    // The window leaves the stack before it becomes active, so no window is both active and
    // stacked, or stacked twice.
    m_stack.removeAll(window);
    window->show();
    window->raise();
    window->activateWindow();
    m_active = window;
    m_shown = true;
}

void TeachingCaseWindowManager::hideActiveWindow()
{
    if (!m_active)
        return;
    // The contains check pushes a window only once, however often it is hidden.
    if (!m_stack.contains(m_active))
        m_stack.append(m_active);
    QWidget *window = m_active;
    m_active = nullptr;
    // Hidden, not closed: a window closed here would report its own close to the stack.
    window->hide();
}

void TeachingCaseWindowManager::OpenTeacherHome()
{
    auto *home = open<UserTeachingCaseMainView>(
        m_teacherHome,
        [this] {
            auto *view = new UserTeachingCaseMainView(UserTeachingCaseMainView::Teacher, m_userId);
            connect(view, &UserTeachingCaseMainView::showMoreToDo, this,
                    &TeachingCaseWindowManager::OpenTeacherToPublishWindow);
            connect(view, &UserTeachingCaseMainView::showMoreDone, this,
                    &TeachingCaseWindowManager::OpenTeacherFinishPublishWindow);
            for (UserRecentTeachingCase *list : {view->toDoList(), view->doneList()})
                connect(list, &UserRecentTeachingCase::caseOpenRequested, this,
                        [this](qint32, TeachCaseLocalItemPtr item) {
                            // A case bound to a class (nonzero classId) opens the class statistics
                            // view. Any other case goes through OnStatisticsRequested, which looks
                            // it up in the sent list with classId -1.
                            if (item && item->classId != 0)
                                OpenStaticView(*item);
                            else if (item)
                                OnStatisticsRequested(item->caseGuid, -1, false);
                        });
            if (GuidanceImplement *module = GuidanceImplement::instance()) {
                if (GuidanceSaveView *save = module->getSaveView()) {
                    connect(save, &GuidanceSaveView::guidancePublished, view,
                            &UserTeachingCaseMainView::OnGuidancePublished);
                    connect(save, &GuidanceSaveView::guidanceOnCloudCreated, view,
                            &UserTeachingCaseMainView::OnGuidanceOnCloudCreated);
                }
            }
            return view;
        },
        &TeachingCaseWindowManager::OnTeacherRecentWindowClose);
    Q_UNUSED(home)
}

void TeachingCaseWindowManager::OpenStudentHome()
{
    open<UserTeachingCaseMainView>(
        m_studentHome,
        [this] {
            auto *view = new UserTeachingCaseMainView(UserTeachingCaseMainView::Student, m_userId);
            connect(view, &UserTeachingCaseMainView::showMoreToDo, this,
                    &TeachingCaseWindowManager::OpenStudentToDoWindow);
            connect(view, &UserTeachingCaseMainView::showMoreDone, this,
                    &TeachingCaseWindowManager::OpenStudentFinishDoWindow);
            for (UserRecentTeachingCase *list : {view->toDoList(), view->doneList()})
                connect(list, &UserRecentTeachingCase::caseOpenRequested, this,
                        [this](qint32 kind, TeachCaseLocalItemPtr item) {
                            if (!item)
                                return;
                            // The list's kind decides whether the case is played or its question
                            // statistics are shown.
                            openReceivedCase(kind, item);
                        });
            if (GuidanceImplement *module = GuidanceImplement::instance()) {
                if (QRecordPlayerObject *player = module->getPlayer())
                    connect(player, &QRecordPlayerObject::guidanceSubmit, view,
                            &UserTeachingCaseMainView::OnGuidanceSubmit);
            }
            return view;
        },
        &TeachingCaseWindowManager::OnStudentRecentWindowClose);
}

UserTeachingCaseWindow *TeachingCaseWindowManager::makeListWindow(qint32 listKind)
{
    QPointer<UserTeachingCaseWindow> *slot = nullptr;
    void (TeachingCaseWindowManager::*closeSlot)() = nullptr;
    switch (listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        slot = &m_toPublish;
        closeSlot = &TeachingCaseWindowManager::OnTeacherToPublishWindowClose;
        break;
    case TeachingCaseListKind::TeacherSent:
        slot = &m_finishPublish;
        closeSlot = &TeachingCaseWindowManager::OnTeacherFinishPublishWindowClose;
        break;
    case TeachingCaseListKind::StudentUnviewed:
        slot = &m_toDo;
        closeSlot = &TeachingCaseWindowManager::OnStudentToDoWindowClose;
        break;
    // Any kind that is not one of the three above, including an unknown value, falls to the viewed
    // list.
    default:
        slot = &m_finishDo;
        closeSlot = &TeachingCaseWindowManager::OnStudentFinishDoWindowClose;
        break;
    }
    if (!*slot) {
        auto *window = new UserTeachingCaseWindow(nullptr, m_userId, listKind);
        // Only the unpublished list gets the export function, and it is passed the module's
        // permission.
        if (listKind == TeachingCaseListKind::TeacherUnpublished)
            window->AddExportFunction(GuidanceImplement::guidanceExportAllowed());
        connect(window, &UserTeachingCaseWindow::myWindowClose, this, closeSlot);
        connect(window, &UserTeachingCaseWindow::statisticsRequested, this,
                &TeachingCaseWindowManager::OnStatisticsRequested);
        *slot = window;
    }
    return *slot;
}

void TeachingCaseWindowManager::OpenTeacherToPublishWindow()
{
    activate(makeListWindow(TeachingCaseListKind::TeacherUnpublished));
}

void TeachingCaseWindowManager::OpenTeacherFinishPublishWindow()
{
    activate(makeListWindow(TeachingCaseListKind::TeacherSent));
}

void TeachingCaseWindowManager::OpenStudentToDoWindow()
{
    activate(makeListWindow(TeachingCaseListKind::StudentUnviewed));
}

void TeachingCaseWindowManager::OpenStudentFinishDoWindow()
{
    activate(makeListWindow(TeachingCaseListKind::StudentViewed));
}

void TeachingCaseWindowManager::OpenStaticView(const TeachCaseLocalItem &item)
{
    auto *view = open<UserTeachingCaseStaticView>(
        m_staticView,
        [this] {
            auto *made = new UserTeachingCaseStaticView;
            connect(made, &UserTeachingCaseStaticView::GetUserHeadImage, this,
                    &TeachingCaseWindowManager::OnGetUserHeadImg);
            connect(made, &UserTeachingCaseStaticView::playRequested, this,
                    [this](QUuid caseGuid, qint64 positionMs) {
                        GuidanceImplement *module = GuidanceImplement::instance();
                        const QString folder = PublicObjects::GetTeachingCaseFilePath(caseGuid);
                        if (!module || folder.isEmpty())
                            return;
                        // The case plays from its downloaded folder under the static view's case
                        // name; an empty folder means the case is not there, and nothing happens.
                        module->play(m_userId, m_userId, 0, true, true, caseGuid, caseGuid,
                                     m_staticView ? m_staticView->caseItem().name : QString(),
                                     folder, 0, {});
                        // The seek runs only after play; a negative position keeps the start.
                        if (positionMs >= 0 && module->getPlayer())
                            module->getPlayer()->seek(positionMs);
                    });
            connect(
                made, &UserTeachingCaseStaticView::questionDetailsRequested, this, [this](int row) {
                    if (!m_staticView)
                        return;
                    // Maps a table row to a question index; -1 means the row holds no question,
                    // and nothing opens.
                    const int question =
                        CaseTally::questionOfRow(m_staticView->questionRows(), row);
                    if (question >= 0)
                        OpenQuestionDataView(m_staticView->caseItem(), question);
                });
            return made;
        },
        &TeachingCaseWindowManager::OnStaticWindowClose);
    // InitData runs on every open, including when the view is reused, so the view always shows the
    // item just passed.
    view->InitData(m_userId, item);
}

void TeachingCaseWindowManager::OpenQuestionStatic(const TeachCaseLocalItem &item)
{
    auto *view = open<QuestionStatic>(
        m_questionStatic,
        [this] {
            auto *made = new QuestionStatic;
            connect(made, &QuestionStatic::openQuestionsRequested, this,
                    [](qint32 userId, QUuid caseGuid, QVector<QUuid> questions, QUuid) {
                        if (GuidanceImplement *module = GuidanceImplement::instance())
                            module->OpenQuestions(userId, caseGuid, questions,
                                                  QVector<QUuid>(questions.size()));
                    });
            return made;
        },
        &TeachingCaseWindowManager::OnQuestionStaticViewClose);
    view->InitData(m_userId, item);
}

void TeachingCaseWindowManager::OpenQuestionDataView(const TeachCaseLocalItem &item,
                                                     int questionIndex)
{
    auto *view = open<QuestionDataView>(
        m_questionDataView,
        [] { return new QuestionDataView; },
        &TeachingCaseWindowManager::OnQuestionDataViewWindowClose);
    view->InitData(m_userId, item, questionIndex);
}

void TeachingCaseWindowManager::openReceivedCase(qint32 listKind, const TeachCaseLocalItemPtr &item)
{
    QUuid recording;
    bool questions = false;
    // With several lesson entries, the last one read wins; any questions entry sets the flag.
    for (const TeachCaseResourceEntry &resource : item->resources) {
        if (resource.kind == TeachingCaseResourceKind::Lesson)
            recording = resource.guid;
        else if (resource.kind == TeachingCaseResourceKind::Questions)
            questions = true;
    }
    // A viewed case with questions opens its question statistics rather than playing again.
    if (questions && listKind == TeachingCaseListKind::StudentViewed) {
        OpenQuestionStatic(*item);
        return;
    }
    const QString folder = PublicObjects::GetTeachingCaseFilePath(item->caseGuid);
    // No lesson id or no local folder means the case is still downloading; the notice stays for
    // 2000 ms.
    if (recording.isNull() || folder.isEmpty()) {
        // The row shows the download that opening it started.
        QQuickMessageBox::informationMessage(QStringLiteral("提示"),
                                             QStringLiteral("导学案正在下载，请稍后再打开"), 2000);
        return;
    }
    UserTeachingCaseWindow::playCase(m_userId, item, recording, folder, false,
                                     listKind == TeachingCaseListKind::StudentViewed);
}

void TeachingCaseWindowManager::OnStatisticsRequested(QUuid caseGuid, qint32 classId, bool questions)
{
    // Question statistics are looked up among the viewed cases, class statistics among the sent
    // ones.
    const qint32 kind =
        questions ? TeachingCaseListKind::StudentViewed : TeachingCaseListKind::TeacherSent;
    const auto source = UserTeachingCaseDataSource::Instance(m_userId, kind);
    if (!source)
        return;
    // Load is called only when the source reports it is not loaded; a loaded source is searched as
    // it stands.
    if (!source->isLoaded())
        source->Load();
    const TeachCaseLocalItemPtr item = source->findKept(caseGuid, classId);
    if (!item) {
        moduleLog(QStringLiteral("OnStatisticsRequested"),
                  QStringLiteral("no such case: ") + caseGuid.toString());
        return;
    }
    // Unlike playRequested, this path opens only views the manager keeps, so a repeated request
    // reuses them.
    if (questions)
        OpenQuestionStatic(*item);
    else
        OpenStaticView(*item);
}

void TeachingCaseWindowManager::openHomeForRole()
{
    UserInterface *user = GuidanceImplement::getUserIDInterface();
    if (!user)
        return;
    if (user->IsTeacher())
        OpenTeacherHome();
    else
        OpenStudentHome();
}

void TeachingCaseWindowManager::setWindowsVisible(bool visible)
{
    // The flag changes before anything is shown or hidden, so windowClosed, reached from a hide,
    // already sees the new state.
    m_shown = visible;
    if (!visible) {
        // Hiding sends the active window to the stack, so a later show brings the same window
        // back.
        hideActiveWindow();
        return;
    }
    // A window that is still active is only raised again.
    if (m_active) {
        activate(m_active);
        return;
    }
    while (!m_stack.isEmpty()) {
        // Each pop removes the entry; entries of deleted windows are dropped until a live window
        // is found, and activate then makes it the active window.
        QPointer<QWidget> top = m_stack.takeLast();
        if (top) {
            activate(top);
            return;
        }
    }
    // With no window left at all, the home for the user's role opens.
    openHomeForRole();
}

void TeachingCaseWindowManager::windowClosed(QWidget *window)
{
    if (window == m_active)
        m_active = nullptr;
    window->hide();
    // While the module is hidden, a close only hides the window and leaves the stack as it is.
    if (!m_shown)
        return;
    m_stack.removeAll(window);
    // Drops entries whose windows have been deleted, so that an empty check really means no window
    // is left.
    m_stack.removeAll(nullptr);
    if (m_stack.isEmpty() && !m_active) {
        // The last window of the module closed: the module leaves the screen. (Showing the home
        // again at once would make the home impossible to close.)
        m_shown = false;
        sendModuleNotify(GuidanceConst::kInteractiveModule,
                         GuidanceConst::kNotifyCloseModuleMainWindow, nullptr);
        return;
    }
    // Otherwise the previous window comes back from the top of the stack.
    setWindowsVisible(true);
}

void TeachingCaseWindowManager::OnTeacherRecentWindowClose() { windowClosed(m_teacherHome); }
void TeachingCaseWindowManager::OnStudentRecentWindowClose() { windowClosed(m_studentHome); }
void TeachingCaseWindowManager::OnTeacherToPublishWindowClose() { windowClosed(m_toPublish); }
void TeachingCaseWindowManager::OnTeacherFinishPublishWindowClose() { windowClosed(m_finishPublish); }
void TeachingCaseWindowManager::OnStudentToDoWindowClose() { windowClosed(m_toDo); }
void TeachingCaseWindowManager::OnStudentFinishDoWindowClose() { windowClosed(m_finishDo); }
void TeachingCaseWindowManager::OnStaticWindowClose() { windowClosed(m_staticView); }
void TeachingCaseWindowManager::OnQuestionStaticViewClose() { windowClosed(m_questionStatic); }
void TeachingCaseWindowManager::OnQuestionDataViewWindowClose()
{
    windowClosed(m_questionDataView);
}

void TeachingCaseWindowManager::closeAllWindows()
{
    // The active window and the stack are cleared first, so no stale pointer can be shown again.
    m_active = nullptr;
    m_stack.clear();
    // The windows are gathered as guarded pointers, so one that is already deleted is skipped.
    const QVector<QPointer<QWidget>> windows{QPointer<QWidget>(m_teacherHome.data()),
                                             QPointer<QWidget>(m_studentHome.data()),
                                             QPointer<QWidget>(m_toPublish.data()),
                                             QPointer<QWidget>(m_finishPublish.data()),
                                             QPointer<QWidget>(m_toDo.data()),
                                             QPointer<QWidget>(m_finishDo.data()),
                                             QPointer<QWidget>(m_staticView.data()),
                                             QPointer<QWidget>(m_questionStatic.data()),
                                             QPointer<QWidget>(m_questionDataView.data())};
    for (const QPointer<QWidget> &window : windows) {
        if (!window)
            continue;
        // With signals blocked, close does not emit the close signal back into windowClosed, which
        // would hide windows and notify the module during teardown.
        window->blockSignals(true);
        window->close();
        // Deleting the window also clears its QPointer slot, so a later open makes a new window.
        delete window.data();
    }
}

void TeachingCaseWindowManager::OnGetUserHeadImg(QSet<qint32> userIds)
{
    UserInterface *user = GuidanceImplement::getUserIDInterface();
    if (!user)
        return;
    const QString folder = imageCacheDir();
    QDir().mkpath(folder);
    for (qint32 id : qAsConst(userIds)) {
        const UserPersonalInfo info = user->GetUserPersonalInfo(id);
        if (info.headPicture.isEmpty())
            continue;
        // The name joins the user id and the info time in ms, so a newer head picture gets a new
        // file. An existing file is used as is, without decoding again.
        const QString file = QDir(folder).filePath(
            QStringLiteral("%1_%2.jpg").arg(id).arg(info.infoTime.toMSecsSinceEpoch()));
        if (!QFileInfo::exists(file)) {
            QPixmap picture;
            // Pictures that cannot be decoded or saved are logged, and that user gets no head
            // picture.
            if (!picture.loadFromData(info.headPicture) || !picture.save(file, "JPG")) {
                moduleLog(QStringLiteral("OnGetUserHeadImg"),
                          QStringLiteral("head picture not kept: ") + file);
                continue;
            }
        }
        // The file URL is sent only while the statistics view exists; otherwise the file is just
        // cached for later.
        if (m_staticView)
            emit m_staticView->setUserHead(id, QStringLiteral("file:///%1").arg(file));
    }
}

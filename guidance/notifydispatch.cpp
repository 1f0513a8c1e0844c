// Notification dispatch: the host drives the module by named notifications.

#include "notifydispatch.h"

#include "authoring/guidancesaveview.h"
#include "authoring/videomarkview.h"
#include "casedataupdaters.h"
#include "cases/teachingcasewindowmanager.h"
#include "cases/userteachingcasedatasource.h"
#include "caseupdaters.h"
#include "dataupdatemanager.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "player/qrecordplayerobject.h"
#include "record/guidancecontext.h"
#include "record/recordingview.h"
#include "userinterface.h"

#include <QUuid>

namespace NotifyDispatch {
namespace {

// Bundles one notification's arguments so every handler in the table shares a single signature.
struct NotifyCall
{
    UserInterface *user;
    int userId;
    QVariant *payload;
};

// Takes a running updater of the user off the user's update manager.
template<class Updater>
void stopUpdater(DataUpdateManager *manager, int userId)
{
    // HasInstance is checked first, so UpdaterInstance is called only for an updater that already
    // exists.
    if (Updater::HasInstance(userId))
        manager->RemoveDataUpdateItem(Updater::UpdaterInstance(userId));
}

void onSignOut(const NotifyCall &call)
{
    signOut(call.user, call.userId);
}

void onSignIn(const NotifyCall &call)
{
    signIn(call.user, call.userId);
}

void onClassesChanged(const NotifyCall &)
{
    GuidanceImplement *module = GuidanceImplement::instance();
    if (module && module->getSaveView())
        module->getSaveView()->reloadClasses();
}

void onModuleToFront(const NotifyCall &call)
{
    // Only a string payload equal to the module's name counts. Any other module coming to front
    // hides this user's case windows, and only when this module is named is the interactive module
    // told to save it as the active window.
    const bool named = payloadString(call.payload) == GuidanceConst::kGuidanceModule;
    // Unlike the minimize and personal-info handlers, which use existing(), this goes through
    // Instance() and is therefore guarded by a positive user id.
    if (call.userId > 0)
        TeachingCaseWindowManager::Instance(call.userId)->setWindowsVisible(named);
    if (!named)
        return;
    QVariant payload(GuidanceConst::kGuidanceModule);
    sendModuleNotify(
        GuidanceConst::kInteractiveModule, GuidanceConst::kNotifySaveCurrentActiveWindow, &payload);
}

void onMinimizeAllWindows(const NotifyCall &call)
{
    if (TeachingCaseWindowManager *manager = TeachingCaseWindowManager::existing(call.userId))
        manager->setWindowsVisible(false);
}

void onRestoreWindowStack(const NotifyCall &call)
{
    // The windows are restored only when the payload names this module.
    if (payloadString(call.payload) != GuidanceConst::kGuidanceModule)
        return;
    if (call.userId > 0)
        TeachingCaseWindowManager::Instance(call.userId)->setWindowsVisible(true);
}

// Textbook answers go to the window that owns the case (the recording window or the video mark
// window); the payload pointer is passed on as it came.
template<class Handle>
void toWindowOwningTheCase(Handle handle)
{
    GuidanceImplement *module = GuidanceImplement::instance();
    if (!module)
        return;
    // The shared context's activeView picks the receiving view. With neither view active, or the
    // view not yet created, the notification is dropped.
    switch (GuidanceContext::instance().activeView) {
    case GuidanceContext::RecordingViewActive:
        if (RecordingView *view = module->getRecordingView())
            handle(view);
        break;
    case GuidanceContext::VideoMarkViewActive:
        if (VideoMarkView *view = module->getVideoMarkView())
            handle(view);
        break;
    default:
        break;
    }
}

void onBookQuestionsInserted(const NotifyCall &call)
{
    // The generic lambda is instantiated for both view types, so both must declare this signal.
    toWindowOwningTheCase([&call](auto *view) { emit view->bookQuestionsInserted(call.payload); });
}

void onBookPagesInserted(const NotifyCall &call)
{
    toWindowOwningTheCase([&call](auto *view) { emit view->bookPagesInserted(call.payload); });
}

void onPersonalInfoChanged(const NotifyCall &call)
{
    // A missing or non-integer payload yields user 0. The changed user is passed on as a
    // one-element list.
    const int changedUser = payloadInt(call.payload);
    if (TeachingCaseWindowManager *manager = TeachingCaseWindowManager::existing(call.userId))
        manager->OnGetUserHeadImg({changedUser});
}

void onBookReaderClosed(const NotifyCall &call)
{
    const QVariantMap map = payloadMap(call.payload);
    // Both the book id and the page are required. A payload that is not a map yields an empty map
    // and is ignored.
    if (!map.contains(GuidanceConst::kBookIdKey) || !map.contains(GuidanceConst::kBookPageKey))
        return;
    GuidanceImplement *module = GuidanceImplement::instance();
    if (module && module->getPlayer())
        module->getPlayer()->HandleBookReaderClose(
            QUuid(map.value(GuidanceConst::kBookIdKey).toString()),
            map.value(GuidanceConst::kBookPageKey).toInt());
}

void onCreateGuidance(const NotifyCall &)
{
    // No folder, grade or folder kind is given, so the create view starts from a fully cleared
    // context.
    if (GuidanceImplement *module = GuidanceImplement::instance())
        module->createGuidance(QUuid(), QString(), QString());
}

struct Entry
{
    QLatin1String name;
    Route route;
    void (*handle)(const NotifyCall &);
};

// The one dispatch table: order matters, the first equal name wins.
const Entry kTable[] = {
    {GuidanceConst::kNotifyUserSignOut, SignOut, &onSignOut},
    {GuidanceConst::kNotifyUserSignOut2, SignOutAgain, &onSignOut},
    {GuidanceConst::kNotifyUserSignIn, SignIn, &onSignIn},
    {GuidanceConst::kNotifyClassesChanged, ClassesChanged, &onClassesChanged},
    {GuidanceConst::kNotifyModuleToFront, ModuleToFront, &onModuleToFront},
    {GuidanceConst::kNotifyModuleToFront2, ModuleToFrontAgain, &onModuleToFront},
    {GuidanceConst::kNotifyMinimizeAllWindow, MinimizeAllWindows, &onMinimizeAllWindows},
    {GuidanceConst::kNotifyRestoreWindowStack, RestoreWindowStack, &onRestoreWindowStack},
    {GuidanceConst::kNotifyBookQuestionsInserted, BookQuestionsInserted, &onBookQuestionsInserted},
    {GuidanceConst::kNotifyBookPagesInserted, BookPagesInserted, &onBookPagesInserted},
    {GuidanceConst::kNotifyPersonalInfoChanged, PersonalInfoChanged, &onPersonalInfoChanged},
    {GuidanceConst::kNotifyBookReaderClosed, BookReaderClosed, &onBookReaderClosed},
    {GuidanceConst::kNotifyCreateGuidance, CreateGuidance, &onCreateGuidance},
};

// Names are compared exactly and case-sensitively; no match gives null.
const Entry *entryOf(const QString &name)
{
    for (const Entry &entry : kTable) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

} // namespace

// The names are returned in table order, one per entry.
QStringList names()
{
    QStringList list;
    for (const Entry &entry : kTable)
        list.append(entry.name);
    return list;
}

Route routeOf(const QString &name)
{
    const Entry *entry = entryOf(name);
    return entry ? entry->route : NoRoute;
}

// Only a QString payload is read. Any other type, for example a QByteArray, gives an empty string
// and so never matches the module's name.
QString payloadString(const QVariant *payload)
{
    if (!payload || payload->userType() != QMetaType::QString)
        return QString();
    return payload->toString();
}

// Unlike payloadString, any value that converts to int is accepted; for example the string "42"
// gives 42. A failed conversion gives 0.
int payloadInt(const QVariant *payload)
{
    if (!payload)
        return 0;
    bool ok = false;
    const int value = payload->toInt(&ok);
    return ok ? value : 0;
}

QVariantMap payloadMap(const QVariant *payload)
{
    if (!payload || payload->userType() != QMetaType::QVariantMap)
        return QVariantMap();
    return payload->toMap();
}

// Every route in the table is distinct, so the first entry found is that route's only handler. A
// route with no entry runs nothing.
void dispatch(Route route, UserInterface *user, int userId, QVariant *payload)
{
    for (const Entry &entry : kTable) {
        if (entry.route == route) {
            entry.handle({user, userId, payload});
            return;
        }
    }
}

void signIn(UserInterface *user, int userId)
{
    // user is dereferenced here, so callers must pass a non-null user, as Notify ensures. Teachers
    // get the guidance and sent-guidance updaters plus the unfinished-recording offer, and
    // students get the received-guidance updater. A user who is neither gets nothing added.
    DataUpdateManager *manager = DataUpdateManager::Instance(userId);
    if (user->IsTeacher()) {
        manager->AddDataUpdateItem(UserGuidanceUpdater::UpdaterInstance(userId));
        manager->AddDataUpdateItem(UserSendGuidanceUpdater::UpdaterInstance(userId));
        if (GuidanceImplement *module = GuidanceImplement::instance())
            module->offerUnfinishedRecording(user);
    } else if (user->IsStudent()) {
        manager->AddDataUpdateItem(UserReceiveGuidanceUpdater::UpdaterInstance(userId));
    }
}

void signOut(UserInterface *user, int userId)
{
    // A watch in progress is written to its usage file before its windows go.
    if (GuidanceImplement *module = GuidanceImplement::instance()) {
        if (QRecordPlayerObject *player = module->getPlayer())
            player->quit(false);
    }
    TeachingCaseWindowManager::RemoveInstance(userId);
    DataUpdateManager *manager = DataUpdateManager::Instance(userId);
    // Updaters are taken off the manager according to the current role. After that, the instances
    // of all five updater classes are released whatever the role.
    if (user->IsTeacher()) {
        stopUpdater<UserGuidanceUpdater>(manager, userId);
        stopUpdater<UserSendGuidanceUpdater>(manager, userId);
    } else if (user->IsStudent()) {
        stopUpdater<UserReceiveGuidanceUpdater>(manager, userId);
    }
    // Every updater of the user goes, the per-case ones made meanwhile too.
    UserGuidanceUpdater::ReleaseInstance(userId);
    UserSendGuidanceUpdater::ReleaseInstance(userId);
    UserSendGuidanceDataUpdater::ReleaseInstance(userId);
    UserReceiveGuidanceUpdater::ReleaseInstance(userId);
    UserReceiveGuidanceDataUpdater::ReleaseInstance(userId);
    // Every list kind goes, the teacher's published list (19) too: a source left behind would
    // keep the signed-out user's cases and listen to updaters that are gone.
    UserTeachingCaseDataSource::RemoveUserInstances(userId);
}

} // namespace NotifyDispatch

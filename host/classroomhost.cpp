/*
 * Loads the module library and runs the classroom shell around it. start finds the module
 * registered under kModuleName, initializes it and wires toolbar buttons to notifications, and
 * signIn and signOut change the signed-in user, lay out the desktop and toolbar and broadcast
 * sign-in and sign-out to every module. shutdown signs out, then finalizes and releases the
 * module; the destructor calls it, and it does nothing when no module was obtained.
 */
#include "classroomhost.h"

#include "desktopmodule.h"
#include "hostusermodule.h"
#include "interactivemodule.h"
#include "modulemanager.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The name the library must register its module under, also the toolbar's key for that module.
const char kModuleName[] = "GuidanceInterface";
// Notification names the host broadcasts or sends; they are passed as these exact strings.
const char kSignInNotification[] = "5e68244b-a7bd-4b1c-6860-88b2468cb528";
const char kSignOutNotification[] = "05747177-009c-9ebf-1f8a-658c9e389787";
const char kModuleToFrontNotification[] = "ff479e6a-ee0c-5065-57d0-c994e0e2e7c4";
const char kNewGuidanceNotification[] = "{940a2f7e-1370-491e-bbaf-74c2b9520923}";

// The label shown for a role; Guest and any value outside the switch get the guest label.
QString roleText(HostUser::Role role)
{
    switch (role) {
    case HostUser::Teacher:
        return QStringLiteral("教师");
    case HostUser::Student:
        return QStringLiteral("学生");
    case HostUser::Guest:
        break;
    }
    return QStringLiteral("访客");
}

// A modal list of every known user with the role label, the first preselected; a double-click also
// accepts. Returns the chosen id, or 0 on cancel or an empty list, which callers read as no
// sign-in.
int askForUser(const QString &schoolDir)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("登录智慧课堂"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("请选择登录用户："), &dialog));
    auto *school = new QLabel(QStringLiteral("学校：") + schoolDir, &dialog);
    school->setStyleSheet(QStringLiteral("color:#888888"));
    layout->addWidget(school);
    auto *list = new QListWidget(&dialog);
    for (const HostUser &user : HostUserModule::instance()->users()) {
        auto *item = new QListWidgetItem(
            user.name + QStringLiteral("（") + roleText(user.role) + QStringLiteral("）"), list);
        item->setData(Qt::UserRole, user.id);
    }
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("登录"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return 0;
    return list->currentItem()->data(Qt::UserRole).toInt();
}

} // namespace

ClassroomHost::ClassroomHost(const HostOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{}

ClassroomHost::~ClassroomHost()
{
    shutdown();
}

QString ClassroomHost::defaultModulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libguidance.so");
}

bool ClassroomHost::start(QString *errorMessage)
{
    const QString path =
        m_options.modulePath.isEmpty() ? defaultModulePath() : m_options.modulePath;
    if (!loadModuleLibrary(path, errorMessage))
        return false;
    // A negative result or a null module both count as the library registering no such module.
    if (g_module_manager->QueryModule(QLatin1String(kModuleName), &m_module) < 0 || !m_module) {
        if (errorMessage)
            *errorMessage = QStringLiteral("the library %1 registers no module \"%2\"")
                                .arg(path, QLatin1String(kModuleName));
        return false;
    }
    // Init runs before any toolbar button can reach the module.
    m_module->Init();
    qInfo().noquote() << "module" << m_module->id() << "loaded from" << path;

    InteractiveModule *interactive = InteractiveModule::instance();
    GlobalToolbar *toolbar = interactive->toolbar();
    toolbar->addModuleButton(QLatin1String(kModuleName), QStringLiteral("导学案"));
    connect(toolbar, &GlobalToolbar::moduleButtonClicked, this, &ClassroomHost::bringModuleToFront);
    toolbar->addCommandButton(QLatin1String(kModuleName),
                              QLatin1String(kNewGuidanceNotification),
                              QStringLiteral("新建导学案"));
    // Command buttons find their module at click time, send the notification with a null payload,
    // and release the queried reference right after.
    connect(toolbar,
            &GlobalToolbar::commandClicked,
            this,
            [](const QString &moduleName, const QString &notification) {
                ModuleInterface *module = nullptr;
                if (g_module_manager->QueryModule(moduleName, &module) < 0 || !module)
                    return;
                module->Notify(notification, nullptr);
                module->Release();
            });
    // Signing out shows the user dialog again at once; cancelling it quits the application.
    connect(toolbar, &GlobalToolbar::signOutClicked, this, [this] {
        signOut();
        if (!signIn(0))
            qApp->quit();
    });
    return true;
}

bool ClassroomHost::signIn(int userId)
{
    // An id of 0 asks through the dialog; a cancel or an id HostUserModule refuses returns false
    // before the desktop is touched.
    if (userId == 0)
        userId = askForUser(m_options.schoolDir);
    HostUserModule *users = HostUserModule::instance();
    if (userId == 0 || !users->signIn(userId))
        return false;

    const HostUser user = users->currentUser();
    const QString userText = user.name + QStringLiteral(" · ") + roleText(user.role);
    DesktopWindow *desktop = DesktopModule::instance()->desktop();
    desktop->setUserText(userText);
    GlobalToolbar *toolbar = InteractiveModule::instance()->toolbar();
    toolbar->setUserText(userText);
    // Only teachers make cases.
    toolbar->setCommandVisible(QLatin1String(kNewGuidanceNotification),
                               user.role == HostUser::Teacher);
    // With an available area of 1920x1040 at (0, 0) and a toolbar of 600x80, center().x() is 959
    // and bottom() 1039, so the toolbar moves to (659, 935).
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The desktop is the classroom screen itself; the toolbar floats at its bottom centre.
        const QRect area = screen->availableGeometry();
        desktop->setGeometry(area);
        toolbar->move(area.center().x() - toolbar->width() / 2,
                      area.bottom() - toolbar->height() - 24);
    }
    desktop->show();
    InteractiveModule::instance()->setToolbarWanted(true);

    qInfo().noquote() << "signed in as" << user.name << user.id << "at the school in"
                      << m_options.schoolDir;
    // The sign-in notification goes last, after the user, desktop and toolbar are set, so modules
    // reacting to it see the new user.
    notifyModules(QLatin1String(kSignInNotification));
    return true;
}

void ClassroomHost::signOut()
{
    // Nothing happens when no one is signed in, so it can run from both the toolbar and shutdown;
    // modules hear of the sign-out while the user is still signed in.
    if (!HostUserModule::instance()->isSignedIn())
        return;
    notifyModules(QLatin1String(kSignOutNotification));
    HostUserModule::instance()->signOut();
}

void ClassroomHost::shutdown()
{
    if (!m_module)
        return;
    // Modules are told of the sign-out before Fini, and clearing m_module makes a second call,
    // such as the destructor's after an explicit shutdown, do nothing.
    signOut();
    m_module->Fini();
    m_module->Release();
    m_module = nullptr;
    g_module_manager->releaseAll();
}

void ClassroomHost::notifyModules(const QString &name, const QVariant &payload)
{
    QVariant value = payload;
    g_module_manager->BroadcastNotify(name, &value);
}

void ClassroomHost::bringModuleToFront(const QString &moduleName)
{
    // The module name travels as the payload, and the notification is broadcast to every module.
    notifyModules(QLatin1String(kModuleToFrontNotification), moduleName);
}

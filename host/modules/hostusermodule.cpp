#include "hostusermodule.h"

HostUserModule::HostUserModule()
    : HostModule(QStringLiteral("UserInterface"))
{}

HostUserModule *HostUserModule::instance()
{
    // Created once and kept for the process: modules hold plain pointers to the user module.
    static HostUserModule *module = [] {
        auto *created = new HostUserModule;
        created->AddRef();
        return created;
    }();
    return module;
}

int32_t HostUserModule::factory(ModuleInterface **module)
{
    HostUserModule *self = instance();
    self->AddRef();
    *module = self;
    return 0;
}

int32_t HostUserModule::Notify(const QString &, QVariant *)
{
    return 0;
}

int32_t HostUserModule::CheckCloudAccess()
{
    return isSignedIn() ? 0 : -1;
}

int HostUserModule::GetCurrentUserId()
{
    return m_current.id;
}

bool HostUserModule::IsTeacher()
{
    return m_current.role == HostUser::Teacher;
}

bool HostUserModule::IsStudent()
{
    return m_current.role == HostUser::Student;
}

UserPersonalInfo HostUserModule::GetUserPersonalInfo(int userId)
{
    UserPersonalInfo info;
    for (const HostUser &user : users()) {
        if (user.id == userId) {
            info.userId = user.id;
            info.name = user.name;
        }
    }
    return info;
}

QList<HostUser> HostUserModule::users() const
{
    return {
        {1001, QStringLiteral("王老师"), HostUser::Teacher},
        {1002, QStringLiteral("李老师"), HostUser::Teacher},
        {2001, QStringLiteral("张小明"), HostUser::Student},
        {2002, QStringLiteral("刘小红"), HostUser::Student},
        {2003, QStringLiteral("陈小刚"), HostUser::Student},
    };
}

bool HostUserModule::signIn(int userId)
{
    for (const HostUser &user : users()) {
        if (user.id == userId) {
            m_current = user;
            return true;
        }
    }
    return false;
}

void HostUserModule::signOut()
{
    m_current = HostUser();
}

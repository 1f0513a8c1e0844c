/*
 * Answers the UserInterface queries from one signed-in user held in m_current and from the school
 * directory, which it reads again on each call. Sign-in only accepts a user that the directory
 * lists. Signing out resets to a default user, whose id 0 means that nobody is signed in.
 */
#include "hostusermodule.h"

#include "datastore.h"
#include "demoschool.h"
#include "schooldirectory.h"

HostUserModule::HostUserModule()
    : HostModule(QStringLiteral("UserInterface"))
{}

int32_t HostUserModule::Notify(const QString &, QVariant *)
{
    return 0;
}

int32_t HostUserModule::CheckCloudAccess()
{
    // Needs both a signed-in user and a server that passes the check; otherwise the result is -1.
    return isSignedIn() && DataStore::checkServer(nullptr) ? 0 : -1;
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
    SchoolUser user;
    // An unknown user gives a default UserPersonalInfo rather than an error.
    if (!SchoolDirectory::user(userId, user))
        return info;
    info.userId = user.id;
    info.name = user.name;
    info.headPicture = SchoolDirectory::headPicture(userId, &info.infoTime);
    return info;
}

int32_t HostUserModule::GetUserClasses(int userId, QVector<ClassesItem> &classes)
{
    // The output is cleared first, so on -1 the caller gets an empty vector rather than old data.
    classes.clear();
    QVector<SchoolClass> found;
    if (!SchoolDirectory::classesOf(userId, found))
        return -1;
    for (const SchoolClass &schoolClass : qAsConst(found))
        classes.append({schoolClass.id, schoolClass.name, schoolClass.schoolName});
    return 0;
}

int32_t HostUserModule::GetGradeList(CodeNameList &grades, QString &currentCode)
{
    grades.clear();
    currentCode.clear();
    if (!SchoolDirectory::grades(grades))
        return -1;
    // The signed-in user's grade is that of the user's first class.
    QVector<SchoolClass> classes;
    // With nobody signed in, or a user with no classes, currentCode stays empty and the call still
    // returns 0.
    if (isSignedIn() && SchoolDirectory::classesOf(m_current.id, classes) && !classes.isEmpty())
        currentCode = classes.first().gradeCode;
    return 0;
}

int32_t HostUserModule::GetSubjectList(CodeNameList &subjects, QString &currentCode)
{
    subjects.clear();
    // No current subject is derived, so currentCode stays empty.
    currentCode.clear();
    return SchoolDirectory::subjects(subjects) ? 0 : -1;
}

QList<HostUser> HostUserModule::users() const
{
    QList<HostUser> list;
    QVector<SchoolUser> found;
    if (!SchoolDirectory::users(found))
        return list;
    // A school nobody has set up yet starts as the demo school, as the host does at start.
    if (found.isEmpty() && DemoSchool::ensure(nullptr))
        SchoolDirectory::users(found);
    for (const SchoolUser &user : qAsConst(found)) {
        // Any school role other than teacher or student maps to Guest.
        HostUser::Role role = HostUser::Guest;
        if (user.role == SchoolRole::Teacher)
            role = HostUser::Teacher;
        else if (user.role == SchoolRole::Student)
            role = HostUser::Student;
        list.append({user.id, user.name, role});
    }
    return list;
}

bool HostUserModule::signIn(int userId)
{
    // Reads the whole user list again, so this can also set up the demo school. An id that is not
    // listed leaves the current user unchanged and returns false.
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

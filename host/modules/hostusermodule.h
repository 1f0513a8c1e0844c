#pragma once

#include "hostmodule.h"
#include "userinterface.h"

#include <QList>

struct HostUser
{
    int id = 0;
    QString name;
    enum Role { Teacher, Student, Guest } role = Guest;
};

// "UserInterface": who is signed in on this host, and the school's users, classes, grades and
// subjects as the school store holds them. Sign-in and sign-out are the host's; modules only
// ask.
class HostUserModule : public HostModule<HostUserModule, UserInterface>
{
public:
    int32_t Notify(const QString &name, QVariant *payload) override;
    int32_t CheckCloudAccess() override;
    int GetCurrentUserId() override;
    bool IsTeacher() override;
    bool IsStudent() override;
    UserPersonalInfo GetUserPersonalInfo(int userId) override;
    int32_t GetUserClasses(int userId, QVector<ClassesItem> &classes) override;
    int32_t GetGradeList(CodeNameList &grades, QString &currentCode) override;
    int32_t GetSubjectList(CodeNameList &subjects, QString &currentCode) override;

    // The school's users, teachers first, as the school store lists them.
    QList<HostUser> users() const;
    bool signIn(int userId);
    void signOut();
    bool isSignedIn() const { return m_current.id != 0; }
    HostUser currentUser() const { return m_current; }

private:
    friend class HostModule<HostUserModule, UserInterface>;
    HostUserModule();

    HostUser m_current;
};

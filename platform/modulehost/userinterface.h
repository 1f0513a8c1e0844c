#pragma once

// The host's user module ("UserInterface"): who is signed in and in which role. Modules ask it
// afresh each time and never keep the answers.

#include "moduleinterface.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct UserPersonalInfo
{
    int userId = 0;
    QString name;
    QByteArray headPicture; // encoded image bytes, empty when the user has none
    QDateTime infoTime;     // when the information last changed
};

class UserInterface : public ModuleInterface
{
public:
    // Negative when a cloud operation may not proceed (no school server reachable, nobody signed in).
    virtual int32_t CheckCloudAccess() = 0;
    virtual int GetCurrentUserId() = 0;
    virtual bool IsTeacher() = 0;
    virtual bool IsStudent() = 0;
    virtual UserPersonalInfo GetUserPersonalInfo(int userId) = 0;
};

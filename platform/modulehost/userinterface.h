#pragma once

// The host's user module ("UserInterface"): who is signed in and in which role. Modules ask it
// afresh each time and never keep the answers.

#include "moduleinterface.h"

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVector>

struct UserPersonalInfo
{
    int userId = 0;
    QString name;
    QByteArray headPicture; // encoded image bytes, empty when the user has none
    QDateTime infoTime;     // when the information last changed
};

// One class a user teaches or learns in.
struct ClassesItem
{
    qint32 Id = 0;
    QString Name;
    QString SchoolName;
};

// (code, name)
using CodeNameList = QVector<QPair<QString, QString>>;

class UserInterface : public ModuleInterface
{
public:
    // Negative when a cloud operation may not proceed (no school server reachable, nobody signed in).
    virtual int32_t CheckCloudAccess() = 0;
    virtual int GetCurrentUserId() = 0;
    virtual bool IsTeacher() = 0;
    virtual bool IsStudent() = 0;
    virtual UserPersonalInfo GetUserPersonalInfo(int userId) = 0;
    // The classes of a user, in the school's order. 0, or negative when they cannot be read.
    virtual int32_t GetUserClasses(int userId, QVector<ClassesItem> &classes)
    {
        Q_UNUSED(userId)
        classes.clear();
        return -1;
    }
    // The school's grades and subjects, with the signed-in user's current one ("" for none).
    virtual int32_t GetGradeList(CodeNameList &grades, QString &currentCode)
    {
        grades.clear();
        currentCode.clear();
        return -1;
    }
    virtual int32_t GetSubjectList(CodeNameList &subjects, QString &currentCode)
    {
        subjects.clear();
        currentCode.clear();
        return -1;
    }
};

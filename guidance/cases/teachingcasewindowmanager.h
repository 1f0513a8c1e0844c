#pragma once

#include "teachingcaserecords.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>

#include <functional>

class UserTeachingCaseMainView;
class UserTeachingCaseWindow;
class UserTeachingCaseStaticView;
class QuestionStatic;
class QuestionDataView;

// Every case window of one signed-in user: the homes, the four list windows, the statistics, the
// teacher's answer browser and a student's own results. One window is active; windows covered by a newer one or hidden while
// the module was in the background wait on a stack and come back in order.
class TeachingCaseWindowManager : public QObject
{
    Q_OBJECT
public:
    // The manager of a user, made on first use; lives until the user signs out.
    static TeachingCaseWindowManager *Instance(qint32 userId);
    static TeachingCaseWindowManager *existing(qint32 userId);
    // Sign-out: closes every window of the user and forgets the manager.
    static void RemoveInstance(qint32 userId);
    static void RemoveAllInstances();

    explicit TeachingCaseWindowManager(qint32 userId, QObject *parent = nullptr);
    ~TeachingCaseWindowManager() override;

    qint32 userId() const { return m_userId; }
    QWidget *activeWindow() const;
    QVector<QWidget *> windowStack() const;
    bool isShown() const { return m_shown; }

    void OpenTeacherHome();
    void OpenStudentHome();
    void OpenTeacherToPublishWindow();
    void OpenTeacherFinishPublishWindow();
    void OpenStudentToDoWindow();
    void OpenStudentFinishDoWindow();
    void OpenStaticView(const TeachCaseLocalItem &item);
    void OpenQuestionStatic(const TeachCaseLocalItem &item);
    // The teacher's answer browser of a sent case, at one question (0-based, parts not counted).
    void OpenQuestionDataView(const TeachCaseLocalItem &item, int questionIndex);

    UserTeachingCaseMainView *teacherHome() const;
    UserTeachingCaseMainView *studentHome() const;
    UserTeachingCaseWindow *listWindow(qint32 listKind) const;
    UserTeachingCaseStaticView *staticView() const;
    QuestionStatic *questionStatic() const;
    QuestionDataView *questionDataView() const;

    // The module came to the front (true) or went to the background (false).
    void setWindowsVisible(bool visible);
    void closeAllWindows();

public slots:
    void OnGetUserHeadImg(QSet<qint32> userIds);
    // A case window asks for the statistics of a sent case (or a viewed case's own results).
    void OnStatisticsRequested(QUuid caseGuid, qint32 classId, bool questions);

private:
    template<class Window>
    Window *open(QPointer<Window> &slot, const std::function<Window *()> &make,
                 void (TeachingCaseWindowManager::*closeSlot)());
    void activate(QWidget *window);
    void hideActiveWindow();
    void windowClosed(QWidget *window);
    void openHomeForRole();
    void openReceivedCase(qint32 listKind, const TeachCaseLocalItemPtr &item);
    UserTeachingCaseWindow *makeListWindow(qint32 listKind);

    void OnTeacherRecentWindowClose();
    void OnStudentRecentWindowClose();
    void OnTeacherToPublishWindowClose();
    void OnTeacherFinishPublishWindowClose();
    void OnStudentToDoWindowClose();
    void OnStudentFinishDoWindowClose();
    void OnStaticWindowClose();
    void OnQuestionStaticViewClose();
    void OnQuestionDataViewWindowClose();

    qint32 m_userId;
    bool m_shown = false;
    QPointer<UserTeachingCaseMainView> m_teacherHome;
    QPointer<UserTeachingCaseMainView> m_studentHome;
    QPointer<UserTeachingCaseWindow> m_toPublish;      // 15
    QPointer<UserTeachingCaseWindow> m_finishPublish;  // 17
    QPointer<UserTeachingCaseWindow> m_toDo;           // 16
    QPointer<UserTeachingCaseWindow> m_finishDo;       // 18
    QPointer<UserTeachingCaseStaticView> m_staticView;
    QPointer<QuestionDataView> m_questionDataView;
    QPointer<QuestionStatic> m_questionStatic;
    QVector<QPointer<QWidget>> m_stack;
    QPointer<QWidget> m_active;
    // Head pictures already written to the image cache: user id -> time stamp.
    QHash<qint32, qint64> m_heads;
};

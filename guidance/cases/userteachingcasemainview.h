#pragma once

#include <QDialog>

class QQuickWidget;
class RecentResourceFrame;
class UserRecentTeachingCase;

// The module's home: the newest cases to do and done, each panel with a way into its full list.
// A teacher sees "未发布" and "已发布", a student "未查看" and "已查看".
class UserTeachingCaseMainView : public QDialog
{
    Q_OBJECT
public:
    enum Role { Teacher = 0, Student = 1 };
    static constexpr int kRecentRows = 8;

    UserTeachingCaseMainView(int role, int userId, QWidget *parent = nullptr);

    int role() const { return m_role; }
    UserRecentTeachingCase *toDoList() const { return m_toDo; }
    UserRecentTeachingCase *doneList() const { return m_done; }
    RecentResourceFrame *toDoPanel() const { return m_toDoPanel; }
    RecentResourceFrame *donePanel() const { return m_donePanel; }

public slots:
    void OnWindowClose();
    void OnShowMoretoDo();
    void OnShowMoreDone();
    void OnGuidancePublished();
    void OnGuidanceOnCloudCreated();
    void OnGuidanceSubmit();

signals:
    void myWindowClose();
    void showMoreToDo();
    void showMoreDone();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_role;
    int m_userId;
    QQuickWidget *m_titleBar;
    RecentResourceFrame *m_toDoPanel;
    RecentResourceFrame *m_donePanel;
    UserRecentTeachingCase *m_toDo;
    UserRecentTeachingCase *m_done;
};

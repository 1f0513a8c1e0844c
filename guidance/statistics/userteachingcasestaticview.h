#pragma once

#include "statistics/casetally.h"
#include "teachingcaserecords.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QQuickView;

// The teacher's statistics of one sent case: who watched and for how long, how each question was
// answered, which attachments were opened and what the students wrote. The figures come from
// CaseTally; the scene GuidanceDetailInfo.qml draws them in five tabs.
class UserTeachingCaseStaticView : public QWidget
{
    Q_OBJECT
public:
    struct AttachmentFigure
    {
        QString fileName;
        int clicks = 0;
        QDateTime lastClick;
    };
    struct MessageFigure
    {
        qint32 userId = 0;
        QString name;
        QDateTime time;
        QString text;
    };
    // Everything the window shows of one case, gathered from the data layer.
    struct CaseFigures
    {
        ExerciseContentDetailsList questions;
        QVector<CaseTally::StudentRecord> students;
        QVector<AttachmentFigure> attachments;
        QVector<MessageFigure> messages;
        // Where in the lesson each question's checkpoint is, to play the lesson from there.
        QHash<QUuid, qint64> questionPositionsMs;
    };

    explicit UserTeachingCaseStaticView(QWidget *parent = nullptr);

    // Loads what the school holds of the case for the teacher `userId` and shows it.
    void InitData(qint32 userId, const TeachCaseLocalItem &item);
    // Shows figures already gathered (InitData ends here).
    void showFigures(const TeachCaseLocalItem &item, const CaseFigures &figures);

    QObject *rootObject() const;
    const TeachCaseLocalItem &caseItem() const { return m_item; }
    // The rows last handed to the scene (for the answer browser and for checks).
    const QVector<CaseTally::QuestionRow> &questionRows() const { return m_rows; }

public slots:
    void OnWindowClose();
    void OnQuestionOpen(int index);
    void OnPlay();
    void OnPlayFrom(double positionMs);

signals:
    void setwindowstitle(QVariant name);
    void setTeachingCaseSimpleInfo(QVariant className, QVariant studentCount, QVariant finished,
                                   QVariant unfinished, QVariant editTime, QVariant sendTime,
                                   QVariant readMode);
    void setTeachingCaseStaticInfo(QVariant fully, QVariant partly, QVariant notViewed,
                                   QVariant questionCount, QVariant studentCount,
                                   QVariant finished, QVariant attachmentCount,
                                   QVariant attachmentClicks);
    void setTeachingCaseViewStaticList(QVariant rows);
    void setTeachingCaseStudentList(QVariant rows);
    void setTeachingCaseQuestionStaticList(QVariant rows);
    void setTeachingCaseFileStaticList(QVariant rows);
    void setTeachingCaseMsgList(QVariant rows);
    void setUserHead(QVariant userId, QVariant url);

    void MyWindowClose();
    void GetUserHeadImage(QSet<qint32> userIds);
    // The answer details of one question row are asked for (the window manager opens them).
    void questionDetailsRequested(int rowIndex);
    // The lesson is to be played, from the start (-1) or from a moment.
    void playRequested(QUuid caseGuid, qint64 positionMs);

private:
    QJsonArray questionJson(const CaseFigures &figures) const;
    QJsonArray messageJson(const QVector<MessageFigure> &messages) const;

    QQuickView *m_quick = nullptr;
    TeachCaseLocalItem m_item;
    QVector<CaseTally::QuestionRow> m_rows;
    QVector<CaseTally::StudentRecord> m_students;
};

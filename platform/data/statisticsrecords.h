#pragma once

// What the teacher's statistics read of a sent case (a delivery to one class).

#include "teachingcaserecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// One student of the delivery's class and what he submitted (nothing yet: no finish time).
struct TeachingCaseUserDataInfo
{
    qint32 number = 0; // 1-based place in the class, by user id
    QString name;
    qint32 userId = 0;
    qint32 secondsViewed = 0; // the stretch of the lesson covered
    qint32 secondsSpent = 0;  // time spent playing
    QDateTime finishTime;     // valid once submitted
    QVector<QuestionAnswerItem> answers;
    QVector<PlayedStretch> stretches;
};

// The handwriting a student left on one board of a question in the question view (a plain
// question has a null subGuid; a part of a composite question its own guid there).
struct StudentAnswerBoard
{
    QUuid questionGuid;
    QUuid subGuid;
    QByteArray answerLayer; // PNG
};

// A message left to the teacher about a delivery.
struct CaseMessageInfo
{
    qint32 senderId = 0;
    QString senderName;
    QString text;
    QDateTime time;
};

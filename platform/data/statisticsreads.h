#pragma once

// Reads of the school store for the teacher's statistics. Internal to the data layer.

#include "statisticsrecords.h"

#include <QSqlDatabase>

namespace ServerStore {

// A submission's answers and played stretches as the school store keeps them (JSON arrays).
QVector<QuestionAnswerItem> answersFromJson(const QString &json);
QVector<PlayedStretch> stretchesFromJson(const QString &json);

// The students of the delivery's class with their submissions. *allowed is false when the
// delivery is not the teacher's (only its sender reads its results).
bool readDeliveryStudents(QSqlDatabase &db, const QUuid &delivery, qint32 teacherId,
                          QVector<TeachingCaseUserDataInfo> *out, bool *allowed);
// The boards `studentId` wrote on the given questions, read for the delivery's teacher only:
// *allowed is false when the delivery is not the teacher's or the student is not in its class.
bool readStudentBoards(QSqlDatabase &db,
                       const QUuid &delivery,
                       qint32 teacherId,
                       qint32 studentId,
                       const QVector<QUuid> &questions,
                       QVector<StudentAnswerBoard> *out,
                       bool *allowed);
// Messages about the delivery received by `receiverId`, oldest first.
bool readDeliveryMessages(QSqlDatabase &db, const QUuid &delivery, qint32 receiverId,
                          QVector<CaseMessageInfo> *out);

} // namespace ServerStore

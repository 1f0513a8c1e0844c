#pragma once

#include "commonrecords.h"

// The host's look-ups in the school's question bank and textbooks, shared by its textbook and
// question bank modules.
namespace SchoolBank {

// Top-level questions of a grade and subject (an empty code matches all), in bank order.
QuestionItemList questions(const QString &gradeCode, const QString &subjectCode);
QuestionItemList questionsById(const QVector<QUuid> &ids);
BookResourceInfos books();
bool book(const QUuid &guid, BookResourceInfo *out);

QString typeName(int type);
// The question as rich text: stem, options, reference answer and analysis.
QString questionHtml(const QuestionItem &question, int number);

} // namespace SchoolBank

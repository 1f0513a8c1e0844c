#pragma once

// The host's electronic textbook module ("BookInterface"): a reader that shows one page, and the
// page and question choosers other modules ask for by notification.

#include "moduleinterface.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QUuid>
#include <QVector>

// One question a teacher picked from a textbook page.
struct BookMakeInteractiveQuestionParam
{
    QUuid questionId;
    QUuid bookId;
    int page = 0;
};
using BookMakeInteractiveQuestionParamVect = QVector<BookMakeInteractiveQuestionParam>;
using BookMakeInteractiveQuestionParamVectPtr =
    QSharedPointer<BookMakeInteractiveQuestionParamVect>;
Q_DECLARE_METATYPE(BookMakeInteractiveQuestionParamVectPtr)

class BookInterface : public ModuleInterface
{
public:
    // Opens the reader on one page of a textbook; negative when the book or page is unknown.
    virtual int32_t ShowBookPage(const QUuid &bookId, int page) = 0;
};

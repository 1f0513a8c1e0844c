/*
 * Maps stored option answers to bit masks and registers the answer types with Qt once per process.
 */
#include "answerrecords.h"

qint32 answerMaskOfOption(const QString &option)
{
    if (option == QLatin1String("1"))
        return 1;
    if (option == QLatin1String("0"))
        return 2;
    qint32 mask = 0;
    for (const QString &part : option.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString letter = part.trimmed().toUpper();
        if (letter.size() != 1 || letter.at(0) < QLatin1Char('A')
            || letter.at(0) > QLatin1Char('Z'))
            return 0;
        // Each letter sets its own bit, so "A, c" gives 1 | 4 = 5; any part that is not a single
        // letter makes the whole result 0.
        mask |= 1 << (letter.at(0).unicode() - 'A');
    }
    return mask;
}

void registerAnswerMetaTypes()
{
    // The static initialiser runs the lambda only once, however often this is called.
    static const bool registered = [] {
        qRegisterMetaType<UniqueKeyList>("UniqueKeyList");
        qRegisterMetaType<QuestionsAnswersDetailsList>("QuestionsAnswersDetailsList");
        qRegisterMetaType<UploadQuestionNotesParaPtr>("UploadQuestionNotesParaPtr");
        return true;
    }();
    Q_UNUSED(registered)
}

#pragma once

// What the question view stores per board (a plain question or one part of a composite one):
// the option answer, the handwriting layers, favourites and the notes that are uploaded.

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QUuid>
#include <QVector>

// One board of a question set. A plain question has a null subGuid; a composite question's parts
// carry the composite's guid in questionGuid and their own in subGuid. The composite parent
// itself is a board too (isComposite, null subGuid): its own handwriting has a place.
struct UniqueKey
{
    QUuid questionGuid;
    QUuid subGuid;
    qint32 position = 0; // 1-based number of the question in its set
    bool isComposite = false;

    bool sameBoard(const UniqueKey &other) const
    {
        return questionGuid == other.questionGuid && subGuid == other.subGuid;
    }
};
using AnswerUniqueKey = UniqueKey;
using UniqueKeyPtr = QSharedPointer<UniqueKey>;
using UniqueKeyList = QVector<UniqueKeyPtr>;

// The answer states: nothing answered yet, judged right, answered but not judged, judged wrong.
namespace AnswerState {
constexpr int None = 0;
constexpr int Right = 1;
constexpr int Answered = 2;
constexpr int Wrong = 3;
} // namespace AnswerState

struct QuestionsAnswersDetails
{
    UniqueKey key;
    qint32 userId = 0;
    QString option;         // the option answer as stored ("1"/"0", "A,B", or a text)
    qint32 answerMask = 0;  // choices: bit i for letter i; judgement: 1 "true", 2 "false"
    QByteArray answerLayer; // the "Answer" layer of the board
    QByteArray notesLayer;  // the "Note" layer of the board
    qint32 state = AnswerState::None;
    QDateTime answerTime;
    QDateTime notesTime;
};
using QuestionsAnswersDetailsPtr = QSharedPointer<QuestionsAnswersDetails>;
using QuestionsAnswersDetailsList = QVector<QuestionsAnswersDetailsPtr>;

struct UploadQuestionNoteInfo
{
    UniqueKey key;
    QByteArray notes;
};

struct UploadQuestionNotesPara
{
    qint64 tag = 0; // the asker's own tag, handed back with the result
    qint32 userId = 0;
    QVector<UploadQuestionNoteInfo> notes;
};
using UploadQuestionNotesParaPtr = QSharedPointer<UploadQuestionNotesPara>;

// The answer mask of an option answer: "对"/"错" arrive as "1"/"0"; choices as letters joined
// with ",". Anything else (a text answer) has no mask.
qint32 answerMaskOfOption(const QString &option);

void registerAnswerMetaTypes();

Q_DECLARE_METATYPE(UniqueKeyList)
Q_DECLARE_METATYPE(QuestionsAnswersDetailsList)
Q_DECLARE_METATYPE(UploadQuestionNotesParaPtr)

/*
 * Publishes itself to the header scene as RecordingHeaderHost and relays the scene's close, done,
 * continue and answer signals. The change2* signals, askQuestion and closeQuestion go the other
 * way, each becoming a call of a named QML function through callScene. An answer returns as
 * questionAnswered, carrying the key that was given to askQuestion.
 */
#include "recordingheaderview.h"

#include <QQmlContext>

RecordingHeaderView::RecordingHeaderView(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/view/qml/RecordingHeader.qml"), parent)
{
    context->setContextProperty(QStringLiteral("RecordingHeaderHost"), this);
    if (!root)
        return;
    connect(root, SIGNAL(closeRecordingView()), this, SIGNAL(closeRecordingView()));
    connect(root, SIGNAL(doneRecord()), this, SIGNAL(doneRecord()));
    connect(root, SIGNAL(continueRecordPrompt()), this, SIGNAL(continueRecordPrompt()));
    connect(root,
            SIGNAL(questionAnswered(QString, bool)),
            this,
            SIGNAL(questionAnswered(QString, bool)));
    connect(this, &RecordingHeaderView::change2RecordHeader, this, [this] {
        callScene("onChange2RecordHeader");
    });
    connect(this, &RecordingHeaderView::change2PreviewHeader, this, [this] {
        callScene("onChange2PreviewHeader");
    });
}

void RecordingHeaderView::askQuestion(const QString &key,
                                      const QString &message,
                                      const QString &okText,
                                      const QString &cancelText)
{
    // Empty okText and cancelText are passed on as they are.
    callScene("askQuestion", {key, message, okText, cancelText});
}

void RecordingHeaderView::closeQuestion()
{
    callScene("closeQuestion");
}

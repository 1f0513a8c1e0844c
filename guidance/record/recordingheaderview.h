#pragma once

#include "floatviewbase.h"

// Controller of the recording window's header bar: finish, continue and cancel.
class RecordingHeaderView : public FloatViewBase
{
    Q_OBJECT
public:
    explicit RecordingHeaderView(QObject *parent = nullptr);

signals:
    // From the scene.
    void closeRecordingView();
    void doneRecord();
    void continueRecordPrompt();
    // To the scene: folded bar without "继续录制" / unfolded bar with it.
    void change2RecordHeader();
    void change2PreviewHeader();
    // The answer to askQuestion.
    void questionAnswered(QString key, bool accepted);

public:
    // A yes/no question in the bar's own modal box; the answer comes with `key`.
    void askQuestion(const QString &key,
                     const QString &message,
                     const QString &okText = QString(),
                     const QString &cancelText = QString());
    void closeQuestion();
};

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
    connect(this, &RecordingHeaderView::change2RecordHeader, this, [this] {
        callScene("onChange2RecordHeader");
    });
    connect(this, &RecordingHeaderView::change2PreviewHeader, this, [this] {
        callScene("onChange2PreviewHeader");
    });
}

#include "recordingheaderview.h"

#include <QMetaObject>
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
        QMetaObject::invokeMethod(root, "onChange2RecordHeader");
    });
    connect(this, &RecordingHeaderView::change2PreviewHeader, this, [this] {
        QMetaObject::invokeMethod(root, "onChange2PreviewHeader");
    });
}

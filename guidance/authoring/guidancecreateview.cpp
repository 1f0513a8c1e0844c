/*
 * Backs the new-case chooser scene: the constructor loads its QML and publishes this object to it.
 * show() also raises the window. Each create call asks the module's recording view or video-mark
 * view to start, then hides the chooser even when the module or view is absent.
 */
#include "guidancecreateview.h"

#include "authoring/videomarkview.h"
#include "guidanceimplement.h"
#include "record/recordingview.h"

#include <QQmlContext>
#include <QWindow>

GuidanceCreateView::GuidanceCreateView(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/view/qml/GuidanceCreateNew.qml"), parent)
{
    context->setContextProperty(QStringLiteral("GuidanceCreateNewHost"), this);
}

void GuidanceCreateView::show()
{
    FloatViewBase::show();
    if (auto *window = qobject_cast<QWindow *>(root))
        window->raise();
}

void GuidanceCreateView::createGuidanceByRecord()
{
    if (GuidanceImplement *module = GuidanceImplement::instance()) {
        if (RecordingView *view = module->getRecordingView())
            view->startNew();
    }
    hide();
}

void GuidanceCreateView::createGuidanceByVideo()
{
    if (GuidanceImplement *module = GuidanceImplement::instance()) {
        if (VideoMarkView *view = module->getVideoMarkView())
            view->startMark();
    }
    hide();
}

#pragma once

#include "floatviewbase.h"

// The chooser a new case starts with: a whiteboard lesson recorded here, or a lesson made from a
// video the teacher already has. Each choice starts its authoring window first and hides the
// chooser after it, so the teacher never looks at the bare desktop in between. Registered in its
// scene as "GuidanceCreateNewHost".
class GuidanceCreateView : public FloatViewBase
{
    Q_OBJECT
public:
    explicit GuidanceCreateView(QObject *parent = nullptr);

    Q_INVOKABLE void createGuidanceByRecord();
    Q_INVOKABLE void createGuidanceByVideo();

public slots:
    // Shows the chooser, or raises it again when it is up already (it is one window).
    void show() override;
};

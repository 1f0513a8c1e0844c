#pragma once

#include "moduleinterface.h"

#include <QString>

// The module's own interface as other modules see it: the module interface plus two operations.
class GuidanceInterface : public ModuleInterface
{
public:
    virtual int SetGuidanceExport(bool allowed) = 0;
    virtual void PlayMicroRecord(QString caseFolder) = 0;
    virtual ~GuidanceInterface() = default;
};

#include "hostmodules.h"

#include "desktopmodule.h"
#include "hostusermodule.h"
#include "interactivemodule.h"
#include "modulemanager.h"

void registerHostModules()
{
    RegisterModule(QStringLiteral("UserInterface"), &HostUserModule::factory);
    RegisterModule(QStringLiteral("InteractiveModule"), &InteractiveModule::factory);
    RegisterModule(QStringLiteral("DesktopInterface"), &DesktopModule::factory);
}

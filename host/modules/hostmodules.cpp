#include "hostmodules.h"

#include "bookmodule.h"
#include "desktopmodule.h"
#include "hostusermodule.h"
#include "imageprocessmodule.h"
#include "interactivemodule.h"
#include "modulemanager.h"
#include "questionstoremodule.h"

void registerHostModules()
{
    RegisterModule(QStringLiteral("UserInterface"), &HostUserModule::factory);
    RegisterModule(QStringLiteral("InteractiveModule"), &InteractiveModule::factory);
    RegisterModule(QStringLiteral("DesktopInterface"), &DesktopModule::factory);
    RegisterModule(QStringLiteral("BookInterface"), &BookModule::factory);
    RegisterModule(QStringLiteral("QuestionStoreInterface"), &QuestionStoreModule::factory);
    RegisterModule(QStringLiteral("ImageProcessInterface"), &ImageProcessModule::factory);
}

/*
 * Registers and creates the host's own modules from one table of names and factories, so
 * registration and loading cover the same modules. registerHostModules must run before
 * loadHostModules, because loading asks the module host for each module by the name it was
 * registered under.
 */
#include "hostmodules.h"

#include "bookmodule.h"
#include "desktopmodule.h"
#include "hostusermodule.h"
#include "imageprocessmodule.h"
#include "interactivemodule.h"
#include "modulemanager.h"
#include "questionstoremodule.h"

namespace {

struct HostModuleEntry
{
    const char *name;
    ModuleFactory factory;
};

// Each name here must match the id that its module's constructor passes to HostModule.
const HostModuleEntry kHostModules[] = {
    {"UserInterface", &HostUserModule::factory},
    {"InteractiveModule", &InteractiveModule::factory},
    {"DesktopInterface", &DesktopModule::factory},
    {"BookInterface", &BookModule::factory},
    {"QuestionStoreInterface", &QuestionStoreModule::factory},
    {"ImageProcessInterface", &ImageProcessModule::factory},
};

} // namespace

void registerHostModules()
{
    for (const HostModuleEntry &entry : kHostModules)
        RegisterModule(QLatin1String(entry.name), entry.factory);
}

void loadHostModules()
{
    for (const HostModuleEntry &entry : kHostModules) {
        // The module host keeps a reference of its own; ours is not needed.
        ModuleInterface *module = nullptr;
        // A failed query or a null module is skipped without any report.
        if (g_module_manager->QueryModule(QLatin1String(entry.name), &module) == 0 && module)
            module->Release();
    }
}

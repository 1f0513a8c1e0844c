// Loading the library makes the module known to the module host; nothing else happens at load.

#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "modulemanager.h"

namespace {
const bool g_registered =
    RegisterModule(GuidanceConst::kGuidanceModule, &GuidanceImplement::factory);
} // namespace

#include "guidanceimplement.h"

#include "casedataupdaters.h"
#include "caseupdaters.h"

#include "guidanceconstants.h"
#include "modulelog.h"
#include "modulemanager.h"
#include "userinterface.h"

#include <atomic>

namespace {

std::atomic<GuidanceImplement *> &processInstance()
{
    static std::atomic<GuidanceImplement *> pointer{nullptr};
    return pointer;
}

std::atomic<bool> &exportFlag()
{
    static std::atomic<bool> allowed{false};
    return allowed;
}

} // namespace

int32_t GuidanceImplement::factory(ModuleInterface **module)
{
    if (!module)
        return -1;
    if (GuidanceImplement *existing = processInstance().load()) {
        *module = existing;
        return 0;
    }
    auto *created = new GuidanceImplement;
    processInstance().store(created);
    created->AddRef();
    *module = created;
    return 0;
}

GuidanceImplement *GuidanceImplement::instance()
{
    return processInstance().load();
}

GuidanceImplement::~GuidanceImplement()
{
    // Nobody may reach a destroyed module object through instance().
    GuidanceImplement *self = this;
    processInstance().compare_exchange_strong(self, nullptr);
}

QString GuidanceImplement::id()
{
    return QString::fromLatin1(GuidanceConst::kGuidanceModule);
}

int32_t GuidanceImplement::Init()
{
    // Long-lived views are created here, each only once, as they come into the module.
    if (!m_initialized)
        moduleLog(QStringLiteral("GuidanceImplement::Init"), QStringLiteral("module initialised"));
    m_initialized = true;
    return 0;
}

int32_t GuidanceImplement::Fini()
{
    m_initialized = false;
    UserGuidanceUpdater::FreeAllInstance();
    UserSendGuidanceUpdater::FreeAllInstance();
    UserSendGuidanceDataUpdater::FreeAllInstance();
    UserReceiveGuidanceUpdater::FreeAllInstance();
    UserReceiveGuidanceDataUpdater::FreeAllInstance();
    return 0;
}

int32_t GuidanceImplement::RecvFromNetwork(ProtocolPtr message)
{
    // The module speaks no network protocol.
    message.reset();
    return 0;
}

int GuidanceImplement::SetGuidanceExport(bool allowed)
{
    if (!getUserIDInterface())
        return -1;
    exportFlag().store(allowed);
    return 0;
}

bool GuidanceImplement::guidanceExportAllowed()
{
    return exportFlag().load();
}

void GuidanceImplement::PlayMicroRecord(QString caseFolder)
{
    Q_UNUSED(caseFolder)
    // The player joins the module with the playback views; until then there is nothing to show.
}

UserInterface *GuidanceImplement::getUserIDInterface()
{
    ModuleInterface *module = nullptr;
    if (g_module_manager->QueryModule(QString::fromLatin1(GuidanceConst::kUserModule), &module) < 0
        || !module)
        return nullptr;
    module->Release();
    return dynamic_cast<UserInterface *>(module);
}

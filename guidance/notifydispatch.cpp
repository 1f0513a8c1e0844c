// Notification dispatch: the host drives the module by named notifications.

#include "guidanceimplement.h"

#include "guidanceconstants.h"
#include "record/guidancecontext.h"
#include "userinterface.h"

int32_t GuidanceImplement::Notify(const QString &name, QVariant *payload)
{
    Q_UNUSED(name)
    Q_UNUSED(payload)
    UserInterface *user = getUserIDInterface();
    if (!user)
        return -1;
    GuidanceContext::instance().userId = user->GetCurrentUserId();
    return 0;
}

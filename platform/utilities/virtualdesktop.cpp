/*
 * Keeps the desktop lock in one process-wide atomic flag, created on first use and starting
 * unlocked.
 */
#include "virtualdesktop.h"

#include <atomic>

namespace {
std::atomic_bool &locked()
{
    static std::atomic_bool value{false};
    return value;
}
} // namespace

bool VirtualDesktop::IsLocked()
{
    return locked().load();
}

void VirtualDesktop::SetLocked(bool value)
{
    locked().store(value);
}

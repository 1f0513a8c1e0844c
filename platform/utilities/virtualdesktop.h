#pragma once

// The host's desktop lock: while the school's usage control holds the desktop, features that
// start outside programs (a file dialog of the system) are refused. The host sets it at start
// from its own settings; the default is unlocked.

class VirtualDesktop
{
public:
    static bool IsLocked();
    static void SetLocked(bool locked);
};

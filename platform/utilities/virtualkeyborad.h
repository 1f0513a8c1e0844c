#pragma once

#include <QString>

// The system's on-screen keyboard. Linux desktops have no common one: the first of the known
// keyboard programs found on the PATH is started; on a machine without any, Show does nothing
// and says why, so the caller can tell the user.
class virtualkeyborad
{
public:
    // True when a keyboard was started; false with the reason otherwise.
    static bool Show(QString *errorMessage = nullptr);
    // The keyboard program that Show would start, "" when there is none.
    static QString program();
};

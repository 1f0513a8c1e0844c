#pragma once

// The desktop as the host's views see it.
class ApplicationDesktop
{
public:
    // The width a question page is shown at: the page's own width (1024) where the screen has
    // room for it, else the screen's width, so no question is cut off on a small screen.
    static int GetPreviewWidth();
};

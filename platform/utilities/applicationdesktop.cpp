/*
 * Gives the width a question page is previewed at: 1024, narrowed to the primary screen's
 * available width.
 */
#include "applicationdesktop.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr int kPageWidth = 1024;
} // namespace

int ApplicationDesktop::GetPreviewWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().width() <= 0)
        return kPageWidth;
    return qMin(kPageWidth, screen->availableGeometry().width());
}

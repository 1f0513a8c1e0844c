/*
 * Searches the PATH for a list of known on-screen keyboard programs and starts the first one found
 * as a detached process, filling the optional error text when none is found or it will not start.
 */
#include "virtualkeyborad.h"

#include <QProcess>
#include <QStandardPaths>

QString virtualkeyborad::program()
{
    // The list order is the preference: the first name found on the PATH wins, and the rest are
    // not looked up.
    for (const char *name : {"onboard", "florence", "matchbox-keyboard", "xvkbd"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool virtualkeyborad::Show(QString *errorMessage)
{
    const QString path = program();
    if (path.isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("这台电脑没有屏幕键盘。");
        return false;
    }
    if (!QProcess::startDetached(path, {})) {
        if (errorMessage)
            *errorMessage = QStringLiteral("屏幕键盘无法启动。");
        return false;
    }
    return true;
}

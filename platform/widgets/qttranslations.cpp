/*
 * Loads Qt's own zh_CN catalogues from Qt's translations folder into the running application, and
 * skips the work once a call has succeeded.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations()
{
    // Set only when some catalogue loaded, so a call that found nothing, or came before the
    // application existed, is tried again next time.
    static bool installed = false;
    if (installed)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    bool any = false;
    for (const char *catalogue : {"qtbase", "qtdeclarative", "qtquickcontrols",
                                  "qtquickcontrols2", "qtmultimedia"}) {
        // Parented to the application, which then owns each installed translator; one whose
        // catalogue fails to load is deleted at once.
        auto *translator = new QTranslator(app);
        if (translator->load(chinese, QLatin1String(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            any = true;
        } else {
            delete translator;
        }
    }
    if (!any)
        qWarning().noquote() << "Qt's Chinese translations are missing in" << folder;
    installed = any;
    return any;
}

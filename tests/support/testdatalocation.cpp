/*
 * Redirects HOME and XDG_DATA_HOME into a temporary folder for the object's life, with Qt's test
 * mode on, and creates the data folder.
 */
#include "testdatalocation.h"

#include <QDir>
#include <QStandardPaths>

TestDataLocation::TestDataLocation()
    : m_previousHome(qgetenv("HOME"))
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.local/share")));
    QDir().mkpath(dataLocation());
}

TestDataLocation::~TestDataLocation()
{
    // Only HOME is put back as it was.
    qputenv("HOME", m_previousHome);
}

QString TestDataLocation::dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

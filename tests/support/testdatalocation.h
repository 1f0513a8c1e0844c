#pragma once

#include <QString>
#include <QTemporaryDir>

// Points Qt's writable locations (and so the module's data folders) into a fresh temporary folder
// for the life of this object, so a test never touches a user's real data.
class TestDataLocation
{
public:
    TestDataLocation();
    ~TestDataLocation();

    bool isValid() const { return m_home.isValid(); }
    QString home() const { return m_home.path(); }
    // QStandardPaths::DataLocation as the code under test sees it.
    static QString dataLocation();

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

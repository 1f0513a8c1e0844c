#pragma once

#include <QString>

// Where the school server's store lives. Several host processes (a teacher and students) share
// one school by pointing at the same folder.
class SchoolSettings
{
public:
    // Default: <data location>/school
    static QString schoolDir();
    static void setSchoolDir(const QString &dir);
    // The school's file store: <school>/files
    static QString filesDir();
};

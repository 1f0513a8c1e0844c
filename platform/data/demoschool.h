#pragma once

// The demo school: two teachers and six students in two classes, grades and subjects, two
// textbooks with chapter trees and page images, and a question bank with every question type,
// so a new installation can run the whole road at once.

#include <QString>

class DemoSchool
{
public:
    // Fills the school store with the demo school when it has no users yet. `created` tells
    // whether it did. False with the reason when the store cannot be opened or written.
    static bool ensure(QString *errorMessage, bool *created = nullptr);
    // Adds whatever of the demo school is missing, whatever else the store holds.
    static bool populate(QString *errorMessage);

    // The demo's fixed ids.
    static constexpr int kTeacherWang = 1001;
    static constexpr int kTeacherLi = 1002;
    static constexpr int kFirstStudent = 2001; // 2001-2003 in class 701, 2004-2006 in class 702
    static constexpr int kClassOne = 701;
    static constexpr int kClassTwo = 702;
};

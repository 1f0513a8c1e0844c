#pragma once

// Bringing a case package (".guidance", as the export writes it) into the user's local case
// store. The file is checked before anything is written: it must be an archive whose entries all
// stay inside the case folder, with a readable description and the lesson's media. Only then is
// it given a fresh case id, put into the case store as one folder (renamed into place whole) and
// recorded as a local case.

#include "teachingcaserecords.h"

#include <QString>

namespace CaseImport {

// The local record of the imported case, or null with the reason in `errorMessage` (in the
// words a teacher reads).
TeachCaseLocalItemPtr
importPackage(qint32 userId, const QString &packageFile, QString *errorMessage);

} // namespace CaseImport

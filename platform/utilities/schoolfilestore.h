#pragma once

#include "filecopy.h"

#include <QString>
#include <QUuid>

// The school server's file store, SchoolSettings::filesDir(). Each stored file lives alone in a
// folder named by its guid (without braces, lower case) under its original name:
//
//     <school>/files/<guid>/<original name>
//
// A file is copied into <school>/files/.incoming/<guid>.XXXXXX/ first, flushed, and the folder is
// then renamed into place, so a crash never leaves a half file under a guid, and a reader sees
// either the whole file or nothing. The writer holds that folder locked while it works (see
// staletemporaries.h), so what a killed writer left there is known to be stale. The size is the stored file's own size. Several host processes may
// share one store: guids are never reused, so writers never meet.
class SchoolFileStore
{
public:
    // The guid's folder in the store (whether or not it exists).
    static QString entryDir(const QUuid &guid);
    // Full path of the stored file, "" when the store holds no such file.
    static QString filePath(const QUuid &guid);
    static bool contains(const QUuid &guid) { return !filePath(guid).isEmpty(); }

    // Copies `source` into the store under a fresh guid, keeping its file name. `progress` is
    // called on the calling thread with bytes done and total; `cancel` stops the copy between
    // chunks. Returns false (and why) when the source is missing, the disk is full, or the copy
    // was cancelled; nothing is left in the store then.
    static bool addFile(const QString &source,
                        QUuid *guid,
                        const std::atomic_bool *cancel,
                        const FileCopy::Progress &progress,
                        QString *errorMessage);

    // Removes what writers that were killed or crashed left in .incoming/; addFile() does it
    // first, and a host calls it when it starts. Answers how many were removed.
    static int removeStaleIncoming();

    // Parses a guid in either text form ("{...}" or bare); null when the text is no guid.
    static QUuid parseGuid(const QString &text);
    // The folder-name form of a guid: no braces, lower case.
    static QString guidKey(const QUuid &guid);
};

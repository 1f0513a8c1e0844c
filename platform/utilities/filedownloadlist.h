#pragma once

#include "filedownloadmanager.h"

// The process-wide download lists, one per type: the case lists (15) and the question files (2)
// share them across windows. A list is a FileDownloadManager that also keeps, per task, which
// files it asked for, so that PublicObjects::GetTeachingCaseFilePath can find a case's package
// from the case guid.
class FileDownLoadList : public FileDownloadManager
{
    Q_OBJECT
private:
    friend class FileDownLoadListManager;
    FileDownLoadList(short type, int maxParallel);
};

class FileDownLoadListManager
{
public:
    // The list of this type, created on first use with at most `maxParallel` fetches at a time
    // (later calls keep the first value). GUI thread only.
    static FileDownLoadList *getInstance(short type, short maxParallel);
    // Stops and deletes the list of this type, if any.
    static void FreeInstance(short type);
};

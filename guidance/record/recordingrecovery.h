#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// What a killed recording leaves behind, and the way back to a lesson. A recording writes its
// voice to a working file ("N.mp4.adts") and its board to a journal ("N.mp4.board") as it goes;
// a clean stop turns them into "N.mp4" and removes the voice working file. A case working
// folder under "guidancetmp" that still holds a voice working file beside its journal is an
// unfinished take: the recorder's recovery makes a finished one of it.
class RecordingRecovery
{
public:
    struct UnfinishedTake
    {
        QString folder;    // the case working folder, ending with a separator
        QString mediaPath; // the take's media file as it will be when finished ("N.mp4")
        QDateTime modified;
        bool finished = false; // kept by closing the window mid-recording: nothing to repair
    };

    // The folder that holds the case working folders.
    static QString workingRoot();

    // The unfinished takes in the case working folders under `root`, newest first, one per
    // folder (its latest run), and the finished takes kept for later there (keepForLater). The
    // folder `except` (the case being made now) is left out.
    static QVector<UnfinishedTake> findUnfinished(const QString &root,
                                                  const QString &except = QString());

    // Removes the case working folders that hold no file at all (cases cancelled before
    // anything was recorded), except `except`. Returns how many were removed.
    static int removeEmptyFolders(const QString &root, const QString &except = QString());
    // Removes `folder` when it is one of the case working folders under `root` and holds no
    // file (a case left before anything was made in it). True when it was removed.
    static bool removeEmptyFolder(const QString &root, const QString &folder);

    // Marks the finished take in the case working folder `folder` (its media and board file) as
    // one the teacher left without saving, so that it is offered again like a cut-off one.
    static bool keepForLater(const QString &folder);

    // Makes a finished take (media file and board file) of an unfinished one; a take kept for
    // later is taken back as it is.
    static bool recover(const UnfinishedTake &take, QString *errorMessage);
    // Removes the take's whole case working folder.
    static bool discard(const UnfinishedTake &take);
};

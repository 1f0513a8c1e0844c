#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Zip archives: written by ZipWriter, read through libzip. Every operation runs on the calling thread (callers that must stay
// responsive call it from a worker thread), reports `progress` by bytes, and can be stopped
// through `stop`, a flag another thread may set; a stopped or failed call returns false and
// leaves no partial archive behind. Archives over 4 GB are written in Zip64 form.
//
// Already compressed files (video, audio, pictures, archives) are stored as they are; other
// files are deflated.
class FileZip : public QObject
{
    Q_OBJECT
public:
    explicit FileZip(QObject *parent = nullptr);

    // Packs `files`, each under its own file name, into `archive` (replacing it). `mediaPath`,
    // when not empty, is the lesson's media among `files`: it is stored and named after the
    // archive with the suffix ".mp4" ("x/guidance_record.guidance" gets "guidance_record.mp4"),
    // whatever the imported video was called, so the package unpacks into a playable case.
    // Missing files and two files of the same name fail the call.
    bool ZipFiles2(const QStringList &files,
                   const QString &archive,
                   const QString &mediaPath,
                   bool *stop);
    // Packs everything below `dir` (symbolic links left out) under paths relative to `dir`.
    bool ZipDir(const QString &dir, const QString &archive, bool *stop = nullptr);
    // Unpacks `archive` into `targetDir` (created when missing). Refuses the whole archive,
    // writing nothing, when any entry would land outside `targetDir` (absolute paths, ".."
    // components, symbolic links, a link already in the target on the entry's way), when two
    // entries share a name, when the declared sizes would not leave a tenth of them (at least
    // 8 MB) free on the target's disk, or when an entry or the whole archive would grow more than a hundredfold past 16 MB.
    // An entry whose data runs past its declared size fails the call there. On a later failure
    // the files written so far stay; callers that need all or nothing unpack into a fresh
    // folder and rename it.
    bool Unzip(const QString &archive, const QString &targetDir, bool *stop = nullptr);

    // Why the last call failed.
    QString errorString() const { return m_error; }

    // Removes the temporary archives that packs killed or crashed earlier left in `folder`
    // (a pack still running in any process keeps its own). Answers how many went.
    static int RemoveStaleArchives(const QString &folder);

signals:
    // `entry`: index of the file being written or read; bytes of the whole operation.
    void progress(int entry, qint64 totalBytes, qint64 doneBytes);

private:
    struct Entry
    {
        QString path;
        QString name;
        bool store = false;
        bool isDir = false;
    };
    bool writeArchive(const QVector<Entry> &entries, const QString &archive, bool *stop);
    bool fail(const QString &message);

    QString m_error;
};

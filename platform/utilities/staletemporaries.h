#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Temporaries that a writer renames into place when it is done: pack archives beside their
// target, the school file store's .incoming/, the downloads' .partial/. Several processes may
// write into one such folder at once (every host shares the school's store), so "old" is no
// sign that a temporary is abandoned. Instead its writer holds an flock on it from the moment
// it exists until it is renamed or removed; the kernel drops that lock when the process ends,
// however it ends. A temporary nobody holds locked was left by a crash or a kill.
namespace StaleTemporaries {

// An open descriptor on a temporary, holding its lock until release() or destruction.
class Held
{
public:
    Held() = default;
    ~Held() { release(); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The temporary's path in the file system's encoding.
    const QByteArray &path() const { return m_path; }
    QString filePath() const;
    // Closes the descriptor; the temporary stays where it is, unlocked.
    void release();

private:
    friend bool makeDir(const QString &, Held *, QString *);
    friend bool makeFile(const QString &, const QString &, Held *, QString *);
    int m_fd = -1;
    QByteArray m_path;
};

// Creates a new folder `prefix` + six random characters (the folder above must exist) and
// locks it.
bool makeDir(const QString &prefix, Held *held, QString *errorMessage);
// Creates a new file `prefix` + six random characters + `suffix`, open for reading and writing,
// and locks it.
bool makeFile(const QString &prefix, const QString &suffix, Held *held, QString *errorMessage);

// Removes the entries of `dir` that match one of the wildcard `nameFilters` and that no writer
// holds locked (folders with everything in them). Answers how many were removed.
int remove(const QString &dir, const QStringList &nameFilters);

} // namespace StaleTemporaries

#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Copies one file's bytes the way the upload and download services need it: in large chunks
// (in-kernel where the file system allows), reporting bytes done, stopping between chunks when
// asked, and flushed to disk before the caller renames the result into place.
namespace FileCopy {

using Progress = std::function<void(qint64 doneBytes, qint64 totalBytes)>;

// Copies `source` into a new file `destination` (which must not exist). On failure or
// cancellation the destination is removed and `errorMessage` says why.
bool copyFile(const QString &source,
              const QString &destination,
              const std::atomic_bool *cancel,
              const Progress &progress,
              QString *errorMessage);

// A name that is safe to use as one path component: no separators, not "." or "..", not empty.
bool isPlainFileName(const QString &name);

} // namespace FileCopy

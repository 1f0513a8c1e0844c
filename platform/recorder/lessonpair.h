#pragma once

#include <QString>

// A finished lesson is a pair: the media file and its board time line beside it (media path +
// ".board"). Both are read together, so a pair is only ever replaced whole: a process killed at
// any moment leaves either the previous pair or the complete new one, never one file of each and
// never a half-written file.
//
// How: both files are copied to temporary names beside their targets and flushed to disk; then a
// small marker (target + ".pair", written atomically) records that the new pair is complete; then
// both are renamed over their targets and the marker is removed. settle() finishes what a killed
// run left: with the marker it completes the renames, without it it drops the partial copies.
namespace LessonPair {

// Replaces the pair at targetMedia with copies of the pair at sourceMedia; the source files stay.
// On failure the previous pair is left as it was, errorMessage says why and failedFile is the
// media or the board path that could not be written. A source without a board time line is put
// in place as media alone (a previous time line is removed: it belongs to other media) and is
// reported as a failure of the board file.
bool replace(const QString &sourceMedia,
             const QString &targetMedia,
             QString *errorMessage = nullptr,
             QString *failedFile = nullptr);

// Completes or undoes a replacement that a killed process left half done. Call it before reading
// a pair that such a process may have been writing.
void settle(const QString &targetMedia);

// The names used on the way, for tests and for tidying a folder.
QString markerPath(const QString &targetMedia);
QString partialPath(const QString &targetPath);

} // namespace LessonPair

#pragma once

#include <cstdint>
#include <string>

#include "platform/dir_watch.h"

class PathName;
struct DosFindData;

// The times a directory had when it was read, and the mark of its change watch. A
// listing made from it stays good while the directory keeps them and the watch reports
// nothing (a file rewritten in place leaves the directory's times alone); without a
// watch it counts as changed, so it is read again when entered. A stamp taken so soon
// after a change that a further change could carry the same times is not settled, and
// counts as changed.
struct DirectoryStamp {
  bool taken = false;
  bool settled = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t mtime_sec = 0, mtime_nsec = 0;
  std::int64_t ctime_sec = 0, ctime_nsec = 0;
  DirWatchMark watch;
  // The read gave only part of the directory: a place in an archive whose archiver
  // stopped at damage (a cut-off or corrupt archive).
  bool damaged = false;
};

// Takes the stamp of a DOS path (a directory, or an archive file): 0, or the error of
// the look-up, which also fills in `data`. Take it before the directory is read, so that
// a change during the read shows as a later time. Its times must lie a clock tick before
// now to be settled: file systems stamp changes from a coarse clock, and a change in the
// same tick would keep them. With `watch`, the change watch is marked first, so a change
// during the read shows too.
int TakeDirectoryStampI(const std::string& dos_text, DosFindData& data, DirectoryStamp& stamp,
                        bool watch);

// The DOS text of what a path is read from on disk: the directory itself, or for a
// place inside archives the outermost archive file. What a stamp and its watch follow.
std::string DiskText(PathName* path);

// True while the directory of a path still has the stamp it was read with and its
// watch reported no change; for a place inside archives, the outermost archive file. A
// stamp not taken always holds.
bool DirectoryUnchangedI(PathName* path, const DirectoryStamp& stamp);

/*
 * Records a directory's or archive file's device, inode and times when it is read. Later it judges
 * the directory unchanged only if the stamp settled, the watch saw nothing, and a fresh look-up
 * matches every field.
 */
#include "paths/directory_stamp.h"

#include <chrono>

#include "paths/archive_extension.h"
#include "paths/path_name.h"
#include "platform/dos_find.h"

namespace {
bool Before(std::int64_t sec, std::int64_t nsec, std::int64_t limit_sec, std::int64_t limit_nsec) {
  return sec < limit_sec || (sec == limit_sec && nsec < limit_nsec);
}
}  // namespace

int TakeDirectoryStampI(const std::string& dos_text, DosFindData& data, DirectoryStamp& stamp,
                        bool watch) {
  DirWatchMark mark;
  if (watch) mark = DirWatchMarkNow(dos_text);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int error = DosLookUp(dos_text, data);
  if (error != 0) return error;
  stamp.taken = true;
  stamp.watch = mark;
  stamp.device = data.device;
  stamp.inode = data.inode;
  stamp.mtime_sec = data.mtime.tv_sec;
  stamp.mtime_nsec = data.mtime.tv_nsec;
  stamp.ctime_sec = data.ctime.tv_sec;
  stamp.ctime_nsec = data.ctime.tv_nsec;
  // Both nanosecond parts zero point to a clock of whole seconds, which gets a 2-second margin
  // instead of 20 ms.
  bool coarse = stamp.mtime_nsec == 0 && stamp.ctime_nsec == 0;
  std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  // Example: now at 100.5 s with coarse times sets the limit at 98.5 s; an mtime of 99 s is not
  // before it, so the stamp is not settled.
  std::int64_t limit_ns = now_ns - (coarse ? 2000000000LL : 20000000LL);
  std::int64_t limit_sec = limit_ns / 1000000000LL;
  std::int64_t limit_nsec = limit_ns % 1000000000LL;
  stamp.settled = Before(stamp.mtime_sec, stamp.mtime_nsec, limit_sec, limit_nsec) &&
                  Before(stamp.ctime_sec, stamp.ctime_nsec, limit_sec, limit_nsec);
  return 0;
}

// An archive's change changes all within it.
std::string DiskText(PathName* path) {
  PathName* outermost = nullptr;
  // The walk goes up to the root and keeps the last archive tag it meets, so an archive nested in
  // another follows the outer file.
  for (PathName* p = path; p != nullptr; p = p->parent()) {
    if (IsArchiveExtension(p->tag_text())) outermost = p;
  }
  return (outermost != nullptr ? outermost : path)->DosText();
}

bool DirectoryUnchangedI(PathName* path, const DirectoryStamp& stamp) {
  if (!stamp.taken) return true;
  if (!stamp.settled || !DirWatchUnchanged(stamp.watch)) return false;
  DosFindData data;
  DirectoryStamp now;
  // A failed look-up counts as a change.
  if (TakeDirectoryStampI(DiskText(path), data, now, false) != 0) return false;
  return now.device == stamp.device && now.inode == stamp.inode &&
         now.mtime_sec == stamp.mtime_sec && now.mtime_nsec == stamp.mtime_nsec &&
         now.ctime_sec == stamp.ctime_sec && now.ctime_nsec == stamp.ctime_nsec;
}

#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reading files in small blocks at given offsets. Reads are served from a few read-ahead
// windows, so paging through a large file, forward or backward, costs one system call per
// window instead of one per block. A window belongs to one handle; DosClose forgets it.

// Reads at most `size` bytes at `offset` without moving the handle's position; `done` is
// less than `size` only at the end of the file. 0 or an errno.
int DosReadAt(int handle, int64_t offset, void* buffer, size_t size, size_t& done);

// Forgets what was read ahead for a handle.
void DosForgetReadAhead(int handle);

// What tells that a file changed: its identity, size and times.
struct DosFileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  timespec mtime{};
  timespec ctime{};
  // The times lie a clock tick before the moment the stamp was taken. File systems stamp
  // changes from a coarse clock, so a change within the same tick could keep them.
  bool settled = false;

  bool SameAs(const DosFileStamp& other) const;
};

// The stamp of the file a DOS path names (a link's target). 0 or an errno.
int DosGetFileStamp(std::string_view path, DosFileStamp& stamp);

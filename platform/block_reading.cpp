/*
 * Serves positional reads from four 64 KiB windows shared by all handles, each filled by pread
 * from a window-aligned offset and replaced least recently used first. DosReadAt walks a request
 * window by window, rereads a short window once in case the file grew, and stops at the end of the
 * file. DosGetFileStamp stats a DOS path and marks whether its times are old enough to trust.
 */
#include "platform/block_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/host_path_at.h"

namespace {

constexpr int64_t kWindowSize = 64 * 1024;
constexpr int kWindowCount = 4;

// A handle of -1 marks the window empty; a length below kWindowSize means its read reached the end
// of the file.
struct Window {
  int handle = -1;
  int64_t start = 0;
  size_t length = 0;
  uint64_t last_use = 0;
  std::unique_ptr<char[]> data;
};

Window windows[kWindowCount];
uint64_t use_clock = 0;

// The window of the handle that holds the offset, read when there was none (then `fresh`);
// null with the errno when the read fails.
Window* WindowFor(int handle, int64_t offset, bool& fresh, int& error) {
  // Aligns the offset down to a window boundary: offset 70000 gives start 65536.
  int64_t start = offset - offset % kWindowSize;
  Window* oldest = &windows[0];
  for (Window& w : windows) {
    if (w.handle == handle && w.start == start) {
      w.last_use = ++use_clock;
      fresh = false;
      return &w;
    }
    // The first window with the smallest last_use is chosen for replacement, and a never-used
    // window has last_use 0.
    if (w.last_use < oldest->last_use) oldest = &w;
  }
  Window& w = *oldest;
  if (!w.data) w.data = std::make_unique<char[]>(kWindowSize);
  // Cleared before reading, so a failed read leaves no window claiming stale data for this handle.
  w.handle = -1;
  size_t filled = 0;
  while (filled < static_cast<size_t>(kWindowSize)) {
    ssize_t n = ::pread(handle, w.data.get() + filled, kWindowSize - filled,
                        static_cast<off_t>(start + static_cast<int64_t>(filled)));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return nullptr;
    }
    // A zero read is the end of the file and leaves the window short.
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  w.handle = handle;
  w.start = start;
  w.length = filled;
  w.last_use = ++use_clock;
  fresh = true;
  return &w;
}

bool Before(const timespec& t, int64_t sec, int64_t nsec) {
  return t.tv_sec < sec || (t.tv_sec == sec && t.tv_nsec < nsec);
}

}  // namespace

int DosReadAt(int handle, int64_t offset, void* buffer, size_t size, size_t& done) {
  done = 0;
  if (int error = InjectedFault(PlatformCall::kRead)) return error;
  if (offset < 0) return EINVAL;
  char* out = static_cast<char*>(buffer);
  while (done < size) {
    int64_t at = offset + static_cast<int64_t>(done);
    int error = 0;
    bool fresh = false;
    Window* w = WindowFor(handle, at, fresh, error);
    if (w == nullptr) return error;
    size_t inside = static_cast<size_t>(at - w->start);
    if (inside >= w->length && !fresh) {
      // The window was read short, at the end of the file then; it may have grown since.
      w->handle = -1;
      w = WindowFor(handle, at, fresh, error);
      if (w == nullptr) return error;
    }
    // Even after a fresh read the offset lies past the end of the file, so the read ends with what
    // it has.
    if (inside >= w->length) break;
    size_t take = std::min(size - done, w->length - inside);
    std::memcpy(out + done, w->data.get() + inside, take);
    done += take;
    // A short window ends at the end of the file, so a copy that reached its end stops instead of
    // asking for the next window.
    if (w->length < static_cast<size_t>(kWindowSize) && inside + take == w->length) break;
  }
  return 0;
}

void DosForgetReadAhead(int handle) {
  for (Window& w : windows) {
    if (w.handle == handle) w.handle = -1;
  }
}

bool DosFileStamp::SameAs(const DosFileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec &&
         ctime.tv_sec == other.ctime.tv_sec && ctime.tv_nsec == other.ctime.tv_nsec;
}

int DosGetFileStamp(std::string_view path, DosFileStamp& stamp) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string host;
  if (int error = DosPathToHost(path, host)) return error;
  struct stat st;
  if (int error = HostStat(host, st, true)) return error;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.mtime = st.st_mtim;
  stamp.ctime = st.st_ctim;
  // A clock tick is at most 10 ms on Linux; allow twice that. Times in whole seconds
  // come from a file system that keeps no finer ones.
  bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  // For times with nanoseconds the limit is 20 ms before now, and for whole-second times it is 2
  // s. The stamp is settled only when both times fall before the limit.
  int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() -
                  (coarse ? 2000000000LL : 20000000LL);
  int64_t sec = limit / 1000000000, nsec = limit % 1000000000;
  stamp.settled = Before(st.st_mtim, sec, nsec) && Before(st.st_ctim, sec, nsec);
  return 0;
}

/*
 * Looks up the type, mode, owner, size, identity and times of directory entries, through statx
 * until a call fails with ENOSYS or EPERM and through fstatat from then on. StatEntryAt gives a
 * link that resolves its target's data and a broken one its own. EntryStats cuts the entries into
 * slices of kSlice; a slice's state moves from 0 to 1 by compare-exchange, so it is looked up
 * once, by a worker or by the reader in Get. Get moves reading_ forward, frees the slices behind
 * it and wakes workers held kAhead slices ahead.
 */
#include "platform/entry_stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>

namespace {
// The fields a listing shows or identifies an entry by.
constexpr unsigned kFields = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO |
                             STATX_SIZE | STATX_MTIME | STATX_CTIME;

// Below this many slices the reader looks entries up itself: threads would cost more.
constexpr std::size_t kThreadedSlices = 4;

// Shared by every lookup of the process; a stale false costs only one more failing statx, so
// relaxed order is enough.
std::atomic<bool> statx_missing{false};

void FromStat(const struct stat& st, EntryStat& out) {
  out.mode = st.st_mode;
  out.uid = st.st_uid;
  out.gid = st.st_gid;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.mtime = st.st_mtim;
  out.ctime = st.st_ctim;
}

// 0 with the data, or errno.
int LookUp(int dir_fd, const char* name, bool follow, EntryStat& out) {
  const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
  if (!statx_missing.load(std::memory_order_relaxed)) {
    struct statx stx;
    if (::statx(dir_fd, name, flags, kFields, &stx) == 0) {
      out.mode = stx.stx_mode;
      out.uid = stx.stx_uid;
      out.gid = stx.stx_gid;
      out.size = stx.stx_size;
      // statx splits the device into major and minor; makedev joins them so the value has the form
      // fstatat gives in st_dev.
      out.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
      out.inode = stx.stx_ino;
      out.mtime = {static_cast<time_t>(stx.stx_mtime.tv_sec), stx.stx_mtime.tv_nsec};
      out.ctime = {static_cast<time_t>(stx.stx_ctime.tv_sec), stx.stx_ctime.tv_nsec};
      return 0;
    }
    // A kernel without statx, or a sandbox that refuses it.
    if (errno != ENOSYS && errno != EPERM) return errno;
    statx_missing.store(true, std::memory_order_relaxed);
  }
  struct stat st;
  if (::fstatat(dir_fd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
  FromStat(st, out);
  return 0;
}
}  // namespace

EntryStat StatEntryAt(int dir_fd, const char* name) {
  EntryStat entry;
  entry.error = LookUp(dir_fd, name, false, entry);
  if (entry.error != 0 || !S_ISLNK(entry.mode)) return entry;
  // A link that resolves shows its target; one that does not shows itself.
  EntryStat target;
  // A dangling link fails here, so the entry keeps the link's own data, error 0 and is_symlink
  // set.
  if (LookUp(dir_fd, name, true, target) != 0) {
    entry.is_symlink = true;
    return entry;
  }
  target.is_symlink = true;
  return target;
}

// slices_ rounds up: 1025 entries make 3 slices, the last holding 1. Up to 1536 entries make fewer
// than kThreadedSlices slices and start no threads, so Get looks each slice up itself.
EntryStats::EntryStats(int dir_fd, std::size_t count, std::function<const char*(std::size_t)> name)
    : dir_fd_(dir_fd),
      count_(count),
      name_(std::move(name)),
      slices_((count + kSlice - 1) / kSlice),
      data_(slices_),
      state_(new std::atomic<int>[slices_]) {
  for (std::size_t s = 0; s < slices_; ++s) state_[s].store(0);
  if (slices_ < kThreadedSlices) return;
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::size_t threads = std::min<std::size_t>({cores, 16, slices_});
  for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
}

EntryStats::~EntryStats() {
  stopping_.store(true);
  // Raising reading_ to slices_ frees any worker waiting on the ahead limit, so it sees stopping_
  // and returns before the join.
  reading_.store(slices_);
  reading_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void EntryStats::LookUpSlice(std::size_t slice) {
  const std::size_t first = slice * kSlice;
  const std::size_t n = std::min(kSlice, count_ - first);
  std::unique_ptr<EntryStat[]> data(new EntryStat[n]);
  // When stopping, the rest stay default, but the slice is still marked ready so no waiter hangs.
  for (std::size_t i = 0; i < n && !stopping_.load(std::memory_order_relaxed); ++i) {
    data[i] = StatEntryAt(dir_fd_, name_(first + i));
  }
  data_[slice] = std::move(data);
  state_[slice].store(2, std::memory_order_release);
  state_[slice].notify_all();
}

void EntryStats::Work() {
  for (;;) {
    const std::size_t slice = next_slice_.fetch_add(1);
    if (slice >= slices_ || stopping_.load()) return;
    // Not too far ahead of the reader.
    for (std::size_t at = reading_.load(); slice >= at + kAhead; at = reading_.load()) {
      reading_.wait(at);
    }
    if (stopping_.load()) return;
    int waiting = 0;
    // A slice the reader already claimed is skipped.
    if (state_[slice].compare_exchange_strong(waiting, 1)) LookUpSlice(slice);
  }
}

const EntryStat& EntryStats::Get(std::size_t i) {
  const std::size_t slice = i / kSlice;
  if (slice != reading_.load(std::memory_order_relaxed)) {
    // The slices passed are done with.
    for (std::size_t s = reading_.load(); s < slice; ++s) data_[s].reset();
    reading_.store(slice);
    reading_.notify_all();
  }
  int state = 0;
  // The reader looks the slice up itself when no worker has claimed it, else waits until it is
  // ready; the acquire load pairs with the release store in LookUpSlice.
  if (state_[slice].compare_exchange_strong(state, 1)) {
    LookUpSlice(slice);
  } else {
    while ((state = state_[slice].load(std::memory_order_acquire)) != 2) state_[slice].wait(state);
  }
  return data_[slice][i - slice * kSlice];
}

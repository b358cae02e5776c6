#pragma once

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// What a directory listing needs of one entry: for a symbolic link that resolves, its
// target's data with `is_symlink` set.
struct EntryStat {
  int error = 0;  // 0, or the errno of looking the entry itself up
  bool is_symlink = false;
  std::uint32_t mode = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  timespec mtime{};
  timespec ctime{};
};

// Looks up one entry of an open directory with statx, asking only for the fields above
// (fstatat where the kernel has no statx).
EntryStat StatEntryAt(int dir_fd, const char* name);

// Looks up the entries of one open directory in order. A large directory is cut in
// slices that threads on every core look up ahead of the reader, a bounded distance
// ahead so that memory stays small; a small one is looked up as it is read. The directory
// handle and the names must stay as they are while this lives.
class EntryStats {
 public:
  // `name(i)` gives the host name of entry i of `count`; it is called from other threads.
  EntryStats(int dir_fd, std::size_t count, std::function<const char*(std::size_t)> name);
  // Stops the threads (work ahead is dropped).
  ~EntryStats();
  EntryStats(const EntryStats&) = delete;
  EntryStats& operator=(const EntryStats&) = delete;

  // The data of entry i, waiting for it when needed. Entries are taken in increasing
  // order; the slices before i's may be freed.
  const EntryStat& Get(std::size_t i);

 private:
  static constexpr std::size_t kSlice = 512;
  // How many slices the threads may run ahead of the reader.
  static constexpr std::size_t kAhead = 256;

  void LookUpSlice(std::size_t slice);
  void Work();

  int dir_fd_;
  std::size_t count_;
  std::function<const char*(std::size_t)> name_;
  std::size_t slices_;
  std::vector<std::unique_ptr<EntryStat[]>> data_;
  // Per slice: 0 waiting, 1 being looked up, 2 ready.
  std::unique_ptr<std::atomic<int>[]> state_;
  std::atomic<std::size_t> next_slice_{0};  // the next slice a thread takes
  std::atomic<std::size_t> reading_{0};     // the slice the reader is in
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

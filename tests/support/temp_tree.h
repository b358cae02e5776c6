#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>

// A temporary directory tree for tests, removed with everything in it when the object
// goes. Paths given to its members are relative to the root; parent directories are made
// as needed. Failures end the test with a fatal assertion.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The host path of the root (mode 0755, so that other users can be tested too).
  const std::string& root() const { return root_; }
  // The host path of an entry.
  std::string Path(std::string_view relative) const;

  void Dir(std::string_view relative, mode_t mode = 0755);
  void File(std::string_view relative, std::string_view content = "", mode_t mode = 0644);
  // A file of `size` bytes with nothing written but its last byte.
  void SparseFile(std::string_view relative, uint64_t size);
  void Symlink(std::string_view relative, std::string_view target);
  void Fifo(std::string_view relative);
  void Chmod(std::string_view relative, mode_t mode);
  // Sets the modification time of an entry (not of a link's target).
  void SetMtime(std::string_view relative, time_t seconds, long nanoseconds = 0);

  bool Exists(std::string_view relative) const;  // without following a final link
  std::string Read(std::string_view relative) const;

 private:
  void MakeParents(std::string_view relative);
  std::string root_;
};

// A local time as seconds since the epoch.
time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// DOS attribute bits as the DOS view gives them.
inline constexpr uint8_t kDosReadOnly = 0x01;   // the user may not write the entry
inline constexpr uint8_t kDosHidden = 0x02;     // the name starts with '.'
inline constexpr uint8_t kDosSystem = 0x04;     // neither regular file nor directory
inline constexpr uint8_t kDosDirectory = 0x10;  // a directory, or a link to one
inline constexpr uint8_t kDosArchive = 0x20;    // a regular file

// What find first / find next and the look-up give for one entry. For a symbolic link
// that resolves, everything but `is_symlink` describes its target.
class EntryStats;

struct DosFindData {
  std::string name;       // the DOS name
  std::string host_name;  // the name on the host
  uint8_t attributes = 0;
  uint16_t date = 0;  // packed DOS date and time of the modification time
  uint16_t time = 0;
  uint64_t size = 0;  // 0 for anything but a regular file
  timespec mtime{};   // the full modification time
  timespec ctime{};   // the status change time
  bool is_symlink = false;
  std::string link_target;  // a link's target text, from find next (else empty)
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;  // host file type and permission bits
};

// Find first / find next over a DOS directory and a mask. The mask is a separate argument
// because a backslash in it quotes (a name made into a mask) rather than separates. Names
// are selected with MMatchMaskI; entries with the attributes hidden, system or directory
// only when `attributes` holds that bit; "." and ".." never.
class DosFind {
 public:
  DosFind();
  ~DosFind();
  DosFind(DosFind&& other) noexcept;
  DosFind& operator=(DosFind&& other) noexcept;
  DosFind(const DosFind&) = delete;
  DosFind& operator=(const DosFind&) = delete;

  // Starts a search: 0, or the errno why the directory cannot be read (ENOENT, ENOTDIR,
  // EACCES, ENODEV for a drive that does not exist, ...). A directory without a matching
  // entry starts fine and gives nothing.
  int Start(std::string_view directory, std::string_view mask, uint8_t attributes);

  // The next selected entry; false when there are no more, or when reading failed
  // (error() tells which).
  bool Next(DosFindData& data);
  int error() const { return error_; }
  // At most how many entries Next may still give.
  size_t remaining() const { return candidates_.size() - next_; }

  void Close();

 private:
  int fd_ = -1;
  int error_ = 0;
  // Looks the candidates up, ahead of Next in a large directory.
  std::unique_ptr<EntryStats> stats_;
  uint8_t attributes_ = 0;
  size_t next_ = 0;
  // The names selected, each the DOS name and the host name with their ending zeros, one
  // after the other; candidates_ holds where each DOS name starts.
  std::vector<char> names_;
  std::vector<uint32_t> candidates_;
};

// Looks one path up: 0 with its data, ENOENT when it does not exist, or another errno.
// A drive root gives an empty name and the directory attribute.
int DosLookUp(std::string_view path, DosFindData& data);

// The DOS view of a host entry: `entry` from lstat, `target` from stat when the entry is
// a link that resolves (else null). The read-only attribute uses the user identity taken
// by the last RefreshDosUser (searches and look-ups take it themselves).
void MakeDosFindData(std::string dos_name, std::string host_name, const struct stat& entry,
                     const struct stat* target, DosFindData& data);

// Takes up the process's user and groups again, for the read-only attribute.
void RefreshDosUser();

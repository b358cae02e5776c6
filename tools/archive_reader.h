#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads archives through Debian's unar package: `lsar -j` lists them and tests
// members, `unar -o -` writes one member to a file descriptor.

// A wall-clock time in the local zone.
struct LocalDateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct ArchiveMember {
  long long index = 0;      // lsar's index of the entry, which selects it for unar
  std::string path;         // as stored, '/' separating directories
  std::string listed_name;  // not empty: the name listed (SettleMemberNames), aliases included
  std::uint64_t size = 0;
  std::uint64_t packed_size = 0;
  std::optional<LocalDateTime> modified;
  std::optional<std::uint32_t> mode;  // the permission bits, where the format keeps them
  std::optional<std::uint32_t> crc;
  int crc_bits = 0;                       // 16 or 32 with a crc
  std::string method;                     // the compression method's name
  std::string host_system;                // the system that made the entry, where recorded
  std::optional<std::uint64_t> data_end;  // file offset just past the member's data
  bool directory = false;
  bool single_file = false;  // the whole of a single compressed file
  // A hard link whose data lies with an earlier member: that member's index; else -1.
  long long data_index = -1;
  bool link = false;
  std::string link_target;  // a symbolic link's target text, where the reader gives it
  bool read_only = false;
  bool hidden = false;
  bool system = false;
};

struct ArchiveContents {
  std::vector<ArchiveMember> members;
  std::string error;            // not empty: the archive could not be read whole
  std::string format;           // the format's name as the reader gives it
  bool not_own_format = false;  // the file is no archive of the format asked for
};

// The members described by lsar's JSON output (`lsar -j`); pure, for tests.
ArchiveContents ParseLsarJson(std::string_view json);

// Lists the archive at a host path.
ArchiveContents ReadArchive(const std::string& archive);

// Checks the members' data against their checksums: the reason for each member
// that fails, by its index.
std::map<long long, std::string> TestMembers(const std::string& archive,
                                             const std::vector<const ArchiveMember*>& members);

// Extracts the members with unar in one run into `directory` (new and empty):
// each lands at directory/<its path> unless unar spelled its name otherwise.
// False with *error set when unar could not be run or failed.
bool UnpackMembers(const std::string& archive, const std::vector<const ArchiveMember*>& members,
                   const std::string& directory, std::string* error);

// Copies a member UnpackMembers wrote to fd: false when it is not there as a
// regular file of the member's size, or its path could lead elsewhere.
bool CopyUnpackedMember(const std::string& directory, const ArchiveMember& member, int fd);

// Writes a member's data to fd; false with *error set when it fails or the
// amount written differs from the member's size.
bool WriteMemberData(const std::string& archive, const ArchiveMember& member, int fd,
                     std::string* error);

// Writes a member of an .ARC archive to fd through the format's own archiver, `arc x`,
// for the members lsar cannot unpack (a Squeezed one): false when arc is not installed,
// fails, or leaves no regular file of the member's size.
bool UnpackWithArc(const std::string& archive, const ArchiveMember& member, int fd);

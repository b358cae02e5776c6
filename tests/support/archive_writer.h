#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writers for small stored (uncompressed) .lzh and .zoo archives, for tests:
// nothing packaged here creates those formats.

struct StoredMember {
  std::string path;  // '/' separates directories
  std::string data;
  int year = 1993, month = 12, day = 31;  // local wall-clock time, 1980..2107
  int hour = 12, minute = 0, second = 0;
  bool directory = false;
};

// CRC-16 with polynomial 0xA001 (reflected), initial value 0: the checksum of
// both formats.
std::uint16_t Crc16(const std::string& bytes);

// An LHA archive with level-0 headers, method -lh0- (-lhd- for directories);
// directories inside names are separated by '\'. Paths up to 233 bytes.
std::string LzhArchiveBytes(const std::vector<StoredMember>& members);

// A ZOO 2.x archive, packing method 0, with long names and directory names in
// the variable part of each entry. Directories are not stored (ZOO has none).
std::string ZooArchiveBytes(const std::vector<StoredMember>& members);

// Writes bytes to a new file at path; throws std::runtime_error on failure.
void WriteBytesToFile(const std::string& path, const std::string& bytes);

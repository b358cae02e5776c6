/*
 * Builds stored (uncompressed) LHA and ZOO archives as in-memory byte strings. Every multi-byte
 * field is appended little-endian through the Put helpers, and fields whose values depend on later
 * positions are patched in place with the Set helpers. LzhArchiveBytes writes each member as a
 * level-0 header followed by its data, and ends with a single zero byte. ZooArchiveBytes writes a
 * 34-byte archive header, then each non-directory member as an entry followed by its data, with
 * each entry linking to the next by absolute offset; an empty entry closes the chain.
 */
#include "support/archive_writer.h"

#include <fstream>
#include <stdexcept>

namespace {

// Keeps only the low byte, and callers rely on this mask: the LZH checksum passes a full unsigned
// sum.
void PutU8(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
}

// Little-endian: PutU16(out, 0x1234) appends 0x34 and then 0x12.
void PutU16(std::string& out, unsigned value) {
  PutU8(out, value);
  PutU8(out, value >> 8);
}

void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// Overwrites bytes already present, so `at + 1` must lie inside `out`.
void SetU16(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void SetU32(std::string& out, std::size_t at, std::uint32_t value) {
  SetU16(out, at, value & 0xFFFF);
  SetU16(out, at + 2, value >> 16);
}

// Year offset from 1980 goes in bits 9 and up, month in bits 5 to 8, day in bits 0 to 4;
// 1993-12-31 gives 13<<9 | 12<<5 | 31 = 7071.
unsigned DosDate(const StoredMember& m) {
  return (m.year - 1980) << 9 | m.month << 5 | m.day;
}

// Seconds are stored halved, so 59 seconds becomes 29 and odd seconds lose one.
unsigned DosTime(const StoredMember& m) {
  return m.hour << 11 | m.minute << 5 | m.second / 2;
}

// "a/b/c.txt" gives "c.txt"; a path with no '/' comes back whole.
std::string LastComponent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a/b/c.txt" gives "a/b"; a top-level name gives an empty string, which is written as an empty
// directory name.
std::string ParentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Shifts right and xors in the polynomial whenever a 1 bit drops out; the empty string gives 0.
std::uint16_t Crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

std::string LzhArchiveBytes(const std::vector<StoredMember>& members) {
  std::string out;
  for (const auto& m : members) {
    std::string name = m.path;
    while (!name.empty() && name.back() == '/') name.pop_back();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    if (m.directory) name += '\\';
    // The header from the method on is 22 fixed bytes plus the name, and its length is stored in
    // one byte, so 233 keeps it at most 255.
    if (name.size() > 233) throw std::runtime_error("LZH level-0 name too long: " + name);
    // A directory carries no data whatever m.data holds, so both sizes are 0 and its CRC is that
    // of an empty string.
    const std::string& data = m.directory ? std::string() : m.data;

    std::string header;  // from the method on; preceded by size and checksum
    header += m.directory ? "-lhd-" : "-lh0-";
    PutU32(header, data.size());  // compressed
    PutU32(header, data.size());  // original
    PutU16(header, DosTime(m));
    PutU16(header, DosDate(m));
    PutU8(header, m.directory ? 0x10 : 0x20);
    PutU8(header, 0);  // header level
    PutU8(header, name.size());
    header += name;
    PutU16(header, Crc16(data));

    // The byte sum of the header modulo 256 (PutU8 masks it); it covers neither the size byte nor
    // itself.
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    PutU8(out, header.size());
    PutU8(out, sum);
    out += header;
    out += data;
  }
  // A header size of zero marks the end of the archive.
  PutU8(out, 0);  // end of archive
  return out;
}

namespace {

constexpr std::uint32_t kZooTag = 0xFDC4A7DC;
constexpr std::size_t kZooHeaderSize = 34;  // the short header: lsar rejects stored 42-byte ones
constexpr std::size_t kZooEntryFixedSize = 56;

// A directory entry; `next` and `offset` are patched once positions are known.
std::string ZooEntry(const StoredMember* m) {
  std::string e;
  // The fixed part is 56 bytes, with the next link at offset 6, the data offset at 10 and the
  // entry checksum at 54; the patching below and in ZooArchiveBytes depends on these offsets.
  PutU32(e, kZooTag);
  PutU8(e, 2);   // entry type: with a variable part
  PutU8(e, 0);   // packing method: stored
  PutU32(e, 0);  // next entry
  PutU32(e, 0);  // data offset
  PutU16(e, m ? DosDate(*m) : 0);
  PutU16(e, m ? DosTime(*m) : 0);
  PutU16(e, m ? Crc16(m->data) : 0);
  PutU32(e, m ? m->data.size() : 0);  // original size
  PutU32(e, m ? m->data.size() : 0);  // stored size
  PutU8(e, 1);                        // version needed: 1.0
  PutU8(e, 0);
  PutU8(e, 0);   // deleted
  PutU8(e, 0);   // file structure
  PutU32(e, 0);  // comment position
  PutU16(e, 0);  // comment size
  // The last component is cut to 12 bytes and padded with NULs to fill a 13-byte field.
  std::string short_name = m ? LastComponent(m->path).substr(0, 12) : std::string();
  short_name.resize(13, '\0');
  e += short_name;

  std::string var;
  // The closing entry, passed as null, gets no variable part, so its variable size is 0.
  if (m) {
    std::string long_name = LastComponent(m->path);
    std::string dir_name = ParentOf(m->path);
    if (long_name.size() > 254 || dir_name.size() > 254)
      throw std::runtime_error("ZOO name too long: " + m->path);
    // Each length counts the trailing NUL, which is why names are limited to 254 bytes.
    PutU8(var, long_name.size() + 1);
    PutU8(var, dir_name.size() + 1);
    var += long_name;
    var.push_back('\0');
    var += dir_name;
    var.push_back('\0');
    PutU16(var, 0);  // system id: Unix
  }
  PutU16(e, var.size());
  PutU8(e, 127);  // time zone unknown
  PutU16(e, 0);   // entry checksum, filled in below
  e += var;
  // Computed while the field at 54 is still zero; any later change must zero it again before
  // recomputing.
  SetU16(e, 54, Crc16(e));
  return e;
}

}  // namespace

std::string ZooArchiveBytes(const std::vector<StoredMember>& members) {
  // The 18 characters are padded to 20. Tag, header size, negated size and two version bytes then
  // bring the header to 34 bytes, so the first entry starts at kZooHeaderSize.
  std::string out = "ZOO 2.10 Archive.\x1a";
  out.resize(20, '\0');
  PutU32(out, kZooTag);
  PutU32(out, kZooHeaderSize);
  PutU32(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(kZooHeaderSize)));
  PutU8(out, 2);  // version needed: 2.0
  PutU8(out, 0);
  for (const auto& m : members) {
    if (m.directory) continue;
    // Each entry is followed directly by its data. For example, "a.txt" holding 3 bytes at offset
    // 34 has an 11-byte variable part, so the entry is 67 bytes, the data is at 101 and the next
    // entry is at 104.
    std::size_t at = out.size();
    std::string entry = ZooEntry(&m);
    std::size_t data_at = at + entry.size();
    SetU32(entry, 6, data_at + m.data.size());
    SetU32(entry, 10, data_at);
    // Zeroed first so that the checksum covers the patched links with an empty checksum field, as
    // in ZooEntry.
    SetU16(entry, 54, 0);
    SetU16(entry, 54, Crc16(entry));
    out += entry;
    out += m.data;
  }
  // The chain ends with an empty entry whose next link is 0.
  std::string last = ZooEntry(nullptr);
  // Its next link stays 0, and its data offset points just past itself.
  SetU32(last, 10, out.size() + last.size());
  SetU16(last, 54, 0);
  SetU16(last, 54, Crc16(last));
  out += last;
  return out;
}

void WriteBytesToFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checking after close() means a failure to open, write or flush leaves the stream failed and
  // throws.
  if (!file) throw std::runtime_error("cannot write " + path);
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How host names appear in the DOS view, and back.

// The DOS name of a host entry: its letters in upper case by Unicode's simple case mapping
// when the name is valid UTF-8 (only ASCII letters otherwise, the other bytes kept), and a
// backslash shown as '_'. Long names stay whole; names are never normalized, so two
// spellings of one accented letter stay two names.
std::string DosNameFromHost(std::string_view host_name);

// The host name for a new entry the user named in the DOS view: the text exactly as typed.
std::string HostNameFromDos(std::string_view dos_name);

// A text's letters in upper case by the DOS name rule (DosNameFromHost).
std::string UpperName(std::string_view text);

// The DOS names of one directory. Host names that share a DOS name are told apart: the
// first in name order keeps it, the others get aliases in the VFAT style (README~1,
// NOTES~2.TXT), numbered from 1 and skipping names already taken. The names sit one after
// the other in one buffer, reached by 32-bit offsets through a hash index of the DOS
// names: a directory of a million names takes some 40 bytes per name, less where a host
// name is its own DOS name (it is not written twice).
class DosNameMap {
 public:
  void Build(std::vector<std::string> host_names);
  // The same from host names that each end in a zero byte, one after the other.
  void BuildPacked(std::string_view packed, size_t count);

  // The host name behind a DOS name, or nothing.
  std::optional<std::string_view> FindHost(std::string_view dos_name) const;
  // The DOS name of a host name, or nothing; walks the whole map.
  std::optional<std::string_view> FindDos(std::string_view host_name) const;

  // Keeps the map in step with a change the program made itself.
  void Add(std::string host_name);
  void Remove(std::string_view host_name);

  size_t size() const { return size_; }
  // How many entries go by an alias: while there are any, one change can rename others.
  size_t aliases() const { return aliases_; }
  // Calls f(dos_name, host_name) for every entry, in no particular order.
  template <typename F>
  void ForEach(F f) const {
    for (std::uint32_t at : at_) {
      if (at == kGone) continue;
      const char* dos = text_.data() + at;
      std::string_view dos_name(dos);
      f(dos_name, HostAfter(dos_name));
    }
  }

 private:
  static constexpr std::uint32_t kGone = UINT32_MAX;   // an entry removed
  static constexpr std::uint32_t kFree = 0;            // an index slot never used
  static constexpr std::uint32_t kFreed = UINT32_MAX;  // an index slot of an entry removed

  void Clear();
  // The index slot that holds the DOS name, or null.
  const std::uint32_t* SlotOf(std::string_view dos_name) const;
  void Insert(std::string_view dos_name, std::string_view host_name);
  void Erase(std::string_view dos_name);
  // Makes room for more entries in the index.
  void Reindex(size_t entries);
  std::string_view DosAt(std::uint32_t entry) const { return text_.data() + at_[entry]; }
  std::string_view HostAt(std::uint32_t entry) const { return HostAfter(DosAt(entry)); }
  // The host name written after a DOS name in text_: none (empty) when it is the same.
  static std::string_view HostAfter(std::string_view dos_name) {
    const char* host = dos_name.data() + dos_name.size() + 1;
    return *host != '\0' ? std::string_view(host) : dos_name;
  }
  std::vector<std::string> HostNames() const;

  std::vector<char> text_;  // per entry the DOS name and the host name (or none), each ending in 0
  std::vector<std::uint32_t> at_;     // where each entry starts in text_, or kGone
  std::vector<std::uint32_t> slots_;  // entry + 1 by the hash of its DOS name; a power of two
  size_t size_ = 0;
  size_t used_slots_ = 0;  // entries and freed slots
  size_t aliases_ = 0;
};

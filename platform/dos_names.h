#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How host names appear in the DOS view, and back.

// The DOS name of a host entry: ASCII letters in upper case, a backslash shown as '_', and
// the whole name in code page 437 when every character exists there (otherwise the bytes
// stay as they are). Long names stay whole.
std::string DosNameFromHost(std::string_view host_name);

// The host name for a new entry the user named in the DOS view: the text as typed, in UTF-8.
// A text that is already UTF-8 with characters code page 437 lacks (a name shown with its
// bytes kept) is taken as it is.
std::string HostNameFromDos(std::string_view dos_name);

// Converts a path text from the host (command line, environment) to code page 437 one
// component at a time, so that `~/Café` finds `Café`; separators and components the code
// page cannot hold stay as they are. Letters keep their case.
std::string DosTextFromUtf8(std::string_view text);

// ASCII letters to upper case, other bytes unchanged.
std::string UpperAscii(std::string_view text);

// The DOS names of one directory. Host names that share a DOS name are told apart: the
// first in name order keeps it, the others get aliases in the VFAT style (README~1,
// NOTES~2.TXT), numbered from 1 and skipping names already taken.
class DosNameMap {
 public:
  void Build(std::vector<std::string> host_names);

  // The host name behind a DOS name, or null.
  const std::string* FindHost(std::string_view dos_name) const;
  // The DOS name of a host name, or null; walks the whole map.
  const std::string* FindDos(std::string_view host_name) const;

  // Keeps the map in step with a change the program made itself.
  void Add(std::string host_name);
  void Remove(std::string_view host_name);

  size_t size() const { return host_by_dos_.size(); }
  // How many entries go by an alias: while there are any, one change can rename others.
  size_t aliases() const { return aliases_; }
  const std::unordered_map<std::string, std::string>& entries() const { return host_by_dos_; }

 private:
  std::unordered_map<std::string, std::string> host_by_dos_;
  size_t aliases_ = 0;
};

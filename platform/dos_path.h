#pragma once

#include <string>
#include <string_view>
#include <vector>

// DOS path texts and the host paths they lead to. A text is "X:\\A\\B", "X:A" (from the
// drive's current directory), "\\A" (current drive), "A" (current directory), or a host
// path starting with '/', which is on the drive that maps "/". '/' separates components as
// well as '\\'; "." and ".." are taken as whole components only, and ".." never climbs
// above a drive's root. Components are matched in upper case against the DOS names.

struct DosPathParts {
  char drive = 0;
  std::vector<std::string> components;  // upper case, normalised
  std::string leaf_as_typed;            // the last component as it was typed
  std::string leaf_host_name;           // set when the text was a host path
};

// Splits and normalises a path text; ENODEV when its drive does not exist.
int ParseDosPath(std::string_view text, DosPathParts& parts);

struct ResolvedPath {
  char drive = 0;
  std::string dos_text;     // "C:\\A\\B", upper case, normalised
  std::string host;         // the full host path
  std::string host_parent;  // the host directory that holds the entry; empty for a root
  std::string host_name;    // the entry's host name; for a new entry the name as typed
  std::string dos_name;     // the entry's DOS name
  std::string typed_name;   // the host name the last component gives a new entry
  bool exists = false;      // the last component names an entry (a root always does)

  bool is_root() const { return host_parent.empty(); }
};

// Resolves a path text component by component through each directory's DOS names. The
// last component need not exist (then `exists` is false and `host_name` is the typed name
// in UTF-8); any other must. 0 or errno.
int ResolveDosPath(std::string_view text, ResolvedPath& resolved);

// The host path of a path text (its last component need not exist).
int DosPathToHost(std::string_view text, std::string& host_path);

// The DOS path text of an absolute host path ("/home/Café" -> "C:\\HOME\\CAF\x82"), found
// through the directories' DOS names where the entries exist.
int HostPathToDosText(std::string_view host_path, std::string& dos_text);

// The text a path given on the host (command line) stands for in the DOS view: a host
// absolute path through HostPathToDosText, anything else converted to code page 437.
std::string DosTextFromHostArgument(std::string_view text);

// "dir" + "/" + name, without doubling the root's slash.
std::string JoinHostPath(std::string_view dir, std::string_view name);

// The names of a host path with "." and ".." applied lexically.
std::vector<std::string> HostPathComponents(std::string_view path);

/*
 * Translates DOS path texts into host paths and back. ParseDosPath turns a text into a drive and
 * upper-case components, parsing once more through HostPathToDosText when the text is a host path.
 * ResolveDosPath then walks those components from the drive's root, or from the host temp
 * directory when the path lies in the DOS temp directory, and looks each one up in the directory's
 * DosNameMap from GetDosNames. HostPathToDosText goes the other way: it picks the drive whose root
 * holds the path and asks each directory's map for the DOS name of each host name.
 */
#include "platform/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_dir_cache.h"
#include "platform/dos_drives.h"
#include "platform/dos_names.h"
#include "platform/host_path_at.h"

namespace {
// Only ASCII lower-case letters are raised; any other byte passes through.
char UpperDrive(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits at either separator and applies "." and ".." as whole components.
void AddComponents(std::string_view text, std::vector<std::string>& upper,
                   std::vector<std::string>& typed) {
  // The loop runs while start <= text.size(), so the last component is taken even without a
  // trailing separator. Both vectors are pushed and popped together, which keeps typed.back() the
  // typed spelling of upper.back(). For example, "A\\..\\b" leaves upper ["B"] and typed ["b"]. A
  // ".." on an empty list is ignored, which keeps paths at the root.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!upper.empty()) {
        upper.pop_back();
        typed.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      upper.push_back(UpperName(part));
      typed.emplace_back(part);
    }
    start = end + 1;
  }
}

// "/a" and a text without '/' both give "/".
std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when `root` is "/" or `path` equals it or lies below it.
bool IsUnder(const std::string& path, const std::string& root) {
  // The check of the character after the prefix keeps "/home/ab" from counting as under "/home/a".
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

// Finds the host entry for a DOS name in a directory that can be searched but not read.
bool GuessHostName(const std::string& dir, const std::string& typed, std::string& host_name) {
  // The name is tried first exactly as typed, then with its ASCII capitals lowered, and the first
  // one HostStat finds is taken. For example, typed "Readme.TXT" tries "Readme.TXT" and then
  // "readme.txt".
  std::string candidates[2] = {HostNameFromDos(typed), HostNameFromDos(typed)};
  for (char& c : candidates[1]) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string& candidate : candidates) {
    struct stat st;
    if (HostStat(JoinHostPath(dir, candidate), st, false) == 0) {
      host_name = candidate;
      return true;
    }
  }
  return false;
}
}  // namespace

// This is purely lexical and follows no link: "/a/../b/./c" gives ["b", "c"], and a ".." at the
// top is dropped.
std::vector<std::string> HostPathComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// An empty dir also gets the '/', so both ("", "x") and ("/", "x") give "/x".
std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

int ParseDosPath(std::string_view text, DosPathParts& parts) {
  // parts is reset first, so nothing from an earlier call survives an error return.
  parts = DosPathParts{};
  // A host path is converted to DOS text and parsed again. A converted text that still starts with
  // '/' is refused, because it would come straight back here. The last host component is kept as
  // leaf_host_name, so a new entry keeps its exact host spelling.
  if (!text.empty() && text[0] == '/') {
    std::string dos;
    if (int error = HostPathToDosText(text, dos)) return error;
    if (dos.empty() || dos[0] == '/') return EINVAL;  // would come back here for ever
    if (int error = ParseDosPath(dos, parts)) return error;
    std::vector<std::string> host = HostPathComponents(text);
    if (!host.empty() && !parts.components.empty()) parts.leaf_host_name = host.back();
    return 0;
  }
  std::vector<std::string> typed;
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    parts.drive = UpperDrive(text[0]);
    rest = text.substr(2);
  } else {
    parts.drive = DosCurrentDrive();
  }
  if (!DosDriveExists(parts.drive)) return ENODEV;
  // A text without a leading separator after the drive, including a bare "C:", starts from that
  // drive's current directory. Those components go in ahead of the typed ones.
  if (rest.empty() || !IsSeparator(rest[0])) {
    std::string current;
    if (int error = DosGetCurrentDirectory(parts.drive, current)) return error;
    AddComponents(current, parts.components, typed);
  }
  AddComponents(rest, parts.components, typed);
  // leaf_as_typed is taken from the final list, so "A\\.." yields the current directory's last
  // component as it was stored there.
  if (!typed.empty()) parts.leaf_as_typed = typed.back();
  return 0;
}

int ResolveDosPath(std::string_view text, ResolvedPath& resolved) {
  resolved = ResolvedPath{};
  DosPathParts parts;
  if (int error = ParseDosPath(text, parts)) return error;
  const std::vector<std::string>& components = parts.components;
  resolved.drive = parts.drive;
  // Drive C with components [A, B] gives "C:\\A\\B"; with no components the text is "C:\\".
  resolved.dos_text = std::string(1, parts.drive) + ":\\";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) resolved.dos_text += '\\';
    resolved.dos_text += components[i];
  }

  std::string host = DosDriveRoot(parts.drive);
  size_t first = 0;
  std::string temp_dos = DosTempDirectory();
  // A path inside the DOS temp directory (same drive, with the temp components as a prefix) is
  // walked from the host temp directory instead of the drive root, and the prefix components are
  // skipped.
  if (!temp_dos.empty()) {
    DosPathParts temp;
    if (ParseDosPath(temp_dos, temp) == 0 && temp.drive == parts.drive &&
        temp.components.size() <= components.size() &&
        std::equal(temp.components.begin(), temp.components.end(), components.begin())) {
      host = DosTempHostDirectory();
      first = temp.components.size();
      // The temp directory itself, when it is not a drive root, is answered straight from its host
      // path without asking a DosNameMap.
      if (first == components.size() && first > 0) {
        struct stat st;
        resolved.host = host;
        resolved.host_parent = DirName(host);
        resolved.host_name = BaseName(host);
        resolved.dos_name = components.back();
        resolved.typed_name = resolved.host_name;
        resolved.exists = HostStat(host, st, false) == 0;
        return 0;
      }
    }
  }
  // A drive root always counts as existing and leaves host_parent empty, which is what is_root()
  // tests.
  if (components.empty()) {
    resolved.host = host;
    resolved.exists = true;
    return 0;
  }

  for (size_t i = first; i < components.size(); ++i) {
    bool last = i + 1 == components.size();
    const DosNameMap* names = nullptr;
    std::string host_name;
    bool found = false;
    // Each directory's names come from GetDosNames. When a directory cannot be listed (EACCES),
    // the host name is guessed by stat; any other error ends the walk.
    int error = GetDosNames(host, names);
    if (error == 0) {
      if (std::optional<std::string_view> name = names->FindHost(components[i])) {
        host_name = *name;
        found = true;
      }
    } else if (error == EACCES) {
      // The last component is guessed in its typed case, earlier ones from their upper-case form.
      std::string typed = last ? parts.leaf_as_typed : components[i];
      found = GuessHostName(host, typed, host_name);
    } else {
      return error;
    }
    // A missing intermediate directory fails the call. The error is EACCES when its parent could
    // not be listed and the guess missed, and ENOENT otherwise.
    if (!found && !last) return error != 0 ? error : ENOENT;
    if (last) {
      // For a missing last component, the new entry's host name is the host-path spelling when the
      // text was a host path, or else the typed text as HostNameFromDos gives it. Its DOS name is
      // then derived from that host name.
      resolved.typed_name = !parts.leaf_host_name.empty() ? parts.leaf_host_name
                                                          : HostNameFromDos(parts.leaf_as_typed);
      resolved.host_parent = host;
      resolved.exists = found;
      if (found) {
        resolved.host_name = host_name;
        resolved.dos_name = components[i];
      } else {
        resolved.host_name = resolved.typed_name;
        resolved.dos_name = DosNameFromHost(resolved.host_name);
      }
      resolved.host = JoinHostPath(host, resolved.host_name);
      return 0;
    }
    host = JoinHostPath(host, host_name);
  }
  return 0;
}

int DosPathToHost(std::string_view text, std::string& host_path) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(text, resolved)) return error;
  host_path = std::move(resolved.host);
  return 0;
}

int HostPathToDosText(std::string_view host_path, std::string& dos_text) {
  // The components are rejoined into a normalised path, so IsUnder compares against text free of
  // ".." and ".".
  if (host_path.empty() || host_path[0] != '/') return EINVAL;
  std::vector<std::string> components = HostPathComponents(host_path);
  std::string normal = "/";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) normal += '/';
    normal += components[i];
  }

  std::string prefix;  // the DOS text of `base`, without a trailing backslash
  std::string base;
  std::string temp_host = DosTempHostDirectory();
  // The temp directory mapping is checked before any drive root.
  if (!temp_host.empty() && IsUnder(normal, temp_host)) {
    prefix = DosTempDirectory();
    base = temp_host;
  } else {
    char drive = 0;
    size_t best = 0;
    // Suppose C maps "/" and D maps "/srv": "/srv/x" goes to C, because the "/" drive's weight is
    // npos. Without a "/" drive, the deepest root that holds the path wins.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::string root = DosDriveRoot(letter);
      if (root.empty() || !IsUnder(normal, root)) continue;
      // The drive that maps "/" wins; else the deepest root that holds the path.
      size_t weight = root == "/" ? std::string::npos : root.size();
      if (drive == 0 || weight > best) {
        drive = letter;
        best = weight;
      }
    }
    if (drive == 0) return ENODEV;
    base = DosDriveRoot(drive);
    prefix = std::string(1, drive) + ":";
  }

  // The base's own components are skipped, so only names below it are looked up.
  size_t skip = HostPathComponents(base).size();
  std::string dir = base;
  bool found = true;
  std::string text = prefix;
  for (size_t i = skip; i < components.size(); ++i) {
    const std::string& name = components[i];
    std::optional<std::string_view> dos;
    const DosNameMap* names = nullptr;
    // A failed GetDosNames counts as not found. Once a component has no DOS name, the ones below
    // it are not looked up either and take DosNameFromHost instead.
    if (found && GetDosNames(dir, names) == 0) dos = names->FindDos(name);
    found = dos.has_value();
    text += '\\';
    if (found) {
      text += *dos;
    } else {
      text += DosNameFromHost(name);
    }
    dir = JoinHostPath(dir, name);
  }
  // A text of two characters is a bare drive prefix such as "C:", so the root gets its backslash.
  if (text.size() == 2) text += '\\';
  dos_text = std::move(text);
  return 0;
}

// Only a text starting with '/' is converted, and one that fails conversion is returned unchanged.
std::string DosTextFromHostArgument(std::string_view text) {
  if (!text.empty() && text[0] == '/') {
    std::string dos;
    if (HostPathToDosText(text, dos) == 0) return dos;
  }
  return std::string(text);
}

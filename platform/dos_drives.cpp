/*
 * Keeps a DOS view of the host with 26 drive letters, each absent or rooted at an absolute host
 * directory with its own current directory. The view also holds the current drive and an optional
 * temp directory pair. It is built lazily on first use: from the exported environment value when
 * that parses, else with C: at the host root, the host working directory and any QIM_DRIVES
 * mappings. ExportDosView and ImportDosView carry the whole view to another process as one text,
 * with '%', ';' and '|' escaped inside paths.
 */
#include "platform/dos_drives.h"

#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos_path.h"
#include "platform/host_path_at.h"

namespace {
struct Drive {
  std::string root;       // host directory; empty: the drive does not exist
  std::string directory;  // current directory below the root, DOS text
};

struct DosView {
  Drive drives[26];
  char current = 'C';
  std::string temp_dos;
  std::string temp_host;
};

DosView view;
// Guards the lazy setup; the public readers call EnsureInitialized before touching view.
bool initialized = false;

void EnsureInitialized() {
  if (!initialized) InitDosDrives();
}

// Folds 'a'-'z' onto 'A'-'Z' and returns 0-25, so 'd' gives 3; any other character gives -1.
int DriveIndex(char drive) {
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  if (drive < 'A' || drive > 'Z') return -1;
  return drive - 'A';
}

// "/srv/data/" -> "/srv/data"; "" when the text is not an absolute path.
std::string NormalRoot(std::string_view root) {
  if (root.empty() || root[0] != '/') return {};
  std::string normal(root);
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// C:'s current directory becomes the host working directory when that lies on C:.
void TakeHostWorkingDirectory() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return;
  std::string dos;
  // Only a working directory that converts to a C: text is taken; substr(3) keeps what follows the
  // first three characters. Otherwise C:'s directory is left as it was.
  if (HostPathToDosText(buffer, dos) != 0 || dos.size() < 3 || dos[0] != 'C') return;
  view.drives['C' - 'A'].directory = dos.substr(3);
}

// Percent-encodes only the escape byte and the two separators of the export format, so "a;b"
// becomes "a%3Bb".
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%') {
      out += "%25";
    } else if (c == ';') {
      out += "%3B";
    } else if (c == '|') {
      out += "%7C";
    } else {
      out += c;
    }
  }
  return out;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' must be followed by two characters; "%3" at the end fails. Any code other than the
    // three Escape writes also fails.
    if (i + 2 >= text.size()) return false;
    std::string_view code = text.substr(i + 1, 2);
    if (code == "25") {
      out += '%';
    } else if (code == "3B") {
      out += ';';
    } else if (code == "7C") {
      out += '|';
    } else {
      return false;
    }
    i += 2;
  }
  return true;
}

// "a|b" -> a, b (both unescaped).
bool SplitPair(std::string_view text, std::string& first, std::string& second) {
  // Bars inside either half are escaped, so the first bar is always the separator.
  size_t bar = text.find('|');
  if (bar == std::string_view::npos) return false;
  return Unescape(text.substr(0, bar), first) && Unescape(text.substr(bar + 1), second);
}
}  // namespace

void ResetDosDrives() {
  view = DosView{};
  view.drives['C' - 'A'].root = "/";
  initialized = true;
  TakeHostWorkingDirectory();
}

int MapDosDrive(char drive, std::string_view host_root) {
  EnsureInitialized();
  int index = DriveIndex(drive);
  if (index < 0) return EINVAL;
  // An empty root removes the drive, including its current directory.
  if (host_root.empty()) {
    view.drives[index] = Drive{};
    return 0;
  }
  std::string root = NormalRoot(host_root);
  if (root.empty()) return EINVAL;
  view.drives[index] = Drive{root, {}};
  return 0;
}

namespace {
// Calls `each` with every entry of a mapping text: "LETTER=/PATH" entries separated by ';'
// (empty ones skipped).
template <typename Fn>
void ForEachMapping(std::string_view mappings, Fn each) {
  size_t start = 0;
  // The <= still visits the text after the last ';'. "C=/;D=/x" yields two entries, while "C=/;"
  // yields one because the empty tail is skipped.
  while (start <= mappings.size()) {
    size_t end = mappings.find(';', start);
    if (end == std::string_view::npos) end = mappings.size();
    std::string_view entry = mappings.substr(start, end - start);
    start = end + 1;
    if (!entry.empty()) each(entry);
  }
}
}  // namespace

int MapDosDrives(std::string_view mappings) {
  int result = 0;
  ForEachMapping(mappings, [&result](std::string_view entry) {
    // A bad entry sets EINVAL, but the entries after it are still applied.
    if (entry.size() < 2 || entry[1] != '=' || DriveIndex(entry[0]) < 0 ||
        MapDosDrive(entry[0], entry.substr(2)) != 0) {
      result = EINVAL;
    }
  });
  return result;
}

std::vector<std::string> DosDriveMappingProblems(std::string_view mappings) {
  std::vector<std::string> problems;
  ForEachMapping(mappings, [&problems](std::string_view entry) {
    if (entry.size() < 2 || entry[1] != '=' || DriveIndex(entry[0]) < 0 ||
        (entry.size() > 2 && NormalRoot(entry.substr(2)).empty())) {
      problems.push_back(std::string(entry) + ": not LETTER=/PATH");
      return;
    }
    if (entry.size() == 2) return;  // removes the drive
    struct stat st;
    const std::string root(entry.substr(2));
    int error = ::stat(root.c_str(), &st) != 0 ? errno : (S_ISDIR(st.st_mode) ? 0 : ENOTDIR);
    if (error != 0) problems.push_back(std::string(entry) + ": " + ::strerrordesc_np(error));
  });
  return problems;
}

void InitDosDrives() {
  // Set first, so that MapDosDrive's EnsureInitialized call below does not start InitDosDrives
  // again.
  initialized = true;
  if (const char* exported = std::getenv(kDosViewVariable)) {
    if (ImportDosView(exported)) return;
  }
  ResetDosDrives();
  if (const char* drives = std::getenv("QIM_DRIVES")) {
    MapDosDrives(drives);
    // Mapping C: replaced its Drive and cleared its directory, so the working directory is taken
    // again against the new root.
    if (view.drives['C' - 'A'].root != "/") TakeHostWorkingDirectory();
  }
}

bool DosDriveExists(char drive) {
  EnsureInitialized();
  int index = DriveIndex(drive);
  return index >= 0 && !view.drives[index].root.empty();
}

std::string DosDriveRoot(char drive) {
  EnsureInitialized();
  int index = DriveIndex(drive);
  return index < 0 ? std::string() : view.drives[index].root;
}

bool DosDriveIsRemovable(char) {
  return false;
}

int DosFreeSpace(char drive, uint64_t& free_bytes) {
  if (!DosDriveExists(drive)) return ENODEV;
  struct statvfs st;
  if (::statvfs(DosDriveRoot(drive).c_str(), &st) != 0) return errno;
  // f_bavail counts the blocks open to unprivileged users; times the fragment size gives bytes.
  free_bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return 0;
}

char DosCurrentDrive() {
  EnsureInitialized();
  return view.current;
}

int DosSelectDrive(char drive) {
  if (!DosDriveExists(drive)) return ENODEV;
  // Stored upper case, so selecting 'd' makes the current drive 'D'.
  view.current = static_cast<char>('A' + DriveIndex(drive));
  return 0;
}

int DosGetCurrentDirectory(char drive, std::string& directory) {
  // Drive 0 stands for the current drive.
  if (drive == 0) drive = DosCurrentDrive();
  if (!DosDriveExists(drive)) return ENODEV;
  directory = view.drives[DriveIndex(drive)].directory;
  return 0;
}

int DosChangeDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return ENOENT;
  struct stat st;
  if (int error = HostStat(resolved.host, st, true)) return error;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  view.drives[DriveIndex(resolved.drive)].directory = resolved.dos_text.substr(3);
  return 0;
}

int SetDosTempDirectory(std::string_view dos_path, std::string_view host_path) {
  EnsureInitialized();
  if (dos_path.empty()) {
    view.temp_dos.clear();
    view.temp_host.clear();
    return 0;
  }
  std::string host = NormalRoot(host_path);
  // The host side must be absolute and must not be "/" itself.
  if (host.empty() || host == "/") return EINVAL;
  // Parse with the mapping removed, so that the old one does not take part.
  std::string old_dos = std::move(view.temp_dos), old_host = std::move(view.temp_host);
  view.temp_dos.clear();
  view.temp_host.clear();
  DosPathParts parts;
  int error = ParseDosPath(dos_path, parts);
  if (error == 0 && parts.components.empty()) error = EINVAL;
  // A failed parse puts the previous mapping back, so a bad call leaves it in place.
  if (error != 0) {
    view.temp_dos = std::move(old_dos);
    view.temp_host = std::move(old_host);
    return error;
  }
  // Rebuilt from the parsed parts: drive D with components TMP and X gives "D:\TMP\X", the form
  // ImportDosView accepts.
  std::string text = std::string(1, parts.drive) + ":";
  for (const std::string& component : parts.components) text += "\\" + component;
  view.temp_dos = text;
  view.temp_host = host;
  return 0;
}

std::string DosTempDirectory() {
  EnsureInitialized();
  return view.temp_dos;
}

std::string DosTempHostDirectory() {
  EnsureInitialized();
  return view.temp_host;
}

std::vector<std::pair<std::string, std::string>> ExportDosView() {
  EnsureInitialized();
  // Only drives with a root are written. With D current and C at "/" with directory "SRV", this
  // gives "cur=D;C=/|SRV".
  std::string value = "cur=";
  value += view.current;
  for (int i = 0; i < 26; ++i) {
    const Drive& drive = view.drives[i];
    if (drive.root.empty()) continue;
    value += ';';
    value += static_cast<char>('A' + i);
    value += '=' + Escape(drive.root) + '|' + Escape(drive.directory);
  }
  if (!view.temp_dos.empty()) {
    value += ";tmp=" + Escape(view.temp_dos) + '|' + Escape(view.temp_host);
  }
  return {{kDosViewVariable, value}};
}

bool ImportDosView(std::string_view value) {
  DosView imported;
  // 0 means no cur entry has been seen. After the loop a view without one, or whose current drive
  // has no root, is refused.
  imported.current = 0;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view entry = value.substr(start, end - start);
    start = end + 1;
    size_t equals = entry.find('=');
    // Every entry needs '=', so an empty entry, such as one from a trailing ';' or an empty value,
    // fails the whole import.
    if (equals == std::string_view::npos) return false;
    std::string_view key = entry.substr(0, equals);
    std::string_view rest = entry.substr(equals + 1);
    if (key == "cur") {
      if (rest.size() != 1 || DriveIndex(rest[0]) < 0) return false;
      imported.current = static_cast<char>('A' + DriveIndex(rest[0]));
    } else if (key == "tmp") {
      std::string host;
      if (!SplitPair(rest, imported.temp_dos, host)) return false;
      // As SetDosTempDirectory takes it: an absolute directory below the root. A relative
      // one would move with the current directory.
      imported.temp_host = NormalRoot(host);
      if (imported.temp_host.empty() || imported.temp_host == "/") return false;
      // The DOS side is as SetDosTempDirectory writes it: "X:\NAME..." with no host separator.
      const std::string& dos = imported.temp_dos;
      if (dos.size() < 4 || DriveIndex(dos[0]) < 0 || dos[1] != ':' || dos[2] != '\\' ||
          dos.find('/') != std::string::npos) {
        return false;
      }
    } else if (key.size() == 1 && DriveIndex(key[0]) >= 0) {
      Drive& drive = imported.drives[DriveIndex(key[0])];
      std::string root;
      if (!SplitPair(rest, root, drive.directory)) return false;
      drive.root = NormalRoot(root);
      if (drive.root.empty()) return false;
    } else {
      return false;
    }
  }
  if (imported.current == 0 || imported.drives[imported.current - 'A'].root.empty()) return false;
  // The view is replaced only after every entry has parsed, so a failed import leaves the current
  // view untouched.
  view = std::move(imported);
  initialized = true;
  return true;
}

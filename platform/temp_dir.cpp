#include "platform/temp_dir.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/fault_injection.h"

namespace {

char dir_path[PATH_MAX];
pid_t dir_owner = 0;

bool Owned() {
  return dir_path[0] != '\0' && dir_owner == ::getpid();
}

bool IsPlainName(const char* name) {
  return name != nullptr && name[0] != '\0' && strchr(name, '/') == nullptr &&
         strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// 0 and the entry's path, or the errno that keeps the name from being used.
int EntryPath(const char* name, std::string* path) {
  if (!IsPlainName(name)) return EINVAL;
  if (!Owned()) return ENOENT;
  *path = dir_path;
  *path += '/';
  *path += name;
  return 0;
}

// mkdtemp in base; 0 with dir_path set, or the errno.
int MakeUnder(const char* base) {
  std::size_t length = strlen(base);
  while (length > 0 && base[length - 1] == '/') --length;
  static constexpr char kLeaf[] = "/qim-XXXXXX";
  if (length + sizeof kLeaf > sizeof dir_path) return ENAMETOOLONG;
  char candidate[sizeof dir_path];
  memcpy(candidate, base, length);
  memcpy(candidate + length, kLeaf, sizeof kLeaf);
  if (int error = InjectedFault(PlatformCall::kMkdir)) return error;
  if (::mkdtemp(candidate) == nullptr) return errno;
  memcpy(dir_path, candidate, sizeof candidate);
  dir_owner = ::getpid();
  return 0;
}

// The walk keeps one open directory and one block of entries per level in static
// storage, so that it runs on the fatal path without allocating or recursing.
constexpr int kMaxDepth = 64;

struct Level {
  int fd;
  long pos;
  long len;
  char name[NAME_MAX + 1];  // this directory's name in its parent
  alignas(struct dirent64) char entries[2048];
};

Level levels[kMaxDepth];

bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the directory open as root_fd. Symbolic links are removed as entries;
// directories are opened with O_NOFOLLOW, so a link put in place of one is never
// entered.
void RemoveContents(int root_fd) {
  int depth = 0;
  levels[0].fd = root_fd;
  levels[0].pos = levels[0].len = 0;
  while (depth >= 0) {
    Level& level = levels[depth];
    if (level.pos >= level.len) {
      long got = ::getdents64(level.fd, level.entries, sizeof level.entries);
      if (got <= 0) {
        // Read to its end (or unreadable): as empty as it gets.
        if (depth == 0) return;
        ::close(level.fd);
        --depth;
        ::unlinkat(levels[depth].fd, level.name, AT_REMOVEDIR);
        continue;
      }
      level.len = got;
      level.pos = 0;
    }
    auto* entry = reinterpret_cast<struct dirent64*>(level.entries + level.pos);
    level.pos += entry->d_reclen;
    const char* name = entry->d_name;
    if (IsDotName(name)) continue;
    if (entry->d_type != DT_DIR && (::unlinkat(level.fd, name, 0) == 0 || errno != EISDIR)) {
      continue;
    }
    if (depth + 1 >= kMaxDepth) continue;
    int fd = ::openat(level.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    Level& child = levels[depth + 1];
    child.fd = fd;
    child.pos = child.len = 0;
    std::size_t length = strnlen(name, NAME_MAX);
    memcpy(child.name, name, length);
    child.name[length] = '\0';
    ++depth;
  }
}

}  // namespace

int MakeRunTempDir() {
  if (Owned()) return 0;
  dir_path[0] = '\0';
  int error = ENOENT;
  const char* tmpdir = ::getenv("TMPDIR");
  // A relative TMPDIR would move with the current directory.
  if (tmpdir != nullptr && tmpdir[0] == '/') {
    if ((error = MakeUnder(tmpdir)) == 0) return 0;
  }
  for (const char* base : {"/var/tmp", "/tmp"}) {
    if ((error = MakeUnder(base)) == 0) return 0;
  }
  return error;
}

const char* RunTempDirPath() {
  return Owned() ? dir_path : nullptr;
}

int CreateRunTempFile(const char* name) {
  std::string path;
  if (int error = EntryPath(name, &path); error != 0) return error;
  if (int error = InjectedFault(PlatformCall::kOpen)) return error;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int RemoveRunTempFile(const char* name) {
  std::string path;
  if (int error = EntryPath(name, &path); error != 0) return error;
  if (int error = InjectedFault(PlatformCall::kUnlink)) return error;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void RemoveRunTempDir() {
  if (!Owned()) return;
  int fd = ::open(dir_path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    RemoveContents(fd);
    ::close(fd);
  }
  ::rmdir(dir_path);
  dir_path[0] = '\0';
}

#include "platform/dos_dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/handle_recycling.h"
#include "platform/host_path_at.h"

namespace {
// Beyond this many cached names the least recently used directories are forgotten.
constexpr size_t kNameBudget = 1 << 18;

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};

  explicit Identity(const struct stat& st)
      : dev(st.st_dev), ino(st.st_ino), mtime(st.st_mtim), ctime(st.st_ctim) {}
  Identity() = default;

  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct CachedDir {
  Identity identity;
  // False when the directory had changed so shortly before it was read that a later change
  // could carry the same time stamp: such a map is read again on its next use.
  bool trusted = false;
  DosNameMap names;
  std::list<std::string>::iterator lru;
};

std::unordered_map<std::string, CachedDir> cache;
std::list<std::string> lru_order;  // most recently used first
size_t cached_names = 0;
long reads = 0;

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A change after `read_start` is sure to move the directory's times away from `identity`
// when the times it has now lie a clock tick or more before the read.
bool IsTrusted(const Identity& identity, const timespec& read_start) {
  bool coarse = identity.mtime.tv_nsec == 0 && identity.ctime.tv_nsec == 0;
  long margin_ns = coarse ? 2000000000L : 20000000L;
  timespec limit = read_start;
  limit.tv_sec -= margin_ns / 1000000000L;
  limit.tv_nsec -= margin_ns % 1000000000L;
  if (limit.tv_nsec < 0) {
    limit.tv_nsec += 1000000000L;
    --limit.tv_sec;
  }
  return Before(identity.mtime, limit) && Before(identity.ctime, limit);
}

// Reads the names of an open directory in large batches; the handle stays open.
// The names each end in a zero byte; `count` tells how many there are.
int ReadNames(int fd, std::string& names, size_t& count) {
  names.clear();
  count = 0;
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  constexpr size_t kBatch = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[kBatch]);
  int error = 0;
  for (;;) {
    ssize_t got = ::getdents64(fd, buffer.get(), kBatch);
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
      at += entry->d_reclen;
      const char* n = entry->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      names.append(n, std::strlen(n) + 1);
      ++count;
    }
  }
  ++reads;
  return error;
}

void Touch(CachedDir& dir) {
  lru_order.splice(lru_order.begin(), lru_order, dir.lru);
}

void Evict() {
  while (cached_names > kNameBudget && cache.size() > 1) {
    auto it = cache.find(lru_order.back());
    cached_names -= it->second.names.size();
    cache.erase(it);
    lru_order.pop_back();
  }
}

int ReadDirectory(const std::string& host_dir, int dir_fd, CachedDir*& result) {
  int own_fd = -1;
  if (dir_fd < 0) {
    own_fd = OpenHostDirectory(host_dir);
    if (own_fd < 0) return errno;
    dir_fd = own_fd;
  }
  std::string names;
  size_t count = 0;
  Identity identity;
  timespec read_start{};
  int error = 0;
  // A change while the directory is read shows in its times: read it again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat before, after;
    ::clock_gettime(CLOCK_REALTIME, &read_start);
    if (::fstat(dir_fd, &before) != 0) {
      error = errno;
      break;
    }
    error = ReadNames(dir_fd, names, count);
    if (error != 0) break;
    if (::fstat(dir_fd, &after) != 0) {
      error = errno;
      break;
    }
    identity = Identity(after);
    if (Identity(before) == identity) break;
  }
  if (own_fd >= 0) ::close(own_fd);
  if (error != 0) return error;

  auto [it, inserted] = cache.try_emplace(host_dir);
  CachedDir& dir = it->second;
  if (inserted) {
    lru_order.push_front(host_dir);
    dir.lru = lru_order.begin();
  } else {
    cached_names -= dir.names.size();
    Touch(dir);
  }
  dir.identity = identity;
  dir.trusted = IsTrusted(identity, read_start);
  dir.names.BuildPacked(names, count);
  cached_names += dir.names.size();
  Evict();
  result = &cache.find(host_dir)->second;
  return 0;
}

// After a change of our own: the directory's new times, or forget it.
void Restamp(const std::string& host_dir, CachedDir& dir) {
  struct stat st;
  if (HostStat(host_dir, st, true) != 0) {
    ForgetDosNames(host_dir);
    return;
  }
  dir.identity = Identity(st);
  dir.trusted = true;
}
}  // namespace

int OpenHostDirectory(const std::string& path) {
  return RetryWithHandleRecycling([&] {
    if (int error = InjectedFault(PlatformCall::kOpendir)) {
      errno = error;
      return -1;
    }
    return HostOpen(path, O_RDONLY | O_DIRECTORY);
  });
}

int GetDosNames(const std::string& host_dir, const DosNameMap*& names, int dir_fd) {
  struct stat st;
  if (dir_fd >= 0) {
    if (::fstat(dir_fd, &st) != 0) return errno;
  } else if (int error = HostStat(host_dir, st, true)) {
    return error;
  }
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  auto it = cache.find(host_dir);
  if (it != cache.end() && it->second.trusted && it->second.identity == Identity(st)) {
    Touch(it->second);
    names = &it->second.names;
    return 0;
  }
  CachedDir* dir = nullptr;
  int error = ReadDirectory(host_dir, dir_fd, dir);
  if (error != 0) return error;
  names = &dir->names;
  return 0;
}

void NoteDosEntryAdded(const std::string& host_dir, const std::string& host_name) {
  auto it = cache.find(host_dir);
  if (it == cache.end()) return;
  CachedDir& dir = it->second;
  cached_names -= dir.names.size();
  dir.names.Add(host_name);
  cached_names += dir.names.size();
  Restamp(host_dir, dir);
}

void NoteDosEntryRemoved(const std::string& host_dir, const std::string& host_name) {
  auto it = cache.find(host_dir);
  if (it == cache.end()) return;
  CachedDir& dir = it->second;
  cached_names -= dir.names.size();
  dir.names.Remove(host_name);
  cached_names += dir.names.size();
  Restamp(host_dir, dir);
}

void ForgetDosNames(const std::string& host_dir) {
  auto it = cache.find(host_dir);
  if (it == cache.end()) return;
  cached_names -= it->second.names.size();
  lru_order.erase(it->second.lru);
  cache.erase(it);
}

void ClearDosNameCache() {
  cache.clear();
  lru_order.clear();
  cached_names = 0;
}

long DosNameReads() {
  return reads;
}

/*
 * Locates, reads and replaces cache files. CacheFilePath picks the base from XDG_CACHE_HOME or
 * HOME, and ReadCacheFile loads a regular file of bounded size whole. WriteCacheFile makes at most
 * two directory levels and publishes new contents by renaming a mkostemp file over the old one.
 */
#include "platform/cache_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string CacheFilePath(const std::string& name) {
  const char* cache = getenv("XDG_CACHE_HOME");
  std::string base;
  // A relative value is to be ignored, as the base directory rules say.
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.cache";
  }
  return base + "/qim/" + name;
}

bool ReadCacheFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK keeps open from blocking on a FIFO in the file's place; fstat then rejects anything
  // that is not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat data {};
  bool ok = fstat(fd, &data) == 0 && S_ISREG(data.st_mode) &&
            static_cast<std::size_t>(data.st_size) <= limit;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(data.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      // A zero read before the expected size means the file shrank, which counts as failure.
      ok = got > 0;
      if (ok) done += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  if (!ok) bytes.clear();
  return ok;
}

namespace {
// Makes a directory whose parent exists; true when it is there afterwards.
bool MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  return false;
}
}  // namespace

bool WriteCacheFile(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.rfind('/');
  // A path with no slash, or one directly under the root, has no directory to make.
  if (slash == std::string::npos || slash == 0) return false;
  const std::string directory = path.substr(0, slash);
  const std::size_t up = directory.rfind('/');
  struct stat data {};
  // The cache base (~/.cache) may be made inside an existing home; nothing above it.
  if (up != std::string::npos && up > 0 && stat(directory.substr(0, up).c_str(), &data) != 0) {
    const std::string base = directory.substr(0, up);
    const std::size_t above = base.rfind('/');
    if (above == std::string::npos ||
        stat(base.substr(0, above == 0 ? 1 : above).c_str(), &data) != 0 || !MakeDirectory(base)) {
      return false;
    }
  }
  if (!MakeDirectory(directory)) return false;
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  // close can report a delayed write error, so its result joins ok; a failed write, close or
  // rename removes the temporary file.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

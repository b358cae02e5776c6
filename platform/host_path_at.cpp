#include "platform/host_path_at.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/handle_recycling.h"

namespace {
// The longest stretch handed to the kernel at once.
constexpr size_t kStretch = PATH_MAX - 1;
}  // namespace

HostPathAt::HostPathAt(std::string_view path) : dir_fd_(AT_FDCWD) {
  std::string_view rest = path;
  while (rest.size() > kStretch) {
    // Cut at the last separator that keeps the stretch short enough; a single
    // name longer than that cannot exist.
    size_t cut = rest.rfind('/', kStretch);
    if (cut == std::string_view::npos) {
      error_ = ENAMETOOLONG;
      break;
    }
    std::string stretch(rest.substr(0, cut == 0 ? 1 : cut));
    // O_PATH needs only search permission, as walking the path in one piece does.
    int fd = RetryWithHandleRecycling(
        [&] { return ::openat(dir_fd_, stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    int open_error = errno;
    if (dir_fd_ != AT_FDCWD) ::close(dir_fd_);
    dir_fd_ = fd;
    if (fd < 0) {
      dir_fd_ = AT_FDCWD;
      error_ = open_error;
      break;
    }
    rest.remove_prefix(cut + 1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  name_ = rest.empty() ? std::string(".") : std::string(rest);
}

HostPathAt::~HostPathAt() {
  if (dir_fd_ != AT_FDCWD) ::close(dir_fd_);
}

int HostStat(std::string_view path, struct stat& st, bool follow_links) {
  HostPathAt at(path);
  if (at.error() != 0) return at.error();
  int flags = follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
  return ::fstatat(at.dir_fd(), at.name(), &st, flags) == 0 ? 0 : errno;
}

int HostOpen(std::string_view path, int flags, unsigned mode) {
  HostPathAt at(path);
  if (at.error() != 0) {
    errno = at.error();
    return -1;
  }
  return RetryWithHandleRecycling(
      [&] { return ::openat(at.dir_fd(), at.name(), flags | O_CLOEXEC, mode); });
}

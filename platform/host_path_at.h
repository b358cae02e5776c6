#pragma once

#include <string>
#include <string_view>

// A host path of any length, made usable by the *at calls. The kernel refuses a path of
// PATH_MAX bytes or more in one piece; such a path is reached by opening its directories
// a stretch at a time, each below the handle of the one before, so that reading deep
// trees has no length limit. A shorter path is used as it is.
class HostPathAt {
 public:
  explicit HostPathAt(std::string_view path);
  ~HostPathAt();
  HostPathAt(const HostPathAt&) = delete;
  HostPathAt& operator=(const HostPathAt&) = delete;

  // 0, or the errno why the directories above the last stretch could not be opened.
  int error() const { return error_; }
  // The directory handle to pass to an *at call (AT_FDCWD for a short path) and the
  // name relative to it; valid while this object lives.
  int dir_fd() const { return dir_fd_; }
  const char* name() const { return name_.c_str(); }

 private:
  int dir_fd_;
  int error_ = 0;
  std::string name_;
};

// stat or lstat of a host path of any length: 0 or errno.
int HostStat(std::string_view path, struct stat& st, bool follow_links);

// Opens a host path of any length with open's flags (close-on-exec added, handles
// recycled when they run short); -1 with errno on failure.
int HostOpen(std::string_view path, int flags, unsigned mode = 0);

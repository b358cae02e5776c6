#include "platform/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/host_path_at.h"

namespace {

bool trash_used = false;

// The longest trash name, leaving room for ".trashinfo" and a counter within NAME_MAX.
constexpr size_t kLongestTrashName = 200;
constexpr int kMaxClimb = 4096;

// Closes a handle when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A directory below a handle, made private when missing, never reached through a link.
int OpenOrMakeDirectory(int parent, const char* name, Fd& fd) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int opened = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened >= 0) {
      fd.Reset(opened);
      return 0;
    }
    if (errno != ENOENT) return errno;
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return errno;
  }
  return ENOENT;
}

// A trash directory of ours: owned by the user, with files/ and info/ inside.
struct TrashDirectory {
  Fd files;
  Fd info;
};

int OpenTrash(int parent, const char* name, TrashDirectory& trash) {
  Fd top;
  if (int error = OpenOrMakeDirectory(parent, name, top)) return error;
  struct stat st;
  if (::fstat(top.get(), &st) != 0) return errno;
  // Another user's directory of that name is never written to.
  if (st.st_uid != ::geteuid()) return EACCES;
  if (int error = OpenOrMakeDirectory(top.get(), "files", trash.files)) return error;
  return OpenOrMakeDirectory(top.get(), "info", trash.info);
}

bool OnDevice(int fd, dev_t device) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_dev == device;
}

// The home trash, when it is on the device.
int OpenHomeTrash(dev_t device, TrashDirectory& trash) {
  std::string path = HomeTrashPath();
  if (path.empty()) return ENOENT;
  // The data directory is made when missing, but only inside an existing directory.
  size_t slash = path.rfind('/');
  std::string data = path.substr(0, slash == 0 ? 1 : slash);
  struct stat st;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (HostStat(data, st, true) != 0 && xdg != nullptr && xdg[0] == '/') {
    // Made private, as data directories are, when the directory above it exists.
    size_t up = data.rfind('/');
    std::string parent = data.substr(0, up == 0 ? 1 : up);
    if (HostStat(parent, st, true) != 0 || st.st_dev != device) return EXDEV;
    Fd at(HostOpen(parent, O_RDONLY | O_DIRECTORY));
    if (at.get() < 0) return errno;
    Fd made;
    if (int error = OpenOrMakeDirectory(at.get(), data.substr(up + 1).c_str(), made)) {
      return error;
    }
  } else if (HostStat(data, st, true) != 0) {
    const char* home = std::getenv("HOME");
    Fd at(::open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return errno;
    if (!OnDevice(at.get(), device)) return EXDEV;
    Fd local;
    if (int error = OpenOrMakeDirectory(at.get(), ".local", local)) return error;
    Fd share;
    if (int error = OpenOrMakeDirectory(local.get(), "share", share)) return error;
  }
  if (HostStat(data, st, true) != 0) return ENOENT;
  if (st.st_dev != device) return EXDEV;
  Fd data_fd(HostOpen(data, O_RDONLY | O_DIRECTORY));
  if (data_fd.get() < 0) return errno;
  if (int error = OpenTrash(data_fd.get(), "Trash", trash)) return error;
  return OnDevice(trash.files.get(), device) ? 0 : EXDEV;
}

// The top directory of the file system a directory is on: the highest one above it, by
// "..", still on its device.
int OpenTopDirectory(int dir_fd, dev_t device, Fd& top) {
  top.Reset(::openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) return errno;
  struct stat here;
  if (::fstat(top.get(), &here) != 0) return errno;
  for (int depth = 0; depth < kMaxClimb; ++depth) {
    int parent = ::openat(top.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno;
    struct stat st;
    if (::fstat(parent, &st) != 0 || st.st_dev != device ||
        (st.st_ino == here.st_ino && st.st_dev == here.st_dev)) {
      ::close(parent);
      return 0;
    }
    here = st;
    top.Reset(parent);
  }
  return ELOOP;
}

// $topdir/.Trash/$uid when an administrator made a sticky .Trash that is no link, else
// $topdir/.Trash-$uid.
int OpenTopTrash(int dir_fd, dev_t device, TrashDirectory& trash) {
  Fd top;
  if (int error = OpenTopDirectory(dir_fd, device, top)) return error;
  std::string uid = std::to_string(::geteuid());
  struct stat st;
  if (::fstatat(top.get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX)) {
    Fd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (shared.get() >= 0 && OpenTrash(shared.get(), uid.c_str(), trash) == 0) return 0;
  }
  int error = OpenTrash(top.get(), (".Trash-" + uid).c_str(), trash);
  if (error != 0) return error;
  return OnDevice(trash.files.get(), device) ? 0 : EXDEV;
}

// Every byte but the unreserved ones and '/' as %XX.
std::string EscapedPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string DeletionDate() {
  time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The real path of an open directory, or the path it was reached by when the system
// cannot tell (a path too long to be given back).
std::string RealDirectoryPath(int dir_fd, const std::string& reached_by) {
  char link[64];
  ::snprintf(link, sizeof link, "/proc/self/fd/%d", dir_fd);
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink(link, buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size() || buffer[0] != '/') return reached_by;
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

// The name without a cut UTF-8 sequence at its end, short enough for the trash.
std::string ShortName(const std::string& name) {
  if (name.size() <= kLongestTrashName) return name;
  size_t end = kLongestTrashName;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

int WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int RenameNoReplace(int from_fd, const char* from, int to_fd, const char* to) {
  if (::renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // The file system cannot refuse to replace by itself; the info file, made first and
  // exclusively, already reserved the name.
  return ::renameat(from_fd, from, to_fd, to) == 0 ? 0 : errno;
}

}  // namespace

void SetTrashUsed(bool used) {
  trash_used = used;
}

bool TrashUsed() {
  return trash_used;
}

std::string HomeTrashPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return JoinHostPath(xdg, "Trash");
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return JoinHostPath(home, ".local/share/Trash");
}

int MoveToTrashAt(int dir_fd, const std::string& dir_path, const std::string& name,
                  const std::string& original_name) {
  if (int error = InjectedFault(PlatformCall::kTrash)) return error;
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  TrashDirectory home, top;
  const bool at_home = OpenHomeTrash(st.st_dev, home) == 0;
  if (!at_home) {
    if (int error = OpenTopTrash(dir_fd, st.st_dev, top)) return error;
  }
  const TrashDirectory& trash = at_home ? home : top;
  // The original path is absolute: valid in the home trash and in any other.
  std::string info_text =
      "[Trash Info]\nPath=" +
      EscapedPath(JoinHostPath(RealDirectoryPath(dir_fd, dir_path), original_name)) +
      "\nDeletionDate=" + DeletionDate() + "\n";
  // The info file, made exclusively, reserves the name; files/ must not hold it either.
  const std::string base = ShortName(original_name);
  for (int counter = 1; counter < 10000; ++counter) {
    std::string trash_name = counter == 1 ? base : base + "." + std::to_string(counter);
    struct stat taken;
    if (::fstatat(trash.files.get(), trash_name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
      continue;
    }
    std::string info_name = trash_name + ".trashinfo";
    Fd info(::openat(trash.info.get(), info_name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (info.get() < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    int error = WriteAll(info.get(), info_text);
    if (error == 0) {
      error = RenameNoReplace(dir_fd, name.c_str(), trash.files.get(), trash_name.c_str());
    }
    if (error == EEXIST) {
      ::unlinkat(trash.info.get(), info_name.c_str(), 0);
      continue;
    }
    if (error != 0) ::unlinkat(trash.info.get(), info_name.c_str(), 0);
    return error;
  }
  return EEXIST;
}

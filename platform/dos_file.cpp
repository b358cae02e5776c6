/*
 * Carries out the file services of the DOS view on the host. Each path operation first resolves
 * the DOS path with ResolveDosPath, then checks existence, kind and the read-only attribute, and
 * only then makes the host call, mostly through a directory handle from HostPathAt. Handle
 * operations work directly on host descriptors. Successful creations, deletions and renames are
 * passed to NoteDosEntryAdded and NoteDosEntryRemoved with the host parent and name. Calls guarded
 * by Injected fail with the injected errno before reaching the host.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/block_reading.h"
#include "platform/dos_dir_cache.h"
#include "platform/dos_find.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/fault_injection.h"
#include "platform/handle_recycling.h"
#include "platform/host_path_at.h"

namespace {
// Fails like the system call would when a fault is injected for it.
bool Injected(PlatformCall call) {
  // Storing the injected error in errno lets every caller take the same return errno path as for a
  // real failure.
  if (int error = InjectedFault(call)) {
    errno = error;
    return true;
  }
  return false;
}

// The DOS attributes of an existing host entry, as find shows them.
int EntryAttributes(const std::string& host, uint8_t& attributes, struct stat& entry) {
  struct stat target;
  // entry is taken without following a link and is handed back, so callers that test S_ISDIR on it
  // see the link itself.
  if (int error = HostStat(host, entry, false)) return error;
  // Only a link whose target can be stat'ed counts as resolving; a dangling link is described by
  // itself, which MakeDosFindData shows as system and never read-only.
  bool resolves = S_ISLNK(entry.st_mode) && HostStat(host, target, true) == 0;
  DosFindData data;
  // Refreshed before each check so the read-only attribute follows the current effective user; the
  // names stay empty because only the attributes are used.
  RefreshDosUser();
  MakeDosFindData({}, {}, entry, resolves ? &target : nullptr, data);
  attributes = data.attributes;
  return 0;
}

// Refuses what is not a regular file, without opening it (a device may act on open).
int CheckRegular(const std::string& host) {
  struct stat st;
  // Follows links, so a link to a regular file passes and a link to a directory gives EISDIR.
  if (int error = HostStat(host, st, true)) return error;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EOPNOTSUPP;
  return 0;
}

// Opens with O_NONBLOCK so that a fifo swapped in meanwhile cannot block, checks that the
// handle is a regular file, then makes it blocking again.
int OpenRegular(const std::string& host, int flags, unsigned permissions, int& handle) {
  int fd = RetryWithHandleRecycling([&] {
    if (Injected(PlatformCall::kOpen)) return -1;
    // O_NOCTTY keeps a terminal from becoming the controlling terminal.
    return HostOpen(host, flags | O_NONBLOCK | O_NOCTTY, permissions);
  });
  if (fd < 0) return errno;
  return KeepRegularHandle(fd, handle);
}

int RenameNoReplace(const std::string& from_path, const std::string& to_path) {
  if (Injected(PlatformCall::kRename)) return errno;
  // Through directory handles, so that paths of any length can be renamed.
  HostPathAt from_at(from_path), to_at(to_path);
  if (from_at.error() != 0) return from_at.error();
  if (to_at.error() != 0) return to_at.error();
  const int from_dir = from_at.dir_fd(), to_dir = to_at.dir_fd();
  const char* from = from_at.name();
  const char* to = to_at.name();
  // RENAME_NOREPLACE refuses an existing target in one step; only EINVAL, ENOSYS or EOPNOTSUPP,
  // meaning the flag is not supported, fall through to the emulation.
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // The file system cannot refuse to replace by itself. A hard link can, for anything
  // but a directory; otherwise check first.
  struct stat st;
  if (::fstatat(from_dir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    // linkat fails with EEXIST when the target exists, which gives the no-replace check in one
    // step; unlinking the old name then completes the move.
    if (::linkat(from_dir, from, to_dir, to, 0) == 0) {
      if (::unlinkat(from_dir, from, 0) != 0) {
        int error = errno;
        ::unlinkat(to_dir, to, 0);
        return error;
      }
      return 0;
    }
    if (errno == EEXIST) return EEXIST;
  }
  // fstatat does not follow the target, so even a dangling link there is refused.
  if (::fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (::renameat(from_dir, from, to_dir, to) != 0) return errno;
  return 0;
}
}  // namespace

int DosOpen(std::string_view path, DosOpenMode mode, int& handle) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return ENOENT;
  if (int error = CheckRegular(resolved.host)) return error;
  int flags = O_RDONLY;
  // Reading skips the attribute check; writing is refused when the attribute is set, which for
  // root means no write bit at all.
  if (mode != DosOpenMode::kRead) {
    uint8_t attributes = 0;
    struct stat entry;
    if (int error = EntryAttributes(resolved.host, attributes, entry)) return error;
    if (attributes & kDosReadOnly) return EACCES;
    flags = mode == DosOpenMode::kWrite ? O_WRONLY : O_RDWR;
  }
  return OpenRegular(resolved.host, flags, 0, handle);
}

int DosCreate(std::string_view path, DosCreateMode mode, unsigned permissions, int& handle) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  // A drive root has no name to create.
  if (resolved.is_root()) return EISDIR;
  int flags = O_RDWR | O_CREAT;
  if (mode == DosCreateMode::kExclusive) {
    if (resolved.exists) return EEXIST;
    // O_EXCL makes the open itself fail when anything, a dangling link included, took the name
    // after resolving.
    flags |= O_EXCL | O_NOFOLLOW;
  } else {
    if (resolved.exists) {
      if (int error = CheckRegular(resolved.host)) return error;
      uint8_t attributes = 0;
      struct stat entry;
      if (int error = EntryAttributes(resolved.host, attributes, entry)) return error;
      if (attributes & kDosReadOnly) return EACCES;
    }
    flags |= O_TRUNC;
  }
  if (int error = OpenRegular(resolved.host, flags, permissions, handle)) return error;
  // Only a new name is reported; truncating an existing file adds no entry.
  if (!resolved.exists) NoteDosEntryAdded(resolved.host_parent, resolved.host_name);
  return 0;
}

int DosRead(int handle, void* buffer, size_t size, size_t& done) {
  done = 0;
  for (;;) {
    if (Injected(PlatformCall::kRead)) return errno;
    // One read, retried only on EINTR: a short count is returned as it is, so callers loop
    // themselves.
    ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) {
      done = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int DosWrite(int handle, const void* buffer, size_t size, size_t& done) {
  done = 0;
  const char* data = static_cast<const char*>(buffer);
  while (done < size) {
    if (Injected(PlatformCall::kWrite)) return errno;
    ssize_t n = ::write(handle, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that accepts nothing would loop forever, so it is reported as a full disk.
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int DosSeek(int handle, int64_t offset, DosSeekFrom from, int64_t& position) {
  // Anything but kStart or kCurrent seeks from the end.
  int whence = from == DosSeekFrom::kStart     ? SEEK_SET
               : from == DosSeekFrom::kCurrent ? SEEK_CUR
                                               : SEEK_END;
  off_t result = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (result < 0) return errno;
  position = result;
  return 0;
}

int DosClose(int handle) {
  // The number may come back for another file.
  DosForgetReadAhead(handle);
  return ::close(handle) == 0 ? 0 : errno;
}

int DosDuplicate(int handle, int& copy) {
  // The lower bound 3 gives the lowest free number from 3 up, so a copy never takes standard
  // input, output or error.
  int fd = RetryWithHandleRecycling([&] { return ::fcntl(handle, F_DUPFD_CLOEXEC, 3); });
  if (fd < 0) return errno;
  copy = fd;
  return 0;
}

int DosGetFileTime(int handle, uint16_t& date, uint16_t& time) {
  timespec mtime;
  if (int error = DosGetFileModificationTime(handle, mtime)) return error;
  DosDateTime packed = PackDosDateTime(mtime.tv_sec);
  date = packed.date;
  time = packed.time;
  return 0;
}

int DosSetFileTime(int handle, uint16_t date, uint16_t time) {
  // The packed form carries no fraction, so the nanoseconds are 0.
  timespec mtime{UnpackDosDateTime(date, time), 0};
  return DosSetFileModificationTime(handle, mtime);
}

int DosGetFileModificationTime(int handle, timespec& mtime) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  mtime = st.st_mtim;
  return 0;
}

int DosSetFileModificationTime(int handle, const timespec& mtime) {
  if (Injected(PlatformCall::kSetAttributes)) return errno;
  // UTIME_OMIT leaves the access time as it is.
  timespec times[2] = {{0, UTIME_OMIT}, mtime};
  return ::futimens(handle, times) == 0 ? 0 : errno;
}

int DosSetFilePermissions(int handle, uint32_t mode) {
  if (Injected(PlatformCall::kSetAttributes)) return errno;
  // 01777 keeps the permission and sticky bits and drops set-user-id and set-group-id: 06755
  // becomes 0755.
  return ::fchmod(handle, static_cast<mode_t>(mode & 01777)) == 0 ? 0 : errno;
}

int DosDelete(std::string_view path) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return ENOENT;
  if (resolved.is_root()) return EACCES;
  uint8_t attributes = 0;
  struct stat entry;
  if (int error = EntryAttributes(resolved.host, attributes, entry)) return error;
  // entry is the link itself, so a link to a directory is deleted, yet the read-only test uses the
  // target of a link that resolves.
  if (S_ISDIR(entry.st_mode)) return EISDIR;
  if (attributes & kDosReadOnly) return EACCES;
  HostPathAt at(resolved.host);
  if (at.error() != 0) return at.error();
  if (Injected(PlatformCall::kUnlink) || ::unlinkat(at.dir_fd(), at.name(), 0) != 0) return errno;
  NoteDosEntryRemoved(resolved.host_parent, resolved.host_name);
  return 0;
}

int DosRename(std::string_view from, std::string_view to) {
  ResolvedPath source, target;
  if (int error = ResolveDosPath(from, source)) return error;
  if (!source.exists) return ENOENT;
  if (int error = ResolveDosPath(to, target)) return error;
  if (source.is_root() || target.is_root()) return EBUSY;
  // When the target resolves to the very entry being renamed, target.typed_name becomes the new
  // host name; otherwise the resolved host name is used.
  bool same_entry = target.exists && target.host_parent == source.host_parent &&
                    target.host_name == source.host_name;
  if (target.exists && !same_entry) return EEXIST;
  std::string new_name = same_entry ? target.typed_name : target.host_name;
  if (same_entry && new_name == source.host_name) return 0;
  std::string destination = JoinHostPath(target.host_parent, new_name);
  if (int error = RenameNoReplace(source.host, destination)) return error;
  NoteDosEntryRemoved(source.host_parent, source.host_name);
  NoteDosEntryAdded(target.host_parent, new_name);
  return 0;
}

int DosMakeDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  if (resolved.exists) return EEXIST;
  HostPathAt at(resolved.host);
  if (at.error() != 0) return at.error();
  if (Injected(PlatformCall::kMkdir) || ::mkdirat(at.dir_fd(), at.name(), 0777) != 0) {
    return errno;
  }
  NoteDosEntryAdded(resolved.host_parent, resolved.host_name);
  return 0;
}

int DosRemoveDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return ENOENT;
  if (resolved.is_root()) return EBUSY;
  uint8_t attributes = 0;
  struct stat entry;
  if (int error = EntryAttributes(resolved.host, attributes, entry)) return error;
  // The link itself is tested, so a link to a directory gives ENOTDIR.
  if (!S_ISDIR(entry.st_mode)) return ENOTDIR;
  if (attributes & kDosReadOnly) return EACCES;
  HostPathAt at(resolved.host);
  if (at.error() != 0) return at.error();
  if (Injected(PlatformCall::kRmdir) || ::unlinkat(at.dir_fd(), at.name(), AT_REMOVEDIR) != 0) {
    return errno;
  }
  NoteDosEntryRemoved(resolved.host_parent, resolved.host_name);
  ForgetDosNames(resolved.host);
  return 0;
}

std::string DosErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r returns a pointer to buffer or to a fixed text; the string copies it before
  // buffer goes out of scope.
  return ::strerror_r(error, buffer, sizeof buffer);
}

int KeepRegularHandle(int fd, int& handle) {
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = EOPNOTSUPP;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  // Every failure closes fd, so the caller owns a descriptor only when 0 is returned.
  if (error != 0) {
    ::close(fd);
    return error;
  }
  handle = fd;
  return 0;
}

/*
 * Works on host directories through open descriptors for the DOS view. A DosDirectory holds one
 * directory descriptor and its host path. Its listings and lookups take names from the cached
 * DosNameMap of that path and make every call relative to the descriptor, and each addition or
 * removal is reported back to the cache. DosPendingEntry builds a new file or link under a random
 * hidden name and notes it as partial before it exists. Commit renames it into place, setting any
 * replaced entry aside first; Discard or the destructor removes whatever was never committed.
 */
#include "platform/dos_tree.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

#include "platform/dos_dir_cache.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/end_signals.h"
#include "platform/fault_injection.h"
#include "platform/handle_recycling.h"
#include "platform/host_path_at.h"
#include "platform/mask.h"
#include "platform/trash.h"

namespace {
// This bounds the ".." climb in IdentityChain.
constexpr int kMaxChainDepth = 4096;

// Fails like the system call would when a fault is injected for it.
bool Injected(PlatformCall call) {
  // errno is set so that callers can take the same `return errno` path as after a real failed
  // call.
  if (int error = InjectedFault(call)) {
    errno = error;
    return true;
  }
  return false;
}

int OpenDirectoryAt(int dir_fd, const char* name, int extra_flags) {
  // O_DIRECTORY makes a non-directory fail, and the call runs inside RetryWithHandleRecycling.
  return RetryWithHandleRecycling([&] {
    if (Injected(PlatformCall::kOpendir)) return -1;
    return ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
  });
}

// The entry of a host name in an open directory; ENOENT when it is gone.
int StatEntry(int dir_fd, const std::string& dos_name, const std::string& host_name,
              DosTreeEntry& entry) {
  struct stat own, target;
  // The entry itself is examined without following a link; a link is followed only to learn its
  // target, and a dangling link gives MakeDosFindData a null target. identity is the entry's own
  // device and inode, which for a link is the link's own. is_regular also holds for a link to a
  // regular file.
  if (::fstatat(dir_fd, host_name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  bool is_link = S_ISLNK(own.st_mode);
  bool resolves = is_link && ::fstatat(dir_fd, host_name.c_str(), &target, 0) == 0;
  MakeDosFindData(dos_name, host_name, own, resolves ? &target : nullptr, entry.data);
  entry.identity = {static_cast<uint64_t>(own.st_dev), static_cast<uint64_t>(own.st_ino)};
  entry.is_link = is_link;
  entry.is_directory = S_ISDIR(own.st_mode);
  entry.is_regular = S_ISREG(own.st_mode) || (resolves && S_ISREG(target.st_mode));
  return 0;
}

std::string TempName(const char* kind) {
  // One generator, seeded once, serves every name: 16 hex digits after ".qim-" and the kind.
  static std::mt19937_64 random{std::random_device{}()};
  char text[64];
  ::snprintf(text, sizeof text, ".qim-%s-%016llx", kind, static_cast<unsigned long long>(random()));
  return text;
}
}  // namespace

DosDirectory::~DosDirectory() {
  Close();
}

// This delegates to move assignment, which leaves `other` holding -1 so its destructor closes
// nothing.
DosDirectory::DosDirectory(DosDirectory&& other) noexcept {
  *this = std::move(other);
}

DosDirectory& DosDirectory::operator=(DosDirectory&& other) noexcept {
  if (this != &other) {
    // This object's own descriptor is closed first so that it is not leaked.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    host_path_ = std::move(other.host_path_);
  }
  return *this;
}

int DosDirectory::Open(std::string_view dos_path) {
  Close();
  ResolvedPath resolved;
  if (int error = ResolveDosPath(dos_path, resolved)) return error;
  // A path whose last component does not exist is refused here, even though ResolveDosPath accepts
  // it.
  if (!resolved.exists) return ENOENT;
  HostPathAt at(resolved.host);
  if (at.error() != 0) return at.error();
  // The directory is opened through HostPathAt's directory descriptor and the entry name.
  int fd = OpenDirectoryAt(at.dir_fd(), at.name(), 0);
  if (fd < 0) return errno;
  fd_ = fd;
  host_path_ = resolved.host;
  return 0;
}

int DosDirectory::OpenChild(const DosDirectory& parent, const std::string& host_name) {
  Close();
  // O_NOFOLLOW makes a child that is a symbolic link fail rather than be followed. The open is
  // relative to the parent's descriptor, not its path.
  int fd = OpenDirectoryAt(parent.fd_, host_name.c_str(), O_NOFOLLOW);
  if (fd < 0) return errno;
  fd_ = fd;
  host_path_ = JoinHostPath(parent.host_path_, host_name);
  return 0;
}

void DosDirectory::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  host_path_.clear();
}

int DosDirectory::Identity(DosIdentity& identity) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return 0;
}

int DosDirectory::List(std::string_view mask, std::vector<DosTreeEntry>& entries) const {
  entries.clear();
  RefreshDosUser();
  const DosNameMap* names = nullptr;
  if (int error = GetDosNames(host_path_, names, fd_)) return error;
  MaskMatcher matcher(mask);
  // A mask the matcher reports as incomplete lists nothing and is not an error.
  if (!matcher.complete()) return 0;
  std::vector<std::pair<std::string, std::string>> selected;
  // The pairs are copied out and sorted by DOS name, because ForEach gives no order. Each one is
  // then stat'ed, and an entry gone since the names were read is skipped.
  names->ForEach([&](std::string_view dos, std::string_view host) {
    if (matcher.Matches(dos)) selected.emplace_back(dos, host);
  });
  std::sort(selected.begin(), selected.end());
  for (const auto& [dos, host] : selected) {
    DosTreeEntry entry;
    int error = StatEntry(fd_, dos, host, entry);
    if (error == ENOENT) continue;  // gone since the directory was read
    if (error != 0) return error;
    entries.push_back(std::move(entry));
  }
  return 0;
}

int DosDirectory::Find(std::string_view dos_name, DosTreeEntry& entry) const {
  RefreshDosUser();
  const DosNameMap* names = nullptr;
  if (int error = GetDosNames(host_path_, names, fd_)) return error;
  // The name is upper-cased both for the lookup and for the DOS name the entry reports.
  std::optional<std::string_view> host = names->FindHost(UpperName(dos_name));
  if (!host) return ENOENT;
  return StatEntry(fd_, UpperName(dos_name), std::string(*host), entry);
}

bool DosDirectory::NamesCollide() const {
  const DosNameMap* names = nullptr;
  // A directory whose names cannot be read counts as having no aliases.
  if (GetDosNames(host_path_, names, fd_) != 0) return false;
  return names->aliases() > 0;
}

int DosDirectory::RemoveFile(const std::string& host_name) {
  DosTreeEntry entry;
  RefreshDosUser();
  // No DOS name is passed, since only the kind and attributes are checked. The read-only attribute
  // blocks removal of anything except a link.
  if (int error = StatEntry(fd_, {}, host_name, entry)) return error;
  if (entry.is_directory) return EISDIR;
  if (!entry.is_link && (entry.data.attributes & kDosReadOnly)) return EACCES;
  if (Injected(PlatformCall::kUnlink) || ::unlinkat(fd_, host_name.c_str(), 0) != 0) return errno;
  NoteDosEntryRemoved(host_path_, host_name);
  return 0;
}

int DosDirectory::RemoveDirectory(const std::string& host_name) {
  DosTreeEntry entry;
  RefreshDosUser();
  if (int error = StatEntry(fd_, {}, host_name, entry)) return error;
  if (!entry.is_directory) return ENOTDIR;
  if (entry.data.attributes & kDosReadOnly) return EACCES;
  if (Injected(PlatformCall::kRmdir) || ::unlinkat(fd_, host_name.c_str(), AT_REMOVEDIR) != 0) {
    return errno;
  }
  NoteDosEntryRemoved(host_path_, host_name);
  // The removed directory's own cached names are dropped as well.
  ForgetDosNames(JoinHostPath(host_path_, host_name));
  return 0;
}

int DosDirectory::PutAway(const std::string& host_name) {
  DosTreeEntry entry;
  RefreshDosUser();
  if (int error = StatEntry(fd_, {}, host_name, entry)) return error;
  if (!entry.is_link && (entry.data.attributes & kDosReadOnly)) return EACCES;
  // With the trash in use, the entry moves there under its own name; otherwise it is unlinked,
  // with AT_REMOVEDIR for a directory.
  if (TrashUsed()) {
    if (int error = MoveToTrashAt(fd_, host_path_, host_name, host_name)) return error;
  } else if (Injected(PlatformCall::kUnlink) ||
             ::unlinkat(fd_, host_name.c_str(), entry.is_directory ? AT_REMOVEDIR : 0) != 0) {
    return errno;
  }
  NoteDosEntryRemoved(host_path_, host_name);
  if (entry.is_directory) ForgetDosNames(JoinHostPath(host_path_, host_name));
  return 0;
}

int DosDirectory::MakeDirectory(const std::string& host_name) {
  // New directories get mode 0700.
  if (Injected(PlatformCall::kMkdir) || ::mkdirat(fd_, host_name.c_str(), 0700) != 0) return errno;
  NoteDosEntryAdded(host_path_, host_name);
  return 0;
}

int DosDirectory::SetPermissions(uint32_t mode) {
  if (Injected(PlatformCall::kSetAttributes)) return errno;
  // The mask 01777 keeps the permission and sticky bits and drops the set-user and set-group ID
  // bits.
  return ::fchmod(fd_, static_cast<mode_t>(mode & 01777)) == 0 ? 0 : errno;
}

int DosDirectory::OpenFile(const std::string& host_name, int& handle) const {
  int fd = RetryWithHandleRecycling([&] {
    if (Injected(PlatformCall::kOpen)) return -1;
    // O_NONBLOCK keeps the open from waiting on a FIFO or device. The descriptor then goes to
    // KeepRegularHandle, whose result is returned.
    return ::openat(fd_, host_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return errno;
  return KeepRegularHandle(fd, handle);
}

int DosDirectory::ReadLink(const std::string& host_name, std::string& target) const {
  std::string buffer(256, '\0');
  // A result that fills the buffer may have been cut short, so the buffer doubles (256, 512, ...)
  // until the link text fits with room to spare.
  for (;;) {
    ssize_t n = ::readlinkat(fd_, host_name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

DosPendingEntry::~DosPendingEntry() {
  Discard();
}

int DosPendingEntry::CreateFile(int& handle) {
  // Up to 16 fresh random names are tried. O_EXCL together with O_NOFOLLOW never opens an existing
  // entry or link, and only EEXIST moves on to another name.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Noted before it is made, so that an ending signal right after it cannot leave it
    // behind; a name found taken is forgotten at once.
    temp_name_ = TempName("copy");
    NoteTemporary();
    int fd = RetryWithHandleRecycling([&] {
      if (Injected(PlatformCall::kOpen)) return -1;
      return ::openat(directory_.fd_, temp_name_.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    });
    if (fd >= 0) {
      handle = fd;
      return 0;
    }
    const int error = errno;
    ForgetTemporary();
    temp_name_.clear();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int DosPendingEntry::CreateLink(const std::string& target) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The injected fault is checked on each attempt, before a name is noted.
    if (Injected(PlatformCall::kSymlink)) return errno;
    temp_name_ = TempName("link");
    NoteTemporary();  // before it is made, as for a file
    if (::symlinkat(target.c_str(), directory_.fd_, temp_name_.c_str()) == 0) return 0;
    const int error = errno;
    ForgetTemporary();
    temp_name_.clear();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

namespace {
// Renames within a directory, never replacing an entry.
int RenameNoReplaceAt(int fd, const std::string& from, const std::string& to) {
  if (Injected(PlatformCall::kRename)) return errno;
  // With RENAME_NOREPLACE, an existing target fails instead of being replaced; the other errors
  // checked next are those of a system that rejects the flag.
  if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // The file system cannot refuse to replace by itself; a hard link can.
  if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0) return errno;
  ::unlinkat(fd, from.c_str(), 0);
  return 0;
}
}  // namespace

int DosPendingEntry::Commit(const std::string& host_name, const std::string* replaced) {
  // With nothing pending, the result is ENOENT.
  if (temp_name_.empty()) return ENOENT;
  int fd = directory_.fd_;
  // The entry it replaces steps aside first and comes back if the new one cannot take
  // the name, so that a failure leaves the old one as it was.
  std::string aside;
  // Take a replaced entry "A": it is renamed to ".qim-old-…", the temporary is renamed to "A", and
  // then the aside is put away. If the second rename fails, the aside goes back to "A".
  if (replaced != nullptr) {
    aside = TempName("old");
    if (int error = RenameNoReplaceAt(fd, *replaced, aside)) return error;
  }
  if (int error = RenameNoReplaceAt(fd, temp_name_, host_name)) {
    if (replaced != nullptr) RenameNoReplaceAt(fd, aside, *replaced);
    return error;
  }
  if (replaced != nullptr) {
    if (int error = PutAsideAway(aside, *replaced)) {
      // The old entry comes back and the new one stays pending.
      RenameNoReplaceAt(fd, host_name, temp_name_);
      RenameNoReplaceAt(fd, aside, *replaced);
      return error;
    }
    // The cache learns of the removal only once the old entry has been put away.
    NoteDosEntryRemoved(directory_.host_path_, *replaced);
  }
  // The entry is now committed, so its partial-file note is dropped and the cache is told of the
  // new name.
  ForgetTemporary();
  temp_name_.clear();
  NoteDosEntryAdded(directory_.host_path_, host_name);
  return 0;
}

int DosPendingEntry::PutAsideAway(const std::string& aside, const std::string& original) {
  // trash_failed_ records whether moving the aside to the trash failed. Without the trash, the
  // aside is simply unlinked and 0 is returned.
  trash_failed_ = false;
  if (!TrashUsed()) {
    ::unlinkat(directory_.fd_, aside.c_str(), 0);
    return 0;
  }
  int error = MoveToTrashAt(directory_.fd_, directory_.host_path_, aside, original);
  trash_failed_ = error != 0;
  return error;
}

void DosPendingEntry::Discard() {
  // Only an uncommitted entry still has a name, and its note is dropped before the unlink.
  if (temp_name_.empty()) return;
  ForgetTemporary();
  ::unlinkat(directory_.fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
}

void DosPendingEntry::NoteTemporary() {
  // note_ keeps what NotePartialFile returned, for ForgetTemporary; it is -1 once forgotten.
  note_ = NotePartialFile(directory_.fd_, temp_name_.c_str());
}

void DosPendingEntry::ForgetTemporary() {
  ForgetPartialFile(note_);
  note_ = -1;
}

int DosGetFileMode(int handle, uint32_t& mode) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  // This is the whole st_mode, file type bits included.
  mode = st.st_mode;
  return 0;
}

int DosDirectory::IdentityChain(std::vector<DosIdentity>& chain) const {
  // The chain starts at this directory and ends at the root, which is found when ".." gives the
  // same device and inode as the last entry. The O_PATH descriptors serve only for fstat, each is
  // closed once its parent is open, and fd_ itself is never closed. After kMaxChainDepth steps,
  // the chain so far is returned with 0.
  chain.clear();
  DosIdentity here;
  if (int error = Identity(here)) return error;
  chain.push_back(here);
  // Climbing by ".." from the handle gives the directories really above it, not those of
  // the path it was reached by.
  int fd = fd_;
  for (int depth = 0; depth < kMaxChainDepth; ++depth) {
    int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd != fd_) ::close(fd);
    if (parent < 0) return errno;
    fd = parent;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    DosIdentity next{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (next == chain.back()) break;  // the root is its own parent
    chain.push_back(next);
  }
  if (fd != fd_) ::close(fd);
  return 0;
}

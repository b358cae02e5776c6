/*
 * Turns host directory entries into the DOS view's find data and runs find first / find next
 * searches. Start resolves the DOS directory, opens it, takes its name map from GetDosNames and
 * packs the matching names into one buffer. An EntryStats object then looks the candidates up by
 * host name, and Next turns each result into DosFindData through MakeDosFindData, skipping entries
 * whose attributes were not asked for. The read-only attribute depends on the effective user and
 * groups held in cached_user, which RefreshDosUser takes again.
 */
#include "platform/dos_find.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos_dir_cache.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/entry_stats.h"
#include "platform/host_path_at.h"
#include "platform/mask.h"

namespace {
// The user's identity for the read-only attribute.
struct User {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// uid -1 marks that no identity was taken yet; MakeDosFindData refreshes when it still sees it.
User cached_user{static_cast<uid_t>(-1), static_cast<gid_t>(-1), {}};

// Whether the user may write the entry by its permission bits. Root may write anything,
// but an entry without any write bit still counts as read-only, as on DOS.
bool UserMayWrite(const struct stat& st) {
  const User& user = cached_user;
  // Root is read-only only without any write bit: 0444 is read-only for root, 0200 is not.
  if (user.uid == 0) return (st.st_mode & 0222) != 0;
  // Only one class decides: an owner without S_IWUSR is read-only even when group or others may
  // write.
  if (st.st_uid == user.uid) return (st.st_mode & S_IWUSR) != 0;
  bool in_group = st.st_gid == user.gid;
  // The primary group or any supplementary group counts.
  for (gid_t g : user.groups) in_group = in_group || g == st.st_gid;
  if (in_group) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// The target text of the link `name` in the directory `fd`; empty when it cannot be read.
void ReadLinkText(int fd, const char* name, std::string& target) {
  // Doubles whenever readlinkat fills the whole buffer, which may mean the text was cut: a
  // 300-byte target reads 256, grows to 512, then fits.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(fd, name, buffer.data(), buffer.size());
    if (n < 0) {
      target.clear();
      return;
    }
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

void RefreshDosUser() {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  // Supplementary groups are taken again only when the effective uid or gid changed.
  if (uid == cached_user.uid && gid == cached_user.gid) return;
  cached_user.uid = uid;
  cached_user.gid = gid;
  int count = ::getgroups(0, nullptr);
  cached_user.groups.assign(count > 0 ? count : 0, 0);
  // A failing call returns -1, which leaves the list empty.
  if (count > 0) count = ::getgroups(count, cached_user.groups.data());
  cached_user.groups.resize(count > 0 ? count : 0);
}

void MakeDosFindData(std::string dos_name, std::string host_name, const struct stat& entry,
                     const struct stat* target, DosFindData& data) {
  if (cached_user.uid == static_cast<uid_t>(-1)) RefreshDosUser();
  const struct stat& shown = target != nullptr ? *target : entry;
  uint8_t attributes = 0;
  // Exactly one of directory, archive or system is set, from the shown type.
  if (S_ISDIR(shown.st_mode)) {
    attributes |= kDosDirectory;
  } else if (S_ISREG(shown.st_mode)) {
    attributes |= kDosArchive;
  } else {
    attributes |= kDosSystem;
  }
  if (!S_ISLNK(shown.st_mode) && !UserMayWrite(shown)) attributes |= kDosReadOnly;
  // Hidden comes from the DOS name, so an empty name, as a drive root gets, is never hidden.
  if (!dos_name.empty() && dos_name[0] == '.') attributes |= kDosHidden;

  data.name = std::move(dos_name);
  data.host_name = std::move(host_name);
  data.attributes = attributes;
  // Taken from entry, not shown, so a link that resolves still reports being a link.
  data.is_symlink = S_ISLNK(entry.st_mode);
  data.link_target.clear();
  data.mtime = shown.st_mtim;
  data.ctime = shown.st_ctim;
  DosDateTime packed = PackDosDateTime(shown.st_mtim.tv_sec);
  data.date = packed.date;
  data.time = packed.time;
  data.size = S_ISREG(shown.st_mode) ? static_cast<uint64_t>(shown.st_size) : 0;
  data.device = shown.st_dev;
  data.inode = shown.st_ino;
  data.mode = shown.st_mode;
}

DosFind::DosFind() = default;

DosFind::~DosFind() {
  Close();
}

DosFind::DosFind(DosFind&& other) noexcept {
  *this = std::move(other);
}

DosFind& DosFind::operator=(DosFind&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    stats_ = std::move(other.stats_);
    error_ = other.error_;
    attributes_ = other.attributes_;
    next_ = other.next_;
    names_ = std::move(other.names_);
    candidates_ = std::move(other.candidates_);
  }
  return *this;
}

void DosFind::Close() {
  // The look-up threads use the handle and the names.
  stats_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  names_ = {};
  candidates_ = {};
  next_ = 0;
}

int DosFind::Start(std::string_view directory, std::string_view mask, uint8_t attributes) {
  Close();
  error_ = 0;
  attributes_ = attributes;
  RefreshDosUser();
  ResolvedPath resolved;
  if (int error = ResolveDosPath(directory, resolved)) return error;
  if (!resolved.exists) return ENOENT;
  fd_ = OpenHostDirectory(resolved.host);
  if (fd_ < 0) return errno;
  const DosNameMap* names = nullptr;
  // On failure the directory just opened is closed again.
  if (int error = GetDosNames(resolved.host, names, fd_)) {
    Close();
    return error;
  }
  MaskMatcher matcher(mask);
  // With an incomplete mask the search has no candidates, so Next gives nothing.
  if (!matcher.complete()) return 0;
  // Sized first, so that the buffers take no more than they hold.
  size_t bytes = 0;
  size_t count = 0;
  names->ForEach([&](std::string_view dos, std::string_view host) {
    if (!matcher.Matches(dos)) return;
    // Two bytes for the two ending zeros: DOS "A.TXT" with host "a.txt" takes 12.
    bytes += dos.size() + host.size() + 2;
    ++count;
  });
  // Offsets into names_ are kept as uint32_t, so a larger buffer could not be indexed.
  if (bytes > UINT32_MAX) {
    Close();
    return ENOMEM;
  }
  names_.reserve(bytes);
  candidates_.reserve(count);
  names->ForEach([&](std::string_view dos, std::string_view host) {
    if (!matcher.Matches(dos)) return;
    candidates_.push_back(static_cast<uint32_t>(names_.size()));
    names_.insert(names_.end(), dos.begin(), dos.end());
    names_.push_back('\0');
    names_.insert(names_.end(), host.begin(), host.end());
    names_.push_back('\0');
  });
  // The names stay in place: moving a vector moves its buffer.
  const char* text = names_.data();
  const uint32_t* at = candidates_.data();
  // EntryStats gets the directory handle, the count and a way to reach candidate i's host name.
  stats_ = std::make_unique<EntryStats>(fd_, candidates_.size(), [text, at](size_t i) {
    const char* dos = text + at[i];
    return dos + std::strlen(dos) + 1;
  });
  return 0;
}

bool DosFind::Next(DosFindData& data) {
  constexpr uint8_t kSelective = kDosHidden | kDosSystem | kDosDirectory;
  while (next_ < candidates_.size()) {
    const EntryStat& found = stats_->Get(next_);
    const char* dos = names_.data() + candidates_[next_++];
    const char* host = dos + std::strlen(dos) + 1;
    if (found.error != 0) {
      if (found.error == ENOENT) continue;  // gone since the directory was read
      // Any other error ends the search; error() then tells it.
      error_ = found.error;
      Close();
      return false;
    }
    struct stat shown {};
    shown.st_mode = found.mode;
    shown.st_uid = found.uid;
    shown.st_gid = found.gid;
    shown.st_size = static_cast<off_t>(found.size);
    shown.st_dev = found.device;
    shown.st_ino = found.inode;
    shown.st_mtim = found.mtime;
    shown.st_ctim = found.ctime;
    // A link that resolves is described by its target.
    struct stat link {};
    link.st_mode = S_IFLNK | 0777;
    // A link whose looked-up mode is not a link was followed; a link stat with mode S_IFLNK | 0777
    // is then passed as entry, so is_symlink is true while the target is shown.
    const bool resolved_link = found.is_symlink && !S_ISLNK(found.mode);
    MakeDosFindData(dos, host, resolved_link ? link : shown, resolved_link ? &shown : nullptr,
                    data);
    // With attributes_ = kDosDirectory a directory passes but ".PROFILE", hidden, does not;
    // archive and read-only never exclude.
    if ((data.attributes & kSelective & ~attributes_) != 0) continue;
    // A link's version carries its target text.
    if (found.is_symlink) ReadLinkText(fd_, host, data.link_target);
    return true;
  }
  // error_ stays 0 here, so error() tells an exhausted search from a failed one.
  Close();
  return false;
}

int DosLookUp(std::string_view path, DosFindData& data) {
  RefreshDosUser();
  ResolvedPath resolved;
  if (int error = ResolveDosPath(path, resolved)) return error;
  if (!resolved.exists) return ENOENT;
  struct stat entry, target;
  if (int error = HostStat(resolved.host, entry, false)) return error;
  bool resolves = S_ISLNK(entry.st_mode) && HostStat(resolved.host, target, true) == 0;
  std::string dos_name = resolved.is_root() ? std::string() : resolved.dos_name;
  std::string host_name = resolved.is_root() ? std::string() : resolved.host_name;
  MakeDosFindData(std::move(dos_name), std::move(host_name), entry, resolves ? &target : nullptr,
                  data);
  return 0;
}

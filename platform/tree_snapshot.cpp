/*
 * Reads a directory tree into a TreeSnapshot by walking directory handles depth first. Each
 * directory's listing is added between BeginChildren and EndChildren, and its subdirectories are
 * walked only after EndChildren. This keeps every directory's children contiguous and lets
 * EndChildren sort and de-alias them in place. WalkTreesInParallel resolves every DOS path on the
 * calling thread first. It then walks each resolvable job into its own snapshot, one thread per
 * job, with the first job walked on the calling thread.
 */
#include "platform/tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/dos_find.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"

namespace {

// A name that is a prefix of the other sorts first: "AB" against "ABC" gives 0 - 1 = -1. Bytes of
// 0x80 and above are negative as signed characters, so they sort before ASCII.
int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a == '\0' || *b == '\0') return (*a != '\0') - (*b != '\0');
    if (*a != *b) return static_cast<signed char>(*a) - static_cast<signed char>(*b);
  }
}

// The DOS name of a host name into `out`, without allocating for the usual plain names.
void DosNameInto(const char* host, std::string& out) {
  // Plain ASCII is upper-cased and backslashes become underscores, so "read\me.txt" gives
  // "READ_ME.TXT". Any byte of 0x80 or above throws away the partial result and converts the whole
  // name.
  out.clear();
  for (const char* p = host; *p != '\0'; ++p) {
    char c = *p;
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = DosNameFromHost(host);
      return;
    }
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c == '\\') {
      c = '_';
    }
    out += c;
  }
}

// The target text of the link `name` in the directory `fd`: 0, or the errno.
int ReadLinkAt(int fd, const char* name, std::string& target) {
  std::string buffer(256, '\0');
  // readlinkat neither terminates the text nor reports truncation, so a filled buffer is doubled
  // and read again until the text fits with room to spare.
  for (;;) {
    const ssize_t n = ::readlinkat(fd, name, buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

class TreeWalker {
 public:
  TreeWalker(TreeSnapshot& snapshot, const std::atomic<bool>* cancel)
      : snapshot_(snapshot), cancel_(cancel) {}

  // Walks the open directory `fd` (taken over) as entry `index`.
  void WalkDirectory(int fd, std::uint32_t index) {
    // The handle is owned from entry, so each early return closes it; after fdopendir succeeds,
    // closedir closes it instead.
    if (Cancelled()) {
      snapshot_.SetError(index, ECANCELED);
      ::close(fd);
      return;
    }
    if (int injected = InjectedFault(PlatformCall::kTreeWalk)) {
      snapshot_.SetError(index, injected);
      ::close(fd);
      return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      snapshot_.SetError(index, errno);
      ::close(fd);
      return;
    }
    const int dir_fd = ::dirfd(dir);
    // Recursion waits until EndChildren, so no grandchild is ever added inside this directory's
    // open range.
    snapshot_.BeginChildren(index);
    int error = 0;
    for (;;) {
      // readdir signals both the end and an error with null, so errno must be cleared first to
      // tell them apart.
      errno = 0;
      const dirent* found = ::readdir(dir);
      if (found == nullptr) {
        error = errno;
        break;
      }
      if (Cancelled()) {
        error = ECANCELED;
        break;
      }
      const char* host = found->d_name;
      if (host[0] == '.' && (host[1] == '\0' || (host[1] == '.' && host[2] == '\0'))) continue;
      struct stat own, target;
      if (::fstatat(dir_fd, host, &own, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since the directory was read
        error = errno;
        // Other stat failures are recorded but the listing goes on; the last such errno is the one
        // kept.
        continue;
      }
      const bool is_link = S_ISLNK(own.st_mode);
      // A link that resolves is described by its target's stat; a dangling link passes null and is
      // described by the link itself.
      const bool resolves = is_link && ::fstatat(dir_fd, host, &target, 0) == 0;
      MakeDosFindData(std::string(), std::string(), own, resolves ? &target : nullptr, data_);
      DosNameInto(host, dos_name_);
      TreeSnapshot::Entry& entry = snapshot_.AddChild(dos_name_, host);
      // Names beginning with a dot are also marked hidden.
      entry.attributes = data_.attributes | (dos_name_[0] == '.' ? kDosHidden : 0);
      entry.date = data_.date;
      entry.time = data_.time;
      entry.size = data_.size;
      entry.mtime = data_.mtime.tv_sec;
      entry.mode = static_cast<std::uint16_t>(data_.mode & 07777);
      if (is_link) {
        // Links are compared by their target text.
        if (ReadLinkAt(dir_fd, host, target_) != 0) target_.clear();
        // The entry just added is the last one, at size() - 1.
        snapshot_.SetLinkTarget(snapshot_.size() - 1, target_);
      }
    }
    snapshot_.EndChildren();
    // Set after EndChildren, so a directory that failed partway still keeps the children read
    // before the error.
    if (error != 0) snapshot_.SetError(index, error);

    const TreeSnapshot::Entry& self = snapshot_.entry(index);
    // The range is copied out because the recursive walks below append to the entry array, which
    // can move `self`.
    const std::uint32_t first = self.first_child;
    const std::uint32_t end = first + self.child_count;
    for (std::uint32_t child = first; child < end; ++child) {
      const TreeSnapshot::Entry& entry = snapshot_.entry(child);
      if (!snapshot_.IsDirectory(child) || entry.is_link) continue;
      // O_NOFOLLOW makes the open fail if the name has become a link since it was listed. The
      // failure is kept on that child and the walk goes on.
      int child_fd = ::openat(dir_fd, snapshot_.host_name(child),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child_fd < 0) {
        snapshot_.SetError(child, errno);
        continue;
      }
      WalkDirectory(child_fd, child);
    }
    ::closedir(dir);
  }

 private:
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

  TreeSnapshot& snapshot_;
  const std::atomic<bool>* cancel_;
  // Reused for every entry so that each listing does not allocate afresh.
  DosFindData data_;
  std::string dos_name_;
  std::string target_;
};

void WalkOne(TreeWalkJob& job, const std::string& host_path) {
  struct stat own;
  // With root_link_as_entry set, a root link only gets its target recorded on entry 0 and is not
  // walked. Otherwise open follows the root.
  if (job.root_link_as_entry && ::lstat(host_path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    std::string target;
    if (ReadLinkAt(AT_FDCWD, host_path.c_str(), target) != 0) target.clear();
    job.snapshot->SetLinkTarget(0, target);
    return;
  }
  int fd = ::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    job.error = errno;
    return;
  }
  TreeWalker walker(*job.snapshot, job.cancel);
  walker.WalkDirectory(fd, 0);
  // The root's own error is the job's result: ECANCELED, an injected fault, or a read failure.
  job.error = job.snapshot->entry(0).error;
}

}  // namespace

void TreeSnapshot::Reset() {
  // The arena starts with one '\0', so offset 0 is an empty string; a non-link's link_target reads
  // as "". Entry 0, the root, is a directory and its own parent.
  arena_.assign(1, '\0');
  entries_.assign(1, Entry{});
  spelled_ = true;
  entries_[0].attributes = kDosDirectory;
  parents_.assign(1, 0);
}

void TreeSnapshot::SetLinkTarget(std::uint32_t index, std::string_view target) {
  Entry& entry = entries_[index];
  entry.is_link = true;
  entry.link_target = static_cast<std::uint32_t>(arena_.size());
  // The target is stored nul-terminated like every name in the arena.
  arena_.append(target);
  arena_.push_back('\0');
}

void TreeSnapshot::BeginChildren(std::uint32_t directory) {
  open_directory_ = directory;
  open_first_ = size();
}

TreeSnapshot::Entry& TreeSnapshot::AddChild(std::string_view dos_name, std::string_view host_name) {
  Entry entry;
  // base_name keeps this first DOS name even if EndChildren later swaps `name` for an alias. The
  // host name shares the same bytes when it is spelled identically.
  entry.name = static_cast<std::uint32_t>(arena_.size());
  entry.base_name = entry.name;
  arena_.append(dos_name);
  arena_.push_back('\0');
  if (host_name == dos_name) {
    entry.host_name = entry.name;
  } else {
    entry.host_name = static_cast<std::uint32_t>(arena_.size());
    arena_.append(host_name);
    arena_.push_back('\0');
  }
  entries_.push_back(entry);
  parents_.push_back(open_directory_);
  return entries_.back();
}

void TreeSnapshot::EndChildren() {
  auto first = entries_.begin() + open_first_;
  auto by_name = [this](const Entry& a, const Entry& b) {
    return CompareNames(arena_.data() + a.name, arena_.data() + b.name) < 0;
  };
  // Sorting entries without parents_ is sound because every child in this range has the same
  // parent. None of them has children yet, so no first_child offset is disturbed.
  std::sort(first, entries_.end(), by_name);
  bool collided = false;
  for (auto it = first; it != entries_.end() && !collided; ++it) {
    // After sorting, a pair in which the first is not less than the next has equal names.
    collided = it + 1 != entries_.end() && !by_name(*it, *(it + 1));
  }
  if (collided) {
    // Host names that share a DOS name get the aliases the DOS view gives them.
    std::vector<std::string> host_names;
    for (auto it = first; it != entries_.end(); ++it) {
      host_names.emplace_back(arena_.data() + it->host_name);
    }
    // The map is built from every host name in the directory, so each collision gets the alias the
    // DOS view would give it.
    DosNameMap names;
    names.Build(host_names);
    for (auto it = first; it != entries_.end(); ++it) {
      std::optional<std::string_view> dos = names.FindDos(arena_.data() + it->host_name);
      if (!dos || *dos == arena_.data() + it->name) continue;
      entries_[open_directory_].has_aliases = true;
      it->name = static_cast<std::uint32_t>(arena_.size());
      arena_.append(*dos);
      arena_.push_back('\0');
    }
    first = entries_.begin() + open_first_;
    std::sort(first, entries_.end(), by_name);
    // Whatever still shares a name is dropped: the DOS view shows each name once.
    auto last = std::unique(first, entries_.end(), [&](const Entry& a, const Entry& b) {
      return !by_name(a, b) && !by_name(b, a);
    });
    entries_.erase(last, entries_.end());
    parents_.resize(entries_.size());
  }
  Entry& directory = entries_[open_directory_];
  directory.first_child = open_first_;
  directory.child_count = size() - open_first_;
}

void WalkTreesInParallel(std::vector<TreeWalkJob>& jobs) {
  // The DOS view's name cache and user identity belong to this thread: resolve and take
  // them up before the walkers start.
  RefreshDosUser();
  std::vector<std::string> hosts(jobs.size());
  std::vector<size_t> ready;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Every snapshot is reset, including those of jobs that fail to resolve.
    jobs[i].snapshot->Reset();
    ResolvedPath resolved;
    jobs[i].error = ResolveDosPath(jobs[i].dos_path, resolved);
    if (jobs[i].error == 0 && !resolved.exists) jobs[i].error = ENOENT;
    if (jobs[i].error != 0) continue;
    hosts[i] = resolved.host;
    ready.push_back(i);
  }
  std::vector<std::thread> threads;
  // hosts is never resized after this, so the references the threads capture stay valid. Each
  // thread writes only its own job and snapshot.
  for (size_t k = 1; k < ready.size(); ++k) {
    size_t i = ready[k];
    threads.emplace_back([&jobs, &hosts, i] { WalkOne(jobs[i], hosts[i]); });
  }
  if (!ready.empty()) WalkOne(jobs[ready[0]], hosts[ready[0]]);
  for (std::thread& thread : threads) thread.join();
}

int ResolveTreeRoot(const std::string& dos_path, std::string& host) {
  RefreshDosUser();
  ResolvedPath resolved;
  int error = ResolveDosPath(dos_path, resolved);
  if (error == 0 && !resolved.exists) error = ENOENT;
  if (error == 0) host = resolved.host;
  return error;
}

void WalkHostTree(TreeWalkJob& job, const std::string& host) {
  job.snapshot->Reset();
  // The error is cleared here because WalkOne sets it only on some paths, such as a root taken as
  // a link.
  job.error = 0;
  WalkOne(job, host);
}

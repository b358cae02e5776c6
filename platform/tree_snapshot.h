#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A whole directory tree as the DOS view shows it, read once into compact storage: every
// name in one text arena and every entry in one array, the entries of each directory next
// to each other in DOS name order (byte by byte as signed characters, as listings sort).
// Entry 0 is the root. Comparing trees walks these arrays, never the disk.
class TreeSnapshot {
 public:
  struct Entry {
    std::uint32_t name = 0;       // offset of the DOS name in the arena
    std::uint32_t base_name = 0;  // the DOS name the host name maps to, before any alias
    std::uint32_t host_name = 0;  // offset of the host name in the arena
    std::uint32_t first_child = 0;
    std::uint32_t child_count = 0;
    std::int64_t mtime = 0;  // modification time, seconds
    std::uint64_t size = 0;
    std::uint16_t date = 0;  // packed DOS date and time
    std::uint16_t time = 0;
    std::uint8_t attributes = 0;
    bool is_link = false;  // a symbolic link, shown as what it leads to but never walked into
    std::uint32_t link_target = 0;  // for a link: offset of its target text in the arena
    int error = 0;                  // for a directory: the errno why it could not be read
    bool has_aliases = false;       // for a directory: some children have aliases as names
    std::uint16_t mode = 0;         // the host's permission bits (07777)
  };

  // Starts an empty snapshot holding only the root.
  void Reset();

  // False when the host names are only made from the DOS names (a place inside an
  // archive): they are no spelling of their own.
  bool spelled() const { return spelled_; }
  void set_spelled(bool spelled) { spelled_ = spelled; }

  const Entry& entry(std::uint32_t index) const { return entries_[index]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  const char* name(std::uint32_t index) const { return arena_.data() + entries_[index].name; }
  const char* host_name(std::uint32_t index) const {
    return arena_.data() + entries_[index].host_name;
  }
  const char* base_name(std::uint32_t index) const {
    return arena_.data() + entries_[index].base_name;
  }
  bool IsDirectory(std::uint32_t index) const { return (entries_[index].attributes & 0x10) != 0; }
  // A directory that is not a link: one that is walked.
  bool IsRealDirectory(std::uint32_t index) const {
    return IsDirectory(index) && !entries_[index].is_link;
  }
  // The target text of a link ("" for anything else).
  const char* link_target(std::uint32_t index) const {
    return arena_.data() + entries_[index].link_target;
  }

  // The parent of every entry (the root's is itself), for the paths of entries.
  std::uint32_t parent(std::uint32_t index) const { return parents_[index]; }

  // Filling a snapshot. A directory's children are added in one go: BeginChildren, then
  // AddChild for each, then EndChildren, which sorts them by DOS name and keeps the first
  // of any equal names.
  void BeginChildren(std::uint32_t directory);
  Entry& AddChild(std::string_view dos_name, std::string_view host_name);
  void EndChildren();
  void SetError(std::uint32_t directory, int error) { entries_[directory].error = error; }
  // Makes an entry a link with the target text.
  void SetLinkTarget(std::uint32_t index, std::string_view target);

 private:
  std::string arena_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> parents_;
  std::uint32_t open_directory_ = 0;
  std::uint32_t open_first_ = 0;
  bool spelled_ = true;
};

// Walks the tree at a DOS path below it into a snapshot, through directory handles: every
// subdirectory is opened relative to its parent's handle without following a link, and
// symbolic links are listed (as what they lead to) but never walked into. A subdirectory
// that cannot be read keeps its errno in the snapshot and the walk goes on. 0, or the errno
// why the root itself cannot be read.
// A walk whose `cancel` flag (when given) turns true stops at the next entry or
// directory with ECANCELED.
struct TreeWalkJob {
  std::string dos_path;
  TreeSnapshot* snapshot = nullptr;
  int error = 0;
  const std::atomic<bool>* cancel = nullptr;
  // A root that is a symbolic link is taken as that link, not walked (a root given by the
  // user is followed).
  bool root_link_as_entry = false;
};

// Resolves each job's path, then walks the trees at the same time, one thread each.
void WalkTreesInParallel(std::vector<TreeWalkJob>& jobs);

// The two halves of a walk for work off the main thread. Resolving belongs to the main
// thread (the DOS view's name cache and user identity live there): the host path of a
// DOS path, 0 or the errno. Walking a resolved root is safe on any thread.
int ResolveTreeRoot(const std::string& dos_path, std::string& host);
void WalkHostTree(TreeWalkJob& job, const std::string& host);

#include "files/compared_trees.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>

#include "core/item.h"
#include "core/list.h"
#include "files/archive_listing.h"
#include "files/archive_type.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "listing/file_entry.h"
#include "platform/diagnostic.h"
#include "platform/dos_names.h"
#include "platform/dos_time.h"
#include "platform/process_basics.h"

namespace {
constexpr std::size_t kHashChunk = 64 * 1024;
}  // namespace

ComparedTrees::ComparedTrees() : hash_state_(XXH3_createState()) {}

ComparedTrees::~ComparedTrees() {
  XXH3_freeState(static_cast<XXH3_state_t*>(hash_state_));
}

std::vector<const TreeSnapshot*> ComparedTrees::snapshots() const {
  std::vector<const TreeSnapshot*> all;
  for (const auto& tree : trees_) all.push_back(&tree->snapshot);
  return all;
}

int ComparedTrees::ReadI(const std::vector<std::string>& texts, std::string& problems) {
  trees_.clear();
  std::vector<TreeWalkJob> jobs;
  std::vector<std::size_t> walked;
  for (const std::string& text : texts) {
    auto tree = std::make_unique<Tree>();
    tree->root = AdoptRef(PathName::FromTextU(text));
    tree->in_archive = MFindArchiveI(tree->root.get(), nullptr, nullptr) != 0;
    if (!tree->in_archive) {
      jobs.push_back({tree->root->DosText(), &tree->snapshot, 0});
      walked.push_back(trees_.size());
    }
    trees_.push_back(std::move(tree));
  }
  WalkTreesInParallel(jobs);

  int result = 0;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const Tree& tree = *trees_[walked[j]];
    std::uint32_t where = 0;
    int error = jobs[j].error != 0 ? jobs[j].error : tree.snapshot.FirstError(where);
    if (error == 0) continue;
    result = std::max(result, jobs[j].error != 0 ? 2 : 1);
    std::string path = tree.root->DisplayText();
    if (where != 0) {
      Ref<PathName> entry = AdoptRef(EntryPathU(walked[j], where));
      path = entry->DisplayText();
    }
    const char* reason = PlatformErrorText(error);
    problems += path + ": " + (reason != nullptr ? reason : "cannot be read") + "\n";
  }
  for (auto& tree : trees_) {
    if (!tree->in_archive) continue;
    tree->snapshot.Reset();
    if (ReadArchiveDirectoryI(*tree, tree->root.get(), 0, problems) != 0) {
      result = std::max(result, tree->snapshot.entry(0).error != 0 ? 2 : 1);
    }
  }
  return result;
}

int ComparedTrees::ReadArchiveDirectoryI(Tree& tree, PathName* path, std::uint32_t directory,
                                         std::string& problems) {
  std::vector<HashItem*> entries;
  if (ReadArchiveEntriesI(path, 0, "*.*", entries) != 0) {
    tree.snapshot.SetError(directory, EIO);
    problems += path->DisplayText() + ": unreadable\n";
    return 1;
  }
  TreeSnapshot& snapshot = tree.snapshot;
  snapshot.BeginChildren(directory);
  for (HashItem* item : entries) {
    auto* entry = static_cast<FileEntry*>(item);
    List* versions = entry->versions();
    if (versions != nullptr && !versions->empty()) {
      auto* version = static_cast<FileVersion*>(versions->ElementAtP(0));
      TreeSnapshot::Entry& added = snapshot.AddChild(entry->name(), HostNameFromDos(entry->name()));
      added.attributes = version->attribute();
      added.date = version->date();
      added.time = version->time();
      added.size = static_cast<std::uint64_t>(version->size() < 0 ? 0 : version->size());
      added.mtime = UnpackDosDateTime(version->date(), version->time());
    }
    item->MDropV();
  }
  snapshot.EndChildren();
  int result = 0;
  const std::uint32_t first = snapshot.entry(directory).first_child;
  const std::uint32_t end = first + snapshot.entry(directory).child_count;
  for (std::uint32_t child = first; child < end; ++child) {
    if (!snapshot.IsDirectory(child)) continue;
    Ref<PathName> below = AdoptRef(path->ChildOrParentU(snapshot.name(child), ""));
    if (ReadArchiveDirectoryI(tree, below.get(), child, problems) != 0) result = 1;
  }
  return result;
}

PathName* ComparedTrees::EntryPathU(std::size_t tree, std::uint32_t entry) const {
  const Tree& t = *trees_[tree];
  std::vector<std::uint32_t> chain;
  for (std::uint32_t e = entry; e != 0; e = t.snapshot.parent(e)) chain.push_back(e);
  Ref<PathName> path = t.root;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path = AdoptRef(path->ChildOrParentU(t.snapshot.name(*it), ""));
  }
  return path.Release();
}

int ComparedTrees::HashContentI(std::size_t tree, std::uint32_t entry, std::uint64_t& hash) {
  Ref<PathName> path = AdoptRef(EntryPathU(tree, entry));
  Ref<OpenFile> file = AdoptRef(MOpenUOpenFile(path.get(), 0));
  if (!file) return EIO;
  auto* state = static_cast<XXH3_state_t*>(hash_state_);
  XXH3_64bits_reset(state);
  FileReader reader(file.get());
  unsigned char chunk[kHashChunk];
  for (;;) {
    std::size_t filled = 0;
    int c = 0;
    while (filled < kHashChunk && (c = reader.MNextI()) >= 0) {
      chunk[filled++] = static_cast<unsigned char>(c);
    }
    XXH3_64bits_update(state, chunk, filled);
    if (c < 0) break;
  }
  if (reader.failed()) {
    WriteDiagnostic(path->DisplayText() + ": read failed\n");
    return EIO;
  }
  hash = XXH3_64bits_digest(state);
  return 0;
}

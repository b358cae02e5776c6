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

int ComparedTrees::ReadI(const std::vector<std::string>& texts, std::vector<Problem>& problems) {
  trees_.clear();
  problems.clear();
  std::vector<TreeWalkJob> jobs;
  for (const std::string& text : texts) {
    auto tree = std::make_unique<Tree>();
    tree->root = PathName::FromTextU(text);
    tree->in_archive = MFindArchiveI(tree->root.get(), nullptr, nullptr) != 0;
    trees_.push_back(std::move(tree));
  }
  for (auto& tree : trees_) {
    if (!tree->in_archive) jobs.push_back({tree->root->DosText(), &tree->snapshot, 0});
  }
  WalkTreesInParallel(jobs);
  for (auto& tree : trees_) {
    if (!tree->in_archive) continue;
    tree->snapshot.Reset();
    ReadArchiveDirectoryI(*tree, tree->root.get(), 0);
  }

  int result = 0;
  std::size_t job = 0;
  for (std::size_t t = 0; t < trees_.size(); ++t) {
    const TreeSnapshot& snapshot = trees_[t]->snapshot;
    if (!trees_[t]->in_archive && jobs[job++].error != 0) {
      problems.push_back({t, 0, jobs[job - 1].error});
      result = 2;
      continue;
    }
    for (std::uint32_t e = 0; e < snapshot.size(); ++e) {
      if (snapshot.entry(e).error == 0) continue;
      problems.push_back({t, e, snapshot.entry(e).error});
      result = std::max(result, e == 0 ? 2 : 1);
    }
    // What could be read is compared, but the tree may lack anything past the damage.
    if (trees_[t]->damaged) {
      problems.push_back({t, 0, kListingPartial});
      result = std::max(result, 1);
    }
  }
  return result;
}

void ComparedTrees::ReadArchiveDirectoryI(Tree& tree, PathName* path, std::uint32_t directory) {
  std::vector<Ref<HashItem>> entries;
  const int read = ReadArchiveEntriesI(path, 0, "*.*", entries);
  if (read == 1) {
    tree.snapshot.SetError(directory, kListingUnusable);
    return;
  }
  if (read == 2) tree.damaged = true;
  TreeSnapshot& snapshot = tree.snapshot;
  snapshot.BeginChildren(directory);
  for (const Ref<HashItem>& item : entries) {
    auto* entry = static_cast<FileEntry*>(item.get());
    if (FileVersion* version = entry->VersionAtP(0)) {
      TreeSnapshot::Entry& added = snapshot.AddChild(entry->name(), HostNameFromDos(entry->name()));
      added.attributes = version->attribute();
      added.date = version->date();
      added.time = version->time();
      added.size = static_cast<std::uint64_t>(version->size() < 0 ? 0 : version->size());
      added.mtime = UnpackDosDateTime(version->date(), version->time());
    }
  }
  entries.clear();
  snapshot.EndChildren();
  const std::uint32_t first = snapshot.entry(directory).first_child;
  const std::uint32_t end = first + snapshot.entry(directory).child_count;
  for (std::uint32_t child = first; child < end; ++child) {
    if (!snapshot.IsDirectory(child)) continue;
    Ref<PathName> below = path->ChildOrParentU(snapshot.name(child), "");
    ReadArchiveDirectoryI(tree, below.get(), child);
  }
}

Ref<PathName> ComparedTrees::EntryPathU(std::size_t tree, std::uint32_t entry) const {
  const Tree& t = *trees_[tree];
  std::vector<std::uint32_t> chain;
  for (std::uint32_t e = entry; e != 0; e = t.snapshot.parent(e)) chain.push_back(e);
  Ref<PathName> path = t.root;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path = path->ChildOrParentU(t.snapshot.name(*it), "");
  }
  return path;
}

int ComparedTrees::HashContentI(std::size_t tree, std::uint32_t entry, std::uint64_t& hash) {
  Ref<PathName> path = EntryPathU(tree, entry);
  Ref<OpenFile> file = MOpenUOpenFile(path.get(), 0);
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

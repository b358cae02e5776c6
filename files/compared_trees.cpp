/*
 * Reads the trees to be compared and answers questions about the bytes of their files. ReadI
 * builds one TreeSnapshot per path. Trees on disk are walked together in parallel, and trees
 * inside archives are then read on this thread, directory by directory, from listings; the errors
 * of both are gathered into problems. CompareContentI first takes any answer that CompareAhead
 * stored in ahead_ under the same first copy. Otherwise it compares files on disk with
 * GroupByContent, and hashes each copy when any copy lacks a host path. Both rely on the host
 * roots that ReadI resolved.
 */
#include "files/compared_trees.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "core/item.h"
#include "core/list.h"
#include "files/archive_listing.h"
#include "files/archive_type.h"
#include "files/open_file.h"
#include "listing/file_entry.h"
#include "platform/block_reading.h"
#include "platform/dos_names.h"
#include "platform/dos_time.h"

namespace {
// Bytes asked for by each read in HashContentI.
constexpr std::size_t kHashChunk = 256 * 1024;
// Files compared at the same time: reading overlaps the waits of the disk and the work of
// the other threads.
constexpr unsigned kReadingThreads = 4;
}  // namespace

// Pointers into snapshots owned by trees_, valid until the next ReadI clears it.
std::vector<const TreeSnapshot*> ComparedTrees::snapshots() const {
  std::vector<const TreeSnapshot*> all;
  for (const auto& tree : trees_) all.push_back(&tree->snapshot);
  return all;
}

// Trees and problems from an earlier read are dropped first, which also invalidates pointers from
// snapshots().
int ComparedTrees::ReadI(const std::vector<std::string>& texts, std::vector<Problem>& problems) {
  trees_.clear();
  problems.clear();
  std::vector<TreeWalkJob> jobs;
  for (const std::string& text : texts) {
    auto tree = std::make_unique<Tree>();
    tree->root = PathName::FromTextU(text);
    // The root alone decides: a root at or inside an archive makes the whole tree an archive tree.
    tree->in_archive = MFindArchiveI(tree->root.get(), nullptr, nullptr) != 0;
    trees_.push_back(std::move(tree));
  }
  for (auto& tree : trees_) {
    if (tree->in_archive) continue;
    // jobs holds one job per tree on disk, in tree order; the result loop below pairs them again
    // by that order.
    jobs.push_back({tree->root->DosText(), &tree->snapshot, 0});
    // An unresolved root keeps host_root empty, so HostPath gives nothing and its files are hashed
    // through EntryPathU instead.
    if (ResolveTreeRoot(tree->root->DosText(), tree->host_root) != 0) tree->host_root.clear();
  }
  WalkTreesInParallel(jobs);
  for (auto& tree : trees_) {
    if (!tree->in_archive) continue;
    // Archive trees are read only after the walks end, one at a time on this thread, starting from
    // entry 0, the root.
    tree->snapshot.Reset();
    tree->snapshot.set_spelled(false);
    ReadArchiveDirectoryI(*tree, tree->root.get(), 0);
  }

  int result = 0;
  std::size_t job = 0;
  for (std::size_t t = 0; t < trees_.size(); ++t) {
    const TreeSnapshot& snapshot = trees_[t]->snapshot;
    // job advances only for trees on disk, matching how jobs was filled. A root that could not be
    // walked is reported once, and its entries are skipped.
    if (!trees_[t]->in_archive && jobs[job++].error != 0) {
      problems.push_back({t, 0, jobs[job - 1].error});
      result = 2;
      continue;
    }
    for (std::uint32_t e = 0; e < snapshot.size(); ++e) {
      if (snapshot.entry(e).error == 0) continue;
      problems.push_back({t, e, snapshot.entry(e).error});
      // An error at entry 0 counts 2, and deeper ones count 1; std::max keeps the worst, so errors
      // at entries 3 and 0 give 2.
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
  // A result of 1 marks the directory unusable and adds no children. A result of 2 still adds the
  // entries but marks the tree damaged.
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
      // A negative size is stored as 0.
      added.size = static_cast<std::uint64_t>(version->size() < 0 ? 0 : version->size());
      added.mtime = UnpackDosDateTime(version->date(), version->time());
    }
  }
  entries.clear();
  snapshot.EndChildren();
  // Subdirectories are read only after EndChildren, once this directory's children sit at
  // first_child .. first_child + child_count - 1.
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
  // Ancestors are gathered from the entry up to entry 0, then applied root first. Entry 0 itself
  // yields the root unchanged.
  for (std::uint32_t e = entry; e != 0; e = t.snapshot.parent(e)) chain.push_back(e);
  Ref<PathName> path = t.root;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path = path->ChildOrParentU(t.snapshot.name(*it), "");
  }
  return path;
}

std::string ComparedTrees::HostPath(std::size_t tree, std::uint32_t entry) const {
  const Tree& t = *trees_[tree];
  // Empty for archive trees and unresolved roots; otherwise the resolved root joined by '/' to the
  // entry's relative path.
  if (t.in_archive || t.host_root.empty()) return {};
  return t.host_root + '/' + TreeComparison::RelativePath(t.snapshot, entry);
}

int ComparedTrees::HashContentI(std::size_t tree, std::uint32_t entry, std::uint64_t& hash) {
  Ref<PathName> path = EntryPathU(tree, entry);
  Ref<OpenFile> file = MOpenUOpenFile(path.get(), 0);
  // Every failure to open reports EIO.
  if (!file) return EIO;
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                 &XXH3_freeState);
  if (!state) return ENOMEM;
  XXH3_64bits_reset(state.get());
  std::vector<unsigned char> chunk(kHashChunk);
  // A read shorter than the chunk ends the loop. A 600 KiB file reads as 256, 256 and 88 KiB, and
  // an exact 512 KiB file takes a third read that returns 0 bytes.
  for (std::int64_t offset = 0;;) {
    std::size_t done = 0;
    if (int error = DosReadAt(file->handle(), offset, chunk.data(), chunk.size(), done);
        error != 0) {
      return error;
    }
    XXH3_64bits_update(state.get(), chunk.data(), done);
    offset += static_cast<std::int64_t>(done);
    if (done < chunk.size()) break;
  }
  hash = XXH3_64bits_digest(state.get());
  return 0;
}

ContentGroups ComparedTrees::CompareContentI(const std::vector<TreeComparison::Copy>& copies,
                                             ContentCache* cache) {
  // A stored answer is used once and removed; if its size differs from the copies asked now, the
  // copies are compared afresh.
  if (auto found = ahead_.find(Key(copies.front())); found != ahead_.end()) {
    ContentGroups groups = std::move(found->second);
    ahead_.erase(found);
    if (groups.group.size() == copies.size()) return groups;
  }
  std::vector<std::string> hosts;
  for (const TreeComparison::Copy& copy : copies) {
    hosts.push_back(HostPath(copy.tree, copy.entry));
    if (hosts.back().empty()) break;
  }
  // Host paths are gathered up to the first empty one, and only when every copy has one do all go
  // to GroupByContent.
  if (hosts.size() == copies.size() && !hosts.back().empty()) {
    return GroupByContent(hosts, cache);
  }
  // A copy inside an archive: every copy is hashed.
  ContentGroups groups;
  // Each copy starts as its own group, then joins the earliest error-free earlier copy that leads
  // its own group and has the same hash. Hashes A, B, A give groups 0, 1, 0.
  std::vector<std::uint64_t> hashes(copies.size());
  for (std::size_t c = 0; c < copies.size(); ++c) {
    groups.group.push_back(static_cast<int>(c));
    // Copies before the first empty host path are still hashed from disk; later ones are hashed
    // through EntryPathU.
    groups.error.push_back(hosts.size() > c && !hosts[c].empty()
                               ? HashHostFileI(hosts[c], hashes[c])
                               : HashContentI(copies[c].tree, copies[c].entry, hashes[c]));
    if (groups.error[c] != 0) continue;
    for (std::size_t d = 0; d < c; ++d) {
      if (groups.error[d] == 0 && groups.group[d] == static_cast<int>(d) &&
          hashes[d] == hashes[c]) {
        groups.group[c] = static_cast<int>(d);
        break;
      }
    }
  }
  return groups;
}

void ComparedTrees::CompareAhead(const std::vector<std::vector<TreeComparison::Copy>>& questions,
                                 ContentCache* cache) {
  struct Job {
    std::uint64_t key;
    std::vector<std::string> hosts;
    ContentGroups groups;
  };
  std::vector<Job> jobs;
  for (const auto& copies : questions) {
    Job job{Key(copies.front()), {}, {}};
    for (const TreeComparison::Copy& copy : copies) {
      job.hosts.push_back(HostPath(copy.tree, copy.entry));
      if (job.hosts.back().empty()) break;
    }
    // Copies inside archives are read on this thread, when asked for.
    if (job.hosts.size() == copies.size() && !job.hosts.back().empty()) {
      jobs.push_back(std::move(job));
    }
  }
  std::atomic<std::size_t> next = 0;
  // Each thread claims job indices from the atomic counter, so every job is done by exactly one
  // thread. The calling thread works too, for at most kReadingThreads in all, and with no jobs no
  // thread starts.
  auto work = [&jobs, &next, cache] {
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      jobs[j].groups = GroupByContent(jobs[j].hosts, cache);
    }
  };
  std::vector<std::thread> threads;
  const unsigned count = std::min<std::size_t>(kReadingThreads, jobs.size());
  for (unsigned t = 1; t < count; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  // ahead_ is written only after every worker has joined.
  for (Job& job : jobs) ahead_[job.key] = std::move(job.groups);
}

/*
 * Keeps the program's one registry of live FileDirs, chained newest first through their bucket
 * links, and lets file operations reach every listing that may be stale. Linking and unlinking
 * both bump a change counter, so syncing the directory watches rescans the chain only after a
 * FileDir came or went. Forgetting a path drops the cached FileDir of each ListSpec with a path at
 * or under it, while noting a deleted file corrects each live FileDir in place. The constructor
 * makes the new instance the one that Program() and ProgramP() return.
 */
#include "listing/file_dir_registry.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hash_package.h"
#include "listing/file_dir.h"
#include "paths/path_name.h"
#include "paths/path_row.h"
#include "platform/dir_watch.h"

namespace {
FileDirRegistry* program_registry = nullptr;

// Runs fn on every live FileDir, holding each while it runs: fn may release the cache's
// reference to it, which can destroy it and take it out of the chain.
template <typename Fn>
void ForEachLive(FileDir* first, Fn fn) {
  Ref<FileDir> current = ShareRef(first);
  while (current) {
    fn(current.get());
    // The next link is read while current is still held, so current is still in the chain; only
    // then is current released, which may destroy it and unlink it without losing the walk.
    Ref<FileDir> next = ShareRef(current->next_live());
    current = std::move(next);
  }
}
}  // namespace

FileDirRegistry::FileDirRegistry() : order_tool_(AdoptRef<Tool>(new PathOrderTool)) {
  program_registry = this;
}

FileDirRegistry::~FileDirRegistry() {
  ForgetAllFileDirsV();
  if (program_registry == this) program_registry = nullptr;
}

FileDirRegistry& FileDirRegistry::Program() {
  if (program_registry == nullptr) FatalError("Package not ready!\n");
  return *program_registry;
}

FileDirRegistry* FileDirRegistry::ProgramP() {
  return program_registry;
}

FileDir* FileDirRegistry::first() const {
  return static_cast<FileDir*>(first_);
}

void FileDirRegistry::MLinkV(FileDir* fd) {
  fd->set_bucket_link(first_);
  first_ = fd;
  ++links_;
}

void FileDirRegistry::MUnlinkV(FileDir* fd) {
  UnlinkFromChainV(&first_, fd);
  // Unlinking also increments the counter: it counts changes, not live FileDirs, so MSyncWatchesV
  // sees a removal as a change too.
  ++links_;
}

void FileDirRegistry::MSyncWatchesV() {
  if (links_ == synced_links_) return;
  synced_links_ = links_;
  std::vector<std::string> watched;
  for (FileDir* fd = first(); fd != nullptr; fd = fd->next_live()) {
    ListWalk walk(fd->path_rows());
    while (HashItem* element = walk.NextP()) {
      auto* row = static_cast<PathRow*>(element);
      // Only rows whose stamp carries a nonzero watch serial were watched, so only their paths are
      // kept.
      if (row->stamp().watch.serial != 0) watched.push_back(DiskText(row->path()));
    }
  }
  DirWatchKeepOnly(watched);
}

void FileDirRegistry::MForgetPathV(PathName* directory) {
  ForEachLive(first(), [directory](FileDir* fd) {
    ListWalk walk(fd->spec()->paths());
    while (HashItem* p = walk.NextP()) {
      if (PathName::IsAtOrUnder(directory, static_cast<PathName*>(p))) {
        (void)MStoreUFileDir(fd->spec(), nullptr);
        return;
      }
    }
  });
}

void FileDirRegistry::MNoteFileV(PathName* file) {
  PathName* directory = file->parent();
  if (directory == nullptr) return;
  std::string name(file->name_text());
  ForEachLive(first(), [&](FileDir* fd) { fd->RemoveFileV(name.c_str(), directory); });
}

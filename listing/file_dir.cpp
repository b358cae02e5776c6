/*
 * Builds and caches FileDirs, the listing of one mask merged across several directories: each
 * path's entries come from an installed reader, are merged by name into one sorted list whose
 * versions carry the paths holding them, and are counted into that path's row. A FileDir starts
 * with no paths and its spec grows one MReadPathI at a time; each read inserts the path's row
 * before merging, so the totals the merge adds have a row to land on. Rows stay in path order, and
 * each change to them rebuilds the key list and the file line tool over it. FileDirs are cached
 * per ListSpec and reused only while every row's directory stamp is unchanged; adding a path to a
 * listing copies it and reads only the new path. SetEntryReader must be called before any read.
 */
#include "listing/file_dir.h"

#include <vector>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/memo.h"
#include "listing/exclusions.h"
#include "listing/file_dir_registry.h"
#include "paths/notices.h"
#include "paths/ordered_list.h"

namespace {
// Installed by SetEntryReader; a read while it is null is a fatal error.
EntryReaderFn entry_reader = nullptr;
// Without one, MBuildUFileDir reads its paths in turn with no read-ahead.
ReadAheadMakerFn read_ahead_maker = nullptr;

int ReadEntriesI(PathName* path, int directories_only, std::string_view mask, DirectoryStamp& stamp,
                 std::vector<Ref<HashItem>>& entries) {
  if (entry_reader == nullptr) FatalError("Package not ready!\n");
  return entry_reader(path, directories_only, mask, stamp, entries);
}

// The FileDir cache: ListSpec -> FileDir.
const MemoTable& FileDirTable() {
  // Built on first use and shared by every lookup, store and build below.
  static const MemoTable table;
  return table;
}

// A row against a path, for searching the rows by path.
int RowAgainstPath(Item* row, Item* path) {
  // Compares by path order, the order path_rows_ is kept in, for the binary searches over it.
  return PathName::PathOrderI(static_cast<PathRow*>(row)->path(), path);
}

std::string_view MaskText(ListSpec* spec) {
  // The view takes the mask's stored length rather than scanning for an end.
  return {spec->mask()->text(), static_cast<size_t>(spec->mask()->length())};
}

// The union of two path sets in path order (interned). Entries of one directory mostly
// share their path sets, so the last union is remembered.
class PathSetUnion {
 public:
  Ref<List> UnionU(List* old_set, List* new_set) {
    // A repeat of the last pair of lists returns the remembered union without inserting again.
    if (old_set == last_old_ && new_set == last_new_) return last_result_;
    Ref<List> result = ShareRef(old_set);
    ListWalk walk(new_set);
    while (HashItem* p = walk.NextP()) {
      result = InsertPathU(std::move(result), static_cast<PathName*>(p));
    }
    last_old_ = old_set;
    last_new_ = new_set;
    last_result_ = result;
    return result;
  }

 private:
  List* last_old_ = nullptr;  // compared by identity only, while last_result_ holds
  List* last_new_ = nullptr;
  Ref<List> last_result_;
};
}  // namespace

// The spec starts with no paths but the same picker and mask; the exclusion flag is taken from the
// list in force at construction.
FileDir::FileDir(ListSpec* spec)
    : spec_(ListSpec::MakeU(nullptr, spec->picker(), ShareRef(spec->mask()))),
      entries_(List::EmptyU()),
      path_rows_(List::EmptyU()),
      key_list_tool_(AdoptRef(new KeyListTool(
          AdoptRef(new PathRowTool(ShareRef(spec->mask()), ExclusionsInForce() ? 1 : 0))))),
      entry_tool_(AdoptRef<Tool>(new EntryTool)),
      key_list_(List::EmptyU()),
      file_line_tool_(AdoptRef(new FileLineTool(List::EmptyU(), this))) {
  // Every live FileDir is linked into the registry that ForgetAllFileDirsV walks.
  FileDirRegistry::Program().MLinkV(this);
}

// Shares the other's spec, entries, rows and key list, but makes tools of its own, the file line
// tool pointing back at the copy.
FileDir::FileDir(const FileDir& other)
    : HashItem(),
      spec_(other.spec_),
      entries_(other.entries_),
      path_rows_(other.path_rows_),
      key_list_tool_(AdoptRef(new KeyListTool(AdoptRef(new PathRowTool(
          ShareRef(other.spec_->mask()), other.key_list_tool_->row_tool()->excluding()))))),
      entry_tool_(other.entry_tool_),
      key_list_(other.key_list_),
      file_line_tool_(AdoptRef(new FileLineTool(other.key_list_, this))) {
  FileDirRegistry::Program().MLinkV(this);
}

FileDir::~FileDir() {
  // The registry may already be gone at exit, so it is looked up again and skipped when null.
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MUnlinkV(this);
  key_list_tool_.Reset();
  file_line_tool_.Reset();
  entry_tool_.Reset();
  key_list_.Reset();
  path_rows_.Reset();
  spec_.Reset();
  entries_.Reset();
}

PathRow* FileDir::RowP(PathName* path) const {
  // Binary search over the sorted rows; null when this listing never read the path.
  std::int32_t i = FindInOrderI(path_rows_.get(), path, RowAgainstPath);
  return i >= 0 ? static_cast<PathRow*>(path_rows_->ElementAtP(i)) : nullptr;
}

bool FileDir::IsCurrent() const {
  // An empty listing counts as current; the first changed directory makes it stale.
  ListWalk walk(path_rows_.get());
  while (HashItem* element = walk.NextP()) {
    auto* row = static_cast<PathRow*>(element);
    if (!DirectoryUnchangedI(row->path(), row->stamp())) return false;
  }
  return true;
}

void FileDir::MRekeyV() {
  std::vector<Ref<HashItem>> pairs;
  pairs.reserve(static_cast<size_t>(path_rows_->count()));
  ListWalk walk(path_rows_.get());
  while (HashItem* row = walk.NextP()) {
    const size_t at = pairs.size();
    // Stored keys are used only when there is one per row; otherwise each row gets PathKeyText of
    // its index, so 3 rows with 2 stored keys all get default keys.
    const std::string key = keys_.size() == static_cast<size_t>(path_rows_->count())
                                ? keys_[at]
                                : PathKeyText(static_cast<std::int32_t>(at));
    pairs.push_back(
        MakeKeyPairU(StringItem::MakeInternedU(key.c_str()), ShareRef(static_cast<PathRow*>(row))));
  }
  key_list_ = BuildListU(std::move(pairs));
  // The tool was made over the old key list, so it is rebuilt over the new one.
  file_line_tool_ = file_line_tool_->WithKeyListU(key_list_);
}

void FileDir::MSetKeysV(std::vector<std::string> keys) {
  // Unchanged keys skip the rebuild.
  if (keys == keys_) return;
  keys_ = std::move(keys);
  MRekeyV();
}

void FileDir::MAdjustTotalsV(PathName* path, std::int64_t files_step, std::int64_t bytes_step) {
  std::int32_t i = FindInOrderI(path_rows_.get(), path, RowAgainstPath);
  // A path without a row is ignored.
  if (i < 0) return;
  auto* row = static_cast<PathRow*>(path_rows_->ElementAtP(i));
  Ref<PathRow> changed = row->MAdjustedU(files_step, bytes_step);
  // The adjusted row replaces the old one at the same index; its path is the same, so the rows
  // stay in order.
  Ref<List> rows = List::DeleteAtU(path_rows_, i);
  path_rows_ = List::InsertAtU(std::move(changed), std::move(rows), i);
  // The key list shows the rows: give it the changed one.
  MRekeyV();
}

void FileDir::MAdjustRowV(FileVersion* version, PathName* path, int step) {
  // A step of -1 on a 100-byte version takes one file and 100 bytes off the path's row.
  MAdjustTotalsV(path, step, step * version->size());
}

namespace {
// Combines a read entry (b) with the entry of the same name (a): versions that are the
// same (in the order given) merge their path sets, others join in their place. The
// totals of the paths that join a version are added up.
NonnullRef<FileEntry> CombineEntriesU(FileEntry* a, FileEntry* b, OrderFn order,
                                      PathSetUnion& unions, std::int64_t& files,
                                      std::int64_t& bytes) {
  // Two entries without versions: the read one stands.
  if (b->version_count() == 0 && a->version_count() == 0) return ShareNonnullRef(b);
  std::vector<Ref<HashItem>> versions;
  VersionWalk old_walk(a);
  while (HashItem* v = old_walk.NextP()) versions.push_back(ShareRef(v));
  VersionWalk new_walk(b);
  while (FileVersion* v = new_walk.NextP()) {
    size_t place = versions.size();
    bool same = false;
    // The scan looks for an equal version; meanwhile place keeps the first version that v sorts
    // before, or the end, so an unequal v goes in at its ordered place.
    for (size_t i = 0; i < versions.size(); ++i) {
      int c = order(v, versions[i].get());
      if (c == 0) {
        place = i;
        same = true;
        break;
      }
      if (c < 0 && place == versions.size()) place = i;
    }
    if (same) {
      auto* old = static_cast<FileVersion*>(versions[place].get());
      Ref<List> merged = unions.UnionU(old->paths(), v->paths());
      // Only paths new to the version count: old paths {A} with read paths {A, B} join 1, adding
      // one file and that version's size.
      std::int64_t joined = merged->count() - old->paths()->count();
      files += joined;
      bytes += joined * old->size();
      versions[place] = old->WithPathsU(std::move(merged), v);
    } else {
      files += v->paths()->count();
      bytes += v->paths()->count() * v->size();
      versions.insert(versions.begin() + static_cast<std::ptrdiff_t>(place), ShareRef(v));
    }
  }
  // One version is held by itself.
  if (versions.size() == 1) return b->WithVersionsU(std::move(versions[0]));
  return b->WithVersionsU(BuildListU(std::move(versions)));
}
}  // namespace

void FileDir::MergeEntriesV(std::vector<Ref<HashItem>> read, PathName* path) {
  // Versions are compared and ordered by the file line tool's rule.
  OrderFn order = file_line_tool_->VersionOrderPFI();
  PathSetUnion unions;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  // The old entries leave their tree first, and every entry combined away goes at once,
  // so that the new entries and the new tree take the blocks they free.
  std::vector<Ref<HashItem>> old;
  old.reserve(static_cast<size_t>(entries_->count()));
  ListWalk walk(entries_.get());
  while (HashItem* e = walk.NextP()) old.push_back(ShareRef(e));
  entries_ = List::EmptyU();
  // A name new to the listing: the read entry as it is.
  auto count_new = [&](HashItem* e) {
    // Each version of a new entry adds one file and its size.
    VersionWalk versions(static_cast<FileEntry*>(e));
    while (FileVersion* v = versions.NextP()) {
      ++files;
      bytes += v->size();
    }
  };
  std::vector<Ref<HashItem>> merged;
  if (old.empty()) {
    // Every read entry is new and in order: no second array of them.
    merged.swap(read);
    for (const Ref<HashItem>& e : merged) count_new(e.get());
  } else {
    merged.reserve(old.size() + read.size());
  }
  // When old was empty, read was swapped away and is now empty, so the loop below does not run.
  size_t i = 0;
  size_t j = 0;
  // A two-way merge by entry order, which needs both old and read already in EntryOrderI order; a
  // name in both becomes one combined entry.
  while (i < old.size() || j < read.size()) {
    // Once one side is exhausted, the other side supplies every remaining entry.
    int c = i == old.size()    ? 1
            : j == read.size() ? -1
                               : FileEntry::EntryOrderI(old[i].get(), read[j].get());
    if (c < 0) {
      merged.push_back(std::move(old[i++]));
    } else if (c > 0) {
      count_new(read[j].get());
      merged.push_back(std::move(read[j++]));
    } else {
      merged.push_back(CombineEntriesU(static_cast<FileEntry*>(old[i].get()),
                                       static_cast<FileEntry*>(read[j].get()), order, unions, files,
                                       bytes));
      old[i++].Reset();
      read[j++].Reset();
    }
  }
  read.clear();
  entries_ = BuildListU(std::move(merged));
  // The row for path was inserted before this call, so these totals land on it.
  if (files != 0 || bytes != 0) MAdjustTotalsV(path, files, bytes);
}

int FileDir::MReadPathI(PathName* path) {
  // A path listed already would count twice.
  if (FindPathI(spec_->paths(), path) >= 0) return 0;
  // The extended spec is installed only after a successful read, so a failed read leaves this
  // listing as it was; null means the path cannot be added.
  Ref<ListSpec> target = MChangeListSpecU(spec_.get(), nullptr, path);
  if (!target) return 1;
  ReadingDirectoryNotice notice;
  DirectoryStamp stamp;
  std::vector<Ref<HashItem>> read;
  // The picker is passed as the reader's directories-only argument.
  if (ReadEntriesI(path, spec_->picker(), MaskText(spec_.get()), stamp, read) != 0) {
    ReportUnreadablePathV(path);
    return 1;
  }
  // The pseudo entries sort first.
  std::vector<Ref<HashItem>> pseudo;
  // A parent entry only for a path that has a parent, and a present-path entry only when the
  // picker is nonzero.
  if (path->parent() != nullptr) pseudo.push_back(FileEntry::ParentU());
  if (spec_->picker() != 0) pseudo.push_back(FileEntry::PresentPathU());
  read.insert(read.begin(), std::make_move_iterator(pseudo.begin()),
              std::make_move_iterator(pseudo.end()));
  spec_ = std::move(target);
  std::int32_t at = LowerBoundI(path_rows_.get(), path, RowAgainstPath);
  // The new row starts at zero files and bytes with the stamp from this read, at its sorted place;
  // MergeEntriesV then adds the totals.
  path_rows_ = List::InsertAtU(PathRow::MakeU(ShareRef(path), 0, 0, stamp), path_rows_, at);
  // The rows changed, so the key list is rebuilt before the merge adjusts totals.
  MRekeyV();
  MergeEntriesV(std::move(read), path);
  return 0;
}

void FileDir::RemoveFileV(const char* name, PathName* directory) {
  Ref<FileEntry> key = FileEntry::SearchKeyU(name);
  // Binary search by name; an unknown name changes nothing.
  std::int32_t at = FindInOrderI(entries_.get(), key.get(), FileEntry::EntryOrderI);
  if (at < 0) return;
  auto* entry = static_cast<FileEntry*>(entries_->ElementAtP(at));
  std::vector<Ref<HashItem>> kept;
  bool changed = false;
  std::int64_t bytes = 0;
  std::int64_t files = 0;
  VersionWalk walk(entry);
  while (FileVersion* v = walk.NextP()) {
    // Versions not held by directory are kept as they are.
    if (FindPathI(v->paths(), directory) < 0) {
      kept.push_back(ShareRef(v));
      continue;
    }
    changed = true;
    ++files;
    bytes += v->size();
    // A version held elsewhere too keeps its other paths; one held only here is dropped.
    Ref<List> rest = RemovePathU(ShareRef(v->paths()), directory);
    if (!rest->empty()) kept.push_back(v->WithPathsU(std::move(rest)));
  }
  // No version was held by directory: nothing to remove or count.
  if (!changed) return;
  Ref<List> entries = List::DeleteAtU(entries_, at);
  // An entry left without versions disappears from the list.
  if (!kept.empty()) {
    NonnullRef<FileEntry> replaced = entry->WithVersionsU(BuildListU(std::move(kept)));
    entries = List::InsertAtU(std::move(replaced), std::move(entries), at);
  }
  entries_ = std::move(entries);
  // Removing one 100-byte version gives -1 file and -100 bytes on the directory's row.
  MAdjustTotalsV(directory, -files, -bytes);
}

namespace {

// The cached FileDir while it is current; a stale one is forgotten.
Ref<FileDir> CurrentCachedUFileDir(MemoHandle& handle, MemoHandle::Touch touch) {
  Ref<HashItem> cached = handle.MGetUHashItem(touch);
  if (cached && static_cast<FileDir*>(cached.get())->IsCurrent()) {
    return StaticRefCast<FileDir>(std::move(cached));
  }
  // A directory it read has changed since: it must be built again.
  if (cached) handle.MStoreV(nullptr);
  return nullptr;
}

}  // namespace

Ref<FileDir> MTryUFileDir(ListSpec* spec) {
  // The spec itself is the memo key.
  MemoHandle handle(FileDirTable(), ShareRef<HashItem>(spec));
  if (Ref<FileDir> cached = CurrentCachedUFileDir(handle, MemoHandle::Touch::kTouch)) return cached;
  Ref<FileDir> built = MBuildUFileDir(spec);
  // A failed build stores nothing, so the next call tries to build again.
  if (!built) return nullptr;
  handle.MStoreV(std::move(built));
  // Returns what the table now holds, touched as recently used.
  return StaticRefCast<FileDir>(handle.MGetAndTouchUHashItem());
}

Ref<FileDir> MLookUpUFileDir(ListSpec* spec) {
  MemoHandle handle(FileDirTable(), ShareRef<HashItem>(spec));
  // Looks without touching and never builds.
  return CurrentCachedUFileDir(handle, MemoHandle::Touch::kNoTouch);
}

Ref<FileDir> MStoreUFileDir(ListSpec* spec, Ref<FileDir> fd) {
  MemoHandle handle(FileDirTable(), ShareRef<HashItem>(spec));
  if (!fd) {
    // A null listing forgets whatever is cached for spec.
    handle.MStoreV(nullptr);
    return nullptr;
  }
  handle.MStoreV(std::move(fd));
  return StaticRefCast<FileDir>(handle.MGetAndTouchUHashItem());
}

Ref<FileDir> MBuildUFileDir(ListSpec* spec) {
  Ref<FileDir> fd = AdoptRef(new FileDir(spec));
  // The other trees are looked up on other cores while the first is built.
  std::unique_ptr<EntryReadAheadBase> ahead;
  // Read-ahead is used only for two or more paths; the first is skipped because it is read right
  // away.
  if (read_ahead_maker != nullptr && spec->paths()->count() > 1) {
    ahead = read_ahead_maker();
    // Their names are read now.
    ReadingDirectoryNotice notice;
    ListWalk later(spec->paths());
    later.NextP();
    while (HashItem* path = later.NextP())
      ahead->StartV(static_cast<PathName*>(path), MaskText(spec));
  }
  ListWalk walk(spec->paths());
  while (HashItem* path = walk.NextP()) {
    // Paths are read in spec order, and any unreadable path fails the whole build.
    if (fd->MReadPathI(static_cast<PathName*>(path)) != 0) return nullptr;
  }
  return fd;
}

Ref<FileDir> MAddPathUFileDir(FileDir* fd, PathName* old, PathName* add) {
  Ref<ListSpec> target = MChangeListSpecU(fd->spec(), old, add);
  if (!target) return nullptr;
  // Nothing to change (the path added is there already): the same listing.
  if (target.get() == fd->spec()) return ShareRef(fd);
  // A current cached listing for the new spec is used as it is.
  if (Ref<FileDir> cached = MLookUpUFileDir(target.get())) return cached;
  Ref<FileDir> result;
  // Only a pure addition, with no old path and some added path, reuses this listing by copying it
  // and reading the new path alone; any other change rebuilds from every path.
  if (old != nullptr || add == nullptr) {
    result = MBuildUFileDir(target.get());
  } else {
    Ref<FileDir> copy = AdoptRef(new FileDir(*fd));
    // The copy gets its own key list and file line tool from its rows before reading.
    copy->MRekeyV();
    if (copy->MReadPathI(add) == 0) result = std::move(copy);
  }
  if (!result) return nullptr;
  // The result is cached under the new spec and returned from the table.
  return MStoreUFileDir(target.get(), std::move(result));
}

Ref<FileDir> MWithMaskUFileDir(FileDir* fd, StringItem* mask) {
  Ref<ListSpec> spec =
      ListSpec::MakeU(ShareRef(fd->spec()->paths()), fd->spec()->picker(), ShareRef(mask));
  // Looked up or built like any other spec.
  return MTryUFileDir(spec.get());
}

Ref<FileDir> MWithPathsUFileDir(FileDir* fd, Ref<List> paths) {
  Ref<ListSpec> spec =
      ListSpec::MakeU(std::move(paths), fd->spec()->picker(), ShareRef(fd->spec()->mask()));
  return MTryUFileDir(spec.get());
}

void ForgetAllFileDirsV() {
  FileDirRegistry* registry = FileDirRegistry::ProgramP();
  if (registry == nullptr) return;
  // current holds a reference, so the FileDir stays alive after its cache entry is dropped and
  // next_live can still be read.
  Ref<FileDir> current = ShareRef(registry->first());
  while (current) {
    // Storing nothing forgets the cached one; the result is null.
    (void)MStoreUFileDir(current->spec(), nullptr);
    Ref<FileDir> next = ShareRef(current->next_live());
    current = std::move(next);
  }
}

void SetEntryReader(EntryReaderFn reader) {
  entry_reader = reader;
}

void SetReadAheadMaker(ReadAheadMakerFn maker) {
  read_ahead_maker = maker;
}

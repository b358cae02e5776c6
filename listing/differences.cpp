/*
 * Filters a listing down to the entries that differ between its paths, counting what it hides.
 * IsDifferenceI judges a found entry by its versions and paths, and DifferencesOnlyU walks the
 * list once, asking the directory and content callbacks before falling back on that rule.
 */
#include "listing/differences.h"

#include "core/list.h"
#include "listing/file_entry.h"

bool IsDifferenceI(FileEntry* e, std::int32_t paths) {
  if (e == nullptr || e->kind() != EntryKind::kFound) return false;
  if (e->version_count() != 1) return true;
  // With a single version, fewer holding paths than the listing has is a difference: held by 2 of
  // 3 paths counts.
  return e->VersionAtP(0)->paths()->count() != paths;
}

NonnullRef<List> DifferencesOnlyU(List* entries, std::int32_t paths, HiddenTotals& hidden,
                                  const std::function<bool(FileEntry*)>& same_below,
                                  const std::function<int(FileEntry*)>& content) {
  hidden = HiddenTotals{};
  Ref<List> shown = List::EmptyU();
  ListWalk walk(entries);
  while (HashItem* item = walk.NextP()) {
    auto* e = static_cast<FileEntry*>(item);
    const bool same_directory =
        same_below && e->kind() == EntryKind::kFound && e->IsDirectory() && same_below(e);
    // The content callback is asked only about found entries; -1 here means no answer.
    const int bytes = content && e->kind() == EntryKind::kFound ? content(e) : -1;
    const bool same_file = e->kind() == EntryKind::kFound && !e->IsDirectory() &&
                           (bytes < 0 ? !IsDifferenceI(e, paths) : bytes == 1);
    if (same_directory || same_file) {
      FileVersion* version = e->VersionAtP(0);
      ++hidden.files;
      // A placeholder version counts as a hidden file but adds no bytes.
      if (!version->IsPlaceholder()) hidden.bytes += version->size();
      continue;
    }
    shown = List::AppendU(std::move(shown), ShareRef(item));
  }
  return AsNonnullRef(std::move(shown));
}

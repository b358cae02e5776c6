// The group "Comparing" of the main window: hiding the entries that are the same in
// every path, jumping from difference to difference, and the differences inside a file.
#include <cstdint>
#include <functional>

#include "app/copy_differences.h"
#include "app/lists_viewer.h"
#include "app/sync_screen.h"
#include "app/tree_marks.h"
#include "browse/list_browser.h"
#include "core/list_cursor.h"
#include "core/string_item.h"
#include "listing/differences.h"
#include "listing/file_entry.h"
#include "paths/hidden_line_tool.h"
#include "paths/list_spec.h"

namespace {

constexpr std::uint16_t kAltH = 0x2300;
constexpr std::uint16_t kAltW = 0x1100;
constexpr std::uint16_t kF5 = 0x3F00;
constexpr std::uint16_t kF6 = 0x4000;
constexpr std::uint16_t kAltT = 0x1400;
constexpr std::uint16_t kAltB = 0x3000;
constexpr std::uint16_t kAltY = 0x1500;

}  // namespace

// Each toggle flips its mode and redraws. Alt-W is offered only when HasCopiesToCompare finds
// copies of the entry to compare. Alt-Y uses the spec's mask, or "*.*" when the spec has none; the
// listing is read again only when the sync returns 0, and the screen is redrawn either way.
void ListsViewer::MOfferComparingCommandsV(FileEntry* e) {
  {
    OfferGroup group(*this, "Comparing");
    if (MOfferI(kAltH, "toggle Hiding of entries the same in every path") != 0) {
      MSetDifferencesOnlyV(differences_only_ == 0 ? 1 : 0);
      MShowV();
    }
    if (MOfferI(kAltT, "compare Trees below directories") != 0) {
      MSetCompareModeV(tree_marks_ == nullptr ? 1 : 0);
      MShowV();
    }
    if (MOfferI(kAltB, "compare Bytes where only times differ") != 0) {
      MSetContentChecksV(content_checks_ == nullptr ? 1 : 0);
      MShowV();
    }
    if (MOfferI(kF6, "Next difference") != 0) MGoToDifferenceV(1);
    if (MOfferI(kF5, "Previous difference") != 0) MGoToDifferenceV(-1);
    if (HasCopiesToCompare(e, spec()->paths(), file_dir_->entries()) &&
        MOfferI(kAltW, "What changed between two copies") != 0) {
      MViewCopyDifferencesI(e, spec()->paths(), file_dir_->entries(), file_dir_->key_list());
    }
    if (MOfferI(kAltY, "sYnchronize the trees by a plan") != 0) {
      const char* mask = spec()->mask() != nullptr ? spec()->mask()->text() : "*.*";
      if (MSyncTreesI(spec()->paths(), mask, RulesInForce()) == 0) MInstallFileDirI(nullptr);
      MShowV();
    }
  }
}

void ListsViewer::MSetDifferencesOnlyV(int on) {
  // Hiding can be turned on only in Mode::kViewer; in any other mode the request becomes 0. A
  // request that changes nothing returns before any work.
  const std::int16_t wanted = static_cast<std::int16_t>(on != 0 && mode_ == Mode::kViewer ? 1 : 0);
  if (wanted == differences_only_) return;
  // The current item is held by a shared reference across MAttachListsV, so it can still be looked
  // up after the lists are rebuilt.
  Ref<HashItem> current = ShareRef(file_browser_->MGetCurrentPHashItem());
  differences_only_ = wanted;
  MAttachListsV();
  // A name hidden gives way to the next one, as in a list a line leaves.
  MReturnToItemV(current.get(), 1);
}

// Builds the shown list with DifferencesOnlyU, which also adds up the hidden entries. The path
// list gets the key rows plus one line with the hidden totals. A test whose mode is off stays an
// empty std::function.
void ListsViewer::MAttachDifferencesV() {
  HiddenTotals hidden;
  std::function<bool(FileEntry*)> same_below;
  if (tree_marks_ != nullptr) {
    // The marks are those of this listing: attaching restarts them for a new one.
    same_below = [this](FileEntry* e) {
      auto found = tree_marks_->marks().find(e->name());
      return found != tree_marks_->marks().end() && found->second == TreeMarks::kSame;
    };
  }
  std::function<int(FileEntry*)> content;
  if (content_checks_ != nullptr) {
    // A file of several copies is hidden once its bytes are known to be the same.
    content = [this](FileEntry* e) {
      // -1 for a directory or a file with fewer than two copies to compare, leaving the choice to
      // the other tests; otherwise 1 when the bytes are the same and 0 when they are not.
      if (e->IsDirectory() || ContentCopyCount(e) < 2) return -1;
      return MSameBytesI(e) ? 1 : 0;
    };
  }
  Ref<List> shown =
      DifferencesOnlyU(file_dir_->entries(), spec()->paths()->count(), hidden, same_below, content);
  Tool* lines = MShownLinesToolP();
  file_browser_->MSetListCursorV(
      std::make_unique<ListCursor>(std::move(shown), ShareRef(lines), 1));
  const std::string line = HiddenLineText(hidden.bytes, hidden.files);
  Ref<List> rows =
      List::AppendU(ShareRef(file_dir_->key_list()), StringItem::MakeInternedU(line.c_str()));
  // The row tool is cloned, so the new key-list tool holds its own copy rather than the listing's.
  Ref<PathRowTool> row_tool =
      StaticRefCast<PathRowTool>(file_dir_->key_list_tool()->row_tool()->MCloneUTool());
  path_browser_->MSetListCursorV(std::make_unique<ListCursor>(
      std::move(rows), AdoptRef<Tool>(new HiddenLineKeyListTool(std::move(row_tool))), 1));
}

// Steps a copy of the file list's cursor, so the visible cursor moves only when a stop is found;
// at either end of the list nothing moves. A stop is an entry that differs across paths and is not
// known to have the same bytes, or one whose copies have other bytes.
void ListsViewer::MGoToDifferenceV(int direction) {
  const std::int32_t paths = spec()->paths()->count();
  ListCursor walker(*file_browser_->list_cursor());
  while (walker.MStepI(direction) != 0) {
    HashItem* item = walker.MCurrentPHashItem();
    if (item == nullptr) return;
    auto* e = static_cast<FileEntry*>(item);
    if ((IsDifferenceI(e, paths) && !MSameBytesI(e)) || MOtherBytesI(e)) {
      file_browser_->MGoToItemV(item, 1);
      layout_stale_ = 1;
      MShowV();
      return;
    }
  }
}

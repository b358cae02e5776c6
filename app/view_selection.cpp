// "View this" and "View with selectable method": browsing every path into a
// directory or archive (or up to the parents) in step, and viewing a file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/lists_viewer.h"
#include "app/version_choice.h"
#include "browse/list_browser.h"
#include "browse/select_browser.h"
#include "browse/text_viewer.h"
#include "core/errors.h"
#include "core/list_cursor.h"
#include "core/string_item.h"
#include "core/tool.h"
#include "files/archive_type.h"
#include "files/file_ops.h"
#include "files/listed_entries.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "paths/path_text.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"

namespace {

constexpr char kTextMethod[] = "TEXT";
constexpr char kNoParent[] = "A path has no Parent.\nThis path will not be changed";
constexpr char kEndsDiffer[] =
    "Paths ends are not identical.\n\nMultitree browse synchronization will be lost.";

// Where a view step takes every path: up to the parents, or down to the child
// with a name and tag; a child tagged as text is viewed, not browsed.
struct ViewTarget {
  bool parent = false;
  std::string name;
  std::string tag;
  bool text = false;
};

// The message for paths whose ends differ: how many paths there are and how many
// distinct ones they become.
std::string EndsDifferText(const std::vector<Ref<PathName>>& moved) {
  std::vector<PathName*> distinct;
  for (const Ref<PathName>& p : moved) distinct.push_back(p.get());
  std::sort(distinct.begin(), distinct.end(),
            [](PathName* a, PathName* b) { return PathName::PathOrderI(a, b) < 0; });
  distinct.erase(
      std::unique(distinct.begin(), distinct.end(),
                  [](PathName* a, PathName* b) { return PathName::PathOrderI(a, b) == 0; }),
      distinct.end());
  return std::string(kEndsDiffer) + "\n\n" + std::to_string(moved.size()) + " paths will become " +
         std::to_string(distinct.size());
}

// True when some version of the entry is held by the path.
bool EntryHoldsPath(FileEntry* e, PathName* p) {
  VersionWalk versions(e);
  while (HashItem* v = versions.NextP()) {
    if (FindPathI(static_cast<FileVersion*>(v)->paths(), p) >= 0) return true;
  }
  return false;
}

// "Select view mode:": the text method, then every archive type in table order.
// 1 with the chosen row's text, 0 when the user left the list.
int ChooseViewModeI(std::string& chosen) {
  Ref<List> rows = List::OneU(StringItem::MakeInternedU(kTextMethod));
  ArchiveTypeTable& table = ArchiveTypeTable::Program();
  for (int i = 0; i < table.count(); ++i) {
    rows = List::AppendU(std::move(rows), StringItem::MakeInternedU(table.RowP(i)->extension()));
  }
  auto* browser = new SelectBrowser(nullptr, std::make_unique<ListCursor>(rows, nullptr, 1),
                                    "Select view mode:", BoxPane::Style::kWindow);
  const int result = browser->MRunI();
  int picked = 0;
  if (result == 1 && browser->selected() != 0) {
    if (auto* row = static_cast<StringItem*>(browser->MGetCurrentPHashItem())) {
      chosen.assign(row->text(), static_cast<size_t>(row->length()));
      picked = 1;
    }
  }
  delete browser;
  return picked;
}

// Decides where the entry leads: 1, or 0 when there is nothing to do.
int TargetOfEntryI(FileEntry* e, ListsViewer::ViewMethod method, ViewTarget& target) {
  switch (e->kind()) {
    case EntryKind::kPresentPath:
      return 0;
    case EntryKind::kParent:
      target.parent = true;
      return 1;
    case EntryKind::kFound:
      break;
  }
  target.name = e->name();
  if (e->IsDirectory()) {
    // A directory is browsed whatever its name looks like: "DIR.ZIP" too.
    target.tag.clear();
    return 1;
  }
  if (method == ListsViewer::ViewMethod::kChoose) {
    if (ChooseViewModeI(target.tag) == 0) return 0;
  } else {
    const std::string_view extension = DefaultTag(target.name);
    target.tag = !extension.empty() && IsArchiveExtension(extension) ? std::string(extension)
                                                                     : std::string(kTextMethod);
  }
  target.text = target.tag.empty() || target.tag[0] != '.';
  return 1;
}

// Views the file at a path when the name there still leads to the entry the
// listing shows: 0, or kEntryChanged (reported) when it does not.
int ViewListedFileI(FileDir* listing, PathName* path) {
  if (MCheckListedEntryI(listing, path->parent(), path->name_text()) != 0) return kEntryChanged;
  MViewFileI(path, nullptr, nullptr);
  return 0;
}

// Prints the lines of "Alternative Files": each byte of a name takes one cell, a line
// feed in it too.
class AlternativeLineTool : public Tool {
 public:
  AlternativeLineTool() = default;
  void MPrintV(HashItem* element, std::ostream* out) override {
    if (out == nullptr) return;
    auto* line = static_cast<StringItem*>(element);
    WriteNameBytes(*out, line->text(), static_cast<std::size_t>(line->length()));
  }

 protected:
  Tool* CloneRawV() override {
    auto* copy = new AlternativeLineTool;
    copy->CopyToolFieldsV(*this);
    return copy;
  }
};

// "Alternative Files": the copies of the file, grouped by version with the newest
// first, each viewed as often as the user picks it, until the list is left or a copy
// is found changed. The moved paths stand at the indexes of the listing's paths.
int ChooseAlternativeFileI(FileDir* listing, FileEntry* e,
                           const std::vector<Ref<PathName>>& moved) {
  std::vector<PathName*> targets;
  std::vector<Ref<HashItem>> lines;
  std::vector<std::string> texts, spellings;
  List* keys = listing->key_list();
  for (std::int32_t vi = 0; vi < e->version_count(); ++vi) {
    FileVersion* v = e->VersionAtP(vi);
    ListWalk holders(v->paths());
    while (HashItem* holder = holders.NextP()) {
      const std::int32_t i = FindPathI(listing->spec()->paths(), static_cast<PathName*>(holder));
      if (i < 0 || static_cast<size_t>(i) >= moved.size() || i >= keys->count()) continue;
      PathName* path = moved[static_cast<size_t>(i)].get();
      if (path->IsMissingI() != 0) continue;
      auto* key = static_cast<StringItem*>(static_cast<List*>(keys->ElementAtP(i))->ElementAtP(0));
      texts.push_back(
          VersionChoiceText(std::string(key->text(), static_cast<size_t>(key->length())), vi, v,
                            path->DisplayText()));
      spellings.push_back(v->HostName(e->name()));
      targets.push_back(path);
    }
  }
  // Where the trees spell the name differently, each line says its spelling, so the
  // copies can be told apart.
  const bool spelled_apart =
      std::any_of(spellings.begin(), spellings.end(),
                  [&spellings](const std::string& s) { return s != spellings.front(); });
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string text = spelled_apart ? texts[i] + " as " + spellings[i] : texts[i];
    lines.push_back(StringItem::MakeCopyU(text.c_str()));
  }
  auto* browser =
      new SelectBrowser(nullptr,
                        std::make_unique<ListCursor>(BuildListU(std::move(lines)),
                                                     AdoptRef<Tool>(new AlternativeLineTool), 1),
                        "Alternative Files", BoxPane::Style::kWindow);
  browser->MFitV();
  browser->MShowV();
  int result = 0;
  while (result == 0 && browser->MLoopI(1) == 1) {
    if (browser->selected() == 0) continue;
    const std::int32_t at = browser->list_cursor()->index();
    if (browser->MGetCurrentPHashItem() != nullptr && at >= 0 &&
        static_cast<size_t>(at) < targets.size()) {
      result = ViewListedFileI(listing, targets[static_cast<size_t>(at)]);
    }
  }
  browser->MHideV();
  delete browser;
  return result;
}

// Views the file at the paths that are not missing: at once for one, through
// "Alternative Files" for more. 0, or kEntryChanged.
int ViewTextI(FileDir* listing, FileEntry* e, const std::vector<Ref<PathName>>& paths) {
  Ref<List> present = List::EmptyU();
  for (const Ref<PathName>& p : paths) {
    if (p->IsMissingI() == 0) present = List::AppendU(std::move(present), p);
  }
  if (present->count() == 0) {
    MReportErrorI("No files!", 0);
    return 0;
  }
  if (present->count() == 1) {
    return ViewListedFileI(listing, static_cast<PathName*>(present->ElementAtP(0)));
  }
  return ChooseAlternativeFileI(listing, e, paths);
}

}  // namespace

int ListsViewer::MViewEntryI(FileEntry* e, ViewMethod method) {
  ViewTarget target;
  if (e == nullptr || TargetOfEntryI(e, method, target) == 0) return 0;

  // Every path moves; the key of the entry to stand on afterwards goes with it.
  // Going down that is "{ Parent }"; going up, the directory just left. The keys
  // of all paths should agree, or the trees no longer walk in step.
  std::vector<Ref<PathName>> moved;
  Ref<FileEntry> first_key;
  bool ends_differ = false;
  ListWalk walk(spec()->paths());
  while (HashItem* item = walk.NextP()) {
    auto* p = static_cast<PathName*>(item);
    Ref<PathName> next;
    Ref<FileEntry> key;
    if (target.parent) {
      if (p->parent() == nullptr) {
        if (ConfirmContinueI(nullptr, kNoParent) == Reply::kRefused) return 1;
        next = ShareRef(p);
      } else {
        next = p->ChildOrParentU(std::nullopt);
      }
      key = FileEntry::SearchKeyU(p->name_text());
    } else {
      next = p->ChildOrParentU(target.name, target.tag);
      if (!EntryHoldsPath(e, p)) next = next->WithMissingU();
      key = FileEntry::ParentU();
    }
    if (!first_key) {
      first_key = std::move(key);
    } else if (FileEntry::UnequalI(first_key.get(), key.get()) != 0) {
      ends_differ = true;
    }
    moved.push_back(std::move(next));
  }
  // Asked once for all paths, saying how many paths the listing keeps: paths that meet
  // in one parent become one.
  if (ends_differ && ConfirmContinueI(nullptr, EndsDifferText(moved).c_str()) == Reply::kRefused) {
    return 1;
  }

  if (target.text) {
    // A copy that is not the entry listed any more is not shown: the listing is
    // read again instead.
    if (ViewTextI(file_dir_.get(), e, moved) == kEntryChanged && MInstallFileDirI(nullptr) == 0) {
      MShowV();
    }
    return 0;
  }

  // Each tree keeps its key where it goes.
  key_carry_.clear();
  ListWalk from(spec()->paths());
  for (const Ref<PathName>& p : moved) {
    key_carry_.emplace_back(ShareRef(static_cast<PathName*>(from.NextP())), p);
  }
  Ref<List> paths = List::EmptyU();
  for (Ref<PathName>& p : moved) paths = List::AppendU(std::move(paths), std::move(p));
  Ref<FileDir> next_dir = MWithPathsUFileDir(file_dir_.get(), std::move(paths));
  // An unreadable path has been reported; the listing stays as it was.
  if (!next_dir) {
    key_carry_.clear();
    return 0;
  }
  if (MInstallFileDirI(std::move(next_dir)) != 0) return 0;
  if (first_key) {
    file_browser_->MGoToItemV(first_key.get(), 1);
    if (file_browser_->MGetCurrentPHashItem() == nullptr) file_browser_->MStepI(1);
  }
  if (mode_ == Mode::kViewer) {
    MShowV();
  } else {
    MRefitV();
  }
  return 0;
}

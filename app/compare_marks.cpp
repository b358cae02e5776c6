// Compare mode of the main window: a mark on every directory entry saying whether all
// below it is the same in the paths that hold it, worked out by a background thread.
#include <algorithm>
#include <vector>

#include "app/lists_viewer.h"
#include "app/tree_marks.h"
#include "browse/list_browser.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/string_item.h"
#include "listing/file_entry.h"
#include "listing/file_line_tool.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/tree_snapshot.h"
#include "ui/keys.h"

namespace {

// How many entries on each side of the cursor are asked for: more than a screen holds.
constexpr int kAskAround = 80;

// The last name of a host path.
std::string BaseName(const std::string& host) {
  return host.substr(host.rfind('/') + 1);
}

}  // namespace

void ListsViewer::MSetCompareModeV(int on) {
  const bool wanted = on != 0 && mode_ == Mode::kViewer;
  if (wanted == (tree_marks_ != nullptr)) return;
  if (wanted) {
    tree_marks_ = std::make_unique<TreeMarks>();
    marked_dir_.Reset();
  } else {
    tree_marks_.reset();
    marked_dir_.Reset();
    asked_around_.Reset();
  }
  MFollowMarksV();
  MRedrawMarksV();
}

void ListsViewer::MRestartMarksV() {
  // Another listing: its marks start unknown, drawn by its own line tool. Marks are
  // kept by name, so none of the listing left may stay for a namesake in this one.
  tree_marks_->Restart(spec()->mask()->text(), RulesInForce());
  marked_dir_ = ShareRef(file_dir_.get());
  asked_around_.Reset();
  MMakeMarkingToolV();
}

void ListsViewer::MRedrawMarksV() {
  MMakeMarkingToolV();
  Ref<HashItem> current = ShareRef(file_browser_->MGetCurrentPHashItem());
  MAttachListsV();
  if (current) {
    // The same name, else its neighbour (a hidden one is gone from the list).
    file_browser_->MGoToItemV(current.get(), 1);
    file_browser_->MStepI(-1);
    file_browser_->MStepI(1);
  }
}

void ListsViewer::MFollowMarksV() {
  // A dialog acts on the entries it was opened over: the lines stay until it closes.
  if (tree_marks_ == nullptr || active_dialog_ != nullptr) return;
  bool redraw = false;
  if (marked_dir_.get() != file_dir_.get()) {
    MRestartMarksV();
    redraw = true;
  }
  const bool arrived = tree_marks_->Collect();
  if (redraw || arrived) {
    MRedrawMarksV();
    MShowV();
  }
  // Directories marked the same leave the list when hiding is on: others move near the
  // cursor and are asked for, though the cursor did not move.
  if (arrived && differences_only_ != 0) asked_around_.Reset();
  HashItem* current = file_browser_->MGetCurrentPHashItem();
  if (!asked_around_ || asked_around_.get() != current) MAskForMarksV();
  // Directories with copies inside archives, until a key waits.
  while (tree_marks_->CompareArchivedI([] { return LookKeyI() != 0; })) {
    MRedrawMarksV();
    MShowV();
    if (differences_only_ != 0) MAskForMarksV();
  }
}

void ListsViewer::MAskForMarksV() {
  asked_around_ = ShareRef(file_browser_->MGetCurrentPHashItem());
  const std::int32_t total = spec()->paths()->count();
  // Nearest first: the current entry, then outwards on both sides.
  std::vector<FileEntry*> near;
  if (auto* e = static_cast<FileEntry*>(file_browser_->MGetCurrentPHashItem())) near.push_back(e);
  ListCursor down(*file_browser_->list_cursor());
  ListCursor up(*file_browser_->list_cursor());
  for (int step = 0; step < kAskAround; ++step) {
    if (down.MStepI(1) != 0 && down.MCurrentPHashItem() != nullptr) {
      near.push_back(static_cast<FileEntry*>(down.MCurrentPHashItem()));
    }
    if (up.MStepI(-1) != 0 && up.MCurrentPHashItem() != nullptr) {
      near.push_back(static_cast<FileEntry*>(up.MCurrentPHashItem()));
    }
  }
  bool set = false;
  std::vector<TreeMarks::Request> requests;
  for (FileEntry* e : near) {
    if (e->kind() != EntryKind::kFound || !e->IsDirectory()) continue;
    const std::string name = e->name();
    if (tree_marks_->Known(name)) continue;
    // The paths that hold the directory, once each.
    std::vector<PathName*> holders;
    VersionWalk versions(e);
    while (HashItem* version = versions.NextP()) {
      ListWalk paths(static_cast<FileVersion*>(version)->paths());
      while (HashItem* path = paths.NextP()) {
        auto* holder = static_cast<PathName*>(path);
        if (std::find(holders.begin(), holders.end(), holder) == holders.end()) {
          holders.push_back(holder);
        }
      }
    }
    if (static_cast<std::int32_t>(holders.size()) < total) {
      // A path that lacks the directory: it differs whatever is below.
      tree_marks_->Set(name, TreeMarks::kDiffers);
      set = true;
      continue;
    }
    TreeMarks::Request request;
    request.name = name;
    bool inside_archive = false;
    for (PathName* holder : holders) inside_archive = inside_archive || holder->InArchive();
    if (inside_archive) {
      // Listed by the archivers, which only the main thread runs: between keys.
      for (PathName* holder : holders) request.texts.push_back(holder->DosTextJoined(name));
      requests.push_back(std::move(request));
      continue;
    }
    char known = 0;
    for (PathName* holder : holders) {
      std::string host;
      if (ResolveTreeRoot(holder->DosTextJoined(name), host) != 0) {
        known = TreeMarks::kUnreadable;
        break;
      }
      // Copies that spell the directory's name differently are different entries.
      if (!request.hosts.empty() && BaseName(host) != BaseName(request.hosts.front())) {
        known = TreeMarks::kDiffers;
      }
      request.hosts.push_back(std::move(host));
    }
    if (known != 0) {
      tree_marks_->Set(name, known);
      set = true;
      continue;
    }
    requests.push_back(std::move(request));
  }
  tree_marks_->Ask(std::move(requests));
  if (set) {
    MRedrawMarksV();
    MShowV();
  }
}

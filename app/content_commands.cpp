// Content checks of the main window: the copies of a file of equal sizes are compared by
// their bytes in the background; those of equal bytes share a line, those of other bytes
// get lines of their own.
#include <string>
#include <vector>

#include "app/content_checks.h"
#include "app/lists_viewer.h"
#include "app/tree_marks.h"
#include "browse/list_browser.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "listing/file_entry.h"
#include "listing/file_line_tool.h"
#include "listing/version_rules.h"
#include "paths/path_name.h"
#include "platform/tree_snapshot.h"

namespace {

// How many entries on each side of the cursor are asked for: more than a screen holds.
constexpr int kCheckAround = 80;

}  // namespace

void ListsViewer::MSetContentChecksV(int on) {
  const bool wanted = on != 0 && mode_ == Mode::kViewer;
  if (wanted == (content_checks_ != nullptr)) return;
  if (wanted) {
    content_checks_ = std::make_unique<ContentChecks>();
  } else {
    content_checks_.reset();
  }
  content_dir_.Reset();
  content_around_.Reset();
  // Compare mode's marks follow the same rule: they start again.
  marked_dir_.Reset();
  MFollowContentV();
  MRedrawMarksV();
  MFollowMarksV();
}

VersionRules ListsViewer::RulesInForce() const {
  VersionRules rules = ListingRules();
  rules.loose = file_dir_->file_line_tool()->regular_tool()->archive_mode() != 0;
  rules.content = content_checks_ != nullptr;
  return rules;
}

void ListsViewer::MMakeMarkingToolV() {
  marking_tool_.Reset();
  if (tree_marks_ == nullptr && content_checks_ == nullptr) return;
  Ref<FileLineTool> tool = ShareRef(file_dir_->file_line_tool());
  if (tree_marks_ != nullptr) tool = tool->WithDirectoryMarksU(&tree_marks_->marks());
  if (content_checks_ != nullptr) {
    tool = tool->WithContentVerdictsU(&content_checks_->table());
  }
  marking_tool_ = std::move(tool);
}

Tool* ListsViewer::MFileLinesToolP() const {
  if (marking_tool_ && marking_tool_->file_dir() == file_dir_.get()) return marking_tool_.get();
  return file_dir_->file_line_tool();
}

bool ListsViewer::MSameBytesI(FileEntry* e) const {
  if (content_checks_ == nullptr || e == nullptr || e->kind() != EntryKind::kFound ||
      e->IsDirectory()) {
    return false;
  }
  auto found = content_checks_->table().find(e->name());
  if (found == content_checks_->table().end()) return false;
  const ContentVerdict& verdict = found->second;
  const std::int32_t copies = ContentCopyCount(e);
  if (static_cast<std::int32_t>(verdict.line.size()) != copies) return false;
  // All on the first line, checked, and every path holds one of them (a path holds one
  // version).
  for (std::size_t c = 0; c < verdict.line.size(); ++c) {
    if (verdict.line[c] != 0) return false;
  }
  if (verdict.marks.empty() || verdict.marks[0] == '?' || verdict.marks[0] == '!') return false;
  return copies == spec()->paths()->count();
}

bool ListsViewer::MOtherBytesI(FileEntry* e) const {
  if (content_checks_ == nullptr || e == nullptr || e->kind() != EntryKind::kFound ||
      e->IsDirectory()) {
    return false;
  }
  auto found = content_checks_->table().find(e->name());
  if (found == content_checks_->table().end()) return false;
  const ContentVerdict& verdict = found->second;
  return static_cast<std::int32_t>(verdict.line.size()) == ContentCopyCount(e) &&
         verdict.marks.find('#') != std::string::npos;
}

void ListsViewer::MRestartContentV() {
  // Another listing: nothing of it is checked yet. Verdicts are kept by name, so none of
  // the listing left may stay for a namesake in this one.
  content_checks_->Restart(RulesInForce());
  content_dir_ = ShareRef(file_dir_.get());
  content_around_.Reset();
  MMakeMarkingToolV();
}

void ListsViewer::MFollowContentV() {
  // A dialog acts on the entries it was opened over: the lines stay until it closes.
  if (content_checks_ == nullptr || active_dialog_ != nullptr) return;
  bool redraw = false;
  if (content_dir_.get() != file_dir_.get()) {
    MRestartContentV();
    redraw = true;
  }
  redraw = content_checks_->Collect() || redraw;
  HashItem* current = file_browser_->MGetCurrentPHashItem();
  if (!content_around_ || content_around_.get() != current) {
    redraw = MAskForContentI() || redraw;
  }
  if (redraw) {
    MRedrawMarksV();
    // The list may hold other entries now (files that wait for their check are shown
    // while the same ones are hidden): those near the cursor are asked for too.
    if (MAskForContentI()) MRedrawMarksV();
    MShowV();
  }
}

bool ListsViewer::MAskForContentI() {
  content_around_ = ShareRef(file_browser_->MGetCurrentPHashItem());
  // Nearest first: the current entry, then outwards on both sides.
  std::vector<FileEntry*> near;
  if (auto* e = static_cast<FileEntry*>(file_browser_->MGetCurrentPHashItem())) near.push_back(e);
  ListCursor down(*file_browser_->list_cursor());
  ListCursor up(*file_browser_->list_cursor());
  for (int step = 0; step < kCheckAround; ++step) {
    if (down.MStepI(1) != 0 && down.MCurrentPHashItem() != nullptr) {
      near.push_back(static_cast<FileEntry*>(down.MCurrentPHashItem()));
    }
    if (up.MStepI(-1) != 0 && up.MCurrentPHashItem() != nullptr) {
      near.push_back(static_cast<FileEntry*>(up.MCurrentPHashItem()));
    }
  }
  std::vector<ContentChecks::Request> requests;
  for (FileEntry* e : near) {
    if (e->kind() != EntryKind::kFound || e->IsDirectory() || ContentCopyCount(e) < 2) continue;
    const std::string name = e->name();
    if (content_checks_->Known(name)) continue;
    ContentChecks::Request request;
    request.name = name;
    VersionWalk versions(e);
    while (FileVersion* version = versions.NextP()) {
      request.facts.push_back({version->date(), version->time(), version->mtime(), version->size(),
                               version->attribute()});
      request.spellings.push_back(version->HostName(e->name()));
      // Every copy on disk; copies inside archives are not read.
      std::vector<std::string> hosts;
      ListWalk paths(version->paths());
      while (HashItem* path = paths.NextP()) {
        auto* holder = static_cast<PathName*>(path);
        std::string host;
        if (holder->InArchive() || ResolveTreeRoot(holder->DosTextJoined(name), host) != 0) {
          host.clear();
        }
        hosts.push_back(std::move(host));
      }
      request.hosts.push_back(std::move(hosts));
    }
    requests.push_back(std::move(request));
  }
  return content_checks_->Ask(std::move(requests));
}

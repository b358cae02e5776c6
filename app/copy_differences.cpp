#include "app/copy_differences.h"

#include <string>
#include <vector>

#include "app/version_choice.h"
#include "browse/select_browser.h"
#include "browse/text_viewer.h"
#include "core/errors.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "core/tool.h"
#include "files/archive_localizer.h"
#include "files/local_file.h"
#include "files/program_runner.h"
#include "files/runner_notices.h"
#include "files/temp_files.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/screen_text.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"

namespace {

constexpr char kTitle[] = "What changed between two copies";

// True when some version of the entry is held by the path.
bool HoldsI(FileEntry* e, PathName* p) {
  VersionWalk versions(e);
  while (HashItem* v = versions.NextP()) {
    if (FindPathI(static_cast<FileVersion*>(v)->paths(), p) >= 0) return true;
  }
  return false;
}

// The host spelling of the entry in the tree of the path, or "" when it does not hold it.
std::string SpellingIn(FileEntry* e, PathName* p) {
  VersionWalk versions(e);
  while (FileVersion* v = versions.NextP()) {
    if (FindPathI(v->paths(), p) >= 0) return v->HostName(e->name());
  }
  return {};
}

// The file entry that the path's tree spells as `spelling`, or null. Its DOS name is the
// spelling's own, or an alias of it ("NOTES~2.TXT" for "NOTES.TXT"): only those are
// looked at.
FileEntry* SpelledEntryP(List* entries, PathName* p, const std::string& spelling) {
  if (entries == nullptr || spelling.empty()) return nullptr;
  const std::string base = DosNameFromHost(spelling);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = base.size();
  const std::string alias_start = base.substr(0, dot) + '~';
  auto spelled = [&](FileEntry* f) {
    return f->kind() == EntryKind::kFound && !f->IsDirectory() && SpellingIn(f, p) == spelling;
  };
  Ref<FileEntry> key = FileEntry::SearchKeyU(base);
  std::int32_t i = LowerBoundI(entries, key.get(), FileEntry::EntryOrderI);
  if (i < entries->count()) {
    auto* f = static_cast<FileEntry*>(entries->ElementAtP(i));
    if (f->name() != nullptr && base == f->name() && spelled(f)) return f;
  }
  key = FileEntry::SearchKeyU(alias_start);
  for (i = LowerBoundI(entries, key.get(), FileEntry::EntryOrderI); i < entries->count(); ++i) {
    auto* f = static_cast<FileEntry*>(entries->ElementAtP(i));
    if (f->name() == nullptr || std::string_view(f->name()).rfind(alias_start, 0) != 0) break;
    if (spelled(f)) return f;
  }
  return nullptr;
}

// The entries standing for the entry's copies, per path (null: none), paired by the
// spelling of its first copy.
std::vector<FileEntry*> CopiesOf(FileEntry* e, List* paths, List* entries) {
  std::string spelling;
  ListWalk first(paths);
  while (HashItem* item = first.NextP()) {
    spelling = SpellingIn(e, static_cast<PathName*>(item));
    if (!spelling.empty()) break;
  }
  std::vector<FileEntry*> copies;
  ListWalk walk(paths);
  while (HashItem* item = walk.NextP()) {
    auto* p = static_cast<PathName*>(item);
    FileEntry* at = HoldsI(e, p) ? e : nullptr;
    if (p->IsMissingI() != 0) at = nullptr;
    if (p->IsMissingI() == 0 && (at == nullptr || SpellingIn(e, p) != spelling)) {
      if (FileEntry* spelled = SpelledEntryP(entries, p, spelling)) at = spelled;
    }
    copies.push_back(at);
  }
  return copies;
}

// The user's pick from the copies, drawn by the tool (null: as paths): its index, or -1
// when the list was left.
int PickCopyI(List* copies, const char* title, Tool* lines) {
  auto* browser =
      new SelectBrowser(nullptr, std::make_unique<ListCursor>(ShareRef(copies), ShareRef(lines), 1),
                        title, BoxPane::Style::kWindow);
  int picked = -1;
  if (browser->MRunI() == 1 && browser->selected() != 0) {
    HashItem* current = browser->MGetCurrentPHashItem();
    for (std::int32_t i = 0; i < copies->count(); ++i) {
      if (copies->ElementAtP(i) == current) picked = static_cast<int>(i);
    }
  }
  delete browser;
  return picked;
}

// The host path of a copy's bytes, extracted first when it lies inside an archive.
// Holds the realised file in `file`. 0, or nonzero after a report.
int RealiseCopyI(PathName* copy, Ref<LocalFile>& file, std::string& host) {
  // Read as plain data, so that a copy that is itself an archive is not listed.
  Ref<PathName> data = copy->WithTagU("DATA");
  file = MLocalizeULocalFile(data.get(), 0);
  if (!file) return 1;
  if (int error = DosPathToHost(file->path_text(), host)) {
    MReportErrorPartsI(error, "open(),\n", file->path_text());
    return 1;
  }
  return 0;
}

// Runs diff on the two copies and shows what it said.
int CompareI(PathName* a, PathName* b) {
  Ref<LocalFile> file_a;
  Ref<LocalFile> file_b;
  std::string host_a;
  std::string host_b;
  if (RealiseCopyI(a, file_a, host_a) != 0 || RealiseCopyI(b, file_b, host_b) != 0) return 1;
  Ref<LocalFile> output = MMakeTempULocalFile();
  if (!output) return 1;
  // A line feed in a name shows as its glyph: the heading and diff's "---" and "+++"
  // lines stay one row each.
  const std::string label_a = ControlPictures(a->DisplayText());
  const std::string label_b = ControlPictures(b->DisplayText());
  // Host paths are absolute, and "--" ends the options anyway.
  const std::vector<std::string> command = {"diff",  "-u", "--label", label_a, "--label",
                                            label_b, "--", host_a,    host_b};
  const std::string line = CommandLineText(command);
  const std::string running = "Running:\n" + line;
  ShowRunningNoticeV(running.c_str());
  int code = 0;
  const int status = MRunProgramI(command, output.get(), nullptr, 0, code);
  ShowRunningNoticeV(nullptr);
  if (status == kRunStopped) return 1;  // said already
  if (status != kRunStarted) {
    MReportErrorI(running.c_str(), code);
    return 1;
  }
  Ref<PathName> shown = PathName::ParseU(output->path_text());
  const std::string heading = label_a + "  against  " + label_b;
  switch (code) {
    case 0:
      ConfirmContinueI(kTitle, "The two copies hold the same bytes.\n\n",
                       MarkedName(label_a).c_str(), "\n", MarkedName(label_b).c_str());
      return 0;
    case 1:
      return MViewFileI(shown.get(), kTitle, heading.c_str());
    default: {
      const std::string failed = line + "\nproduced exit error code " + std::to_string(code) +
                                 " and\nthe following output:\n ";
      ViewProgramOutputV(shown.get(), "Error returned from program.", failed.c_str());
      return 1;
    }
  }
}

}  // namespace

bool HasCopiesToCompare(FileEntry* e, List* paths, List* entries) {
  if (e == nullptr || e->kind() != EntryKind::kFound || e->IsDirectory()) return false;
  if (e->version_count() >= 2) return true;
  int count = 0;
  for (FileEntry* at : CopiesOf(e, paths, entries)) count += at != nullptr ? 1 : 0;
  return count >= 2;
}

int MViewCopyDifferencesI(FileEntry* e, List* paths, List* entries, List* keys) {
  if (e == nullptr || e->kind() != EntryKind::kFound) return 1;
  // The copies, in path order: every path that holds the name (or its spelling) and is
  // there; with keys, each shown with its key and the version it holds.
  Ref<List> copies = List::EmptyU();
  VersionChoices choices;
  const bool keyed = keys != nullptr && keys->count() == paths->count();
  const std::vector<FileEntry*> at = CopiesOf(e, paths, entries);
  for (std::int32_t i = 0; i < paths->count(); ++i) {
    FileEntry* held = at[static_cast<size_t>(i)];
    if (held == nullptr) continue;
    auto* p = static_cast<PathName*>(paths->ElementAtP(i));
    Ref<PathName> copy = p->ChildOrParentU(held->name(), std::nullopt);
    if (keyed) {
      auto* key = static_cast<StringItem*>(static_cast<List*>(keys->ElementAtP(i))->ElementAtP(0));
      std::int32_t vi = 0;
      while (vi < held->version_count() && FindPathI(held->VersionAtP(vi)->paths(), p) < 0) ++vi;
      choices.paths.push_back(copy.get());
      choices.lines.push_back(
          VersionChoiceText(std::string(key->text(), static_cast<size_t>(key->length())), vi,
                            held->VersionAtP(vi), copy->DisplayText()));
    }
    copies = List::AppendU(std::move(copies), std::move(copy));
  }
  Ref<Tool> lines;
  if (!choices.paths.empty()) lines = AdoptRef<Tool>(new VersionChoiceTool(choices));
  if (copies->count() < 2) {
    ConfirmContinueI(kTitle, "Fewer than two copies to compare.");
    return 1;
  }
  int first = 0;
  int second = 1;
  if (copies->count() > 2) {
    first = PickCopyI(copies.get(), "Compare which copy?", lines.get());
    if (first < 0) return 1;
    Ref<PathName> chosen = ShareRef(static_cast<PathName*>(copies->ElementAtP(first)));
    Ref<List> others = List::DeleteAtU(copies, first);
    const int other = PickCopyI(others.get(), "With which copy?", lines.get());
    if (other < 0) return 1;
    return CompareI(chosen.get(), static_cast<PathName*>(others->ElementAtP(other)));
  }
  return CompareI(static_cast<PathName*>(copies->ElementAtP(first)),
                  static_cast<PathName*>(copies->ElementAtP(second)));
}

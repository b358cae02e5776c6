#include "app/copy_differences.h"

#include <string>
#include <vector>

#include "browse/select_browser.h"
#include "browse/text_viewer.h"
#include "core/errors.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/archive_localizer.h"
#include "files/local_file.h"
#include "files/program_runner.h"
#include "files/runner_notices.h"
#include "files/temp_files.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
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

// The user's pick from the copies: its index, or -1 when the list was left.
int PickCopyI(List* copies, const char* title) {
  auto* browser =
      new SelectBrowser(nullptr, std::make_unique<ListCursor>(ShareRef(copies), nullptr, 1), title,
                        BoxPane::Style::kWindow);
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

int MViewCopyDifferencesI(FileEntry* e, List* paths) {
  if (e == nullptr || e->kind() != EntryKind::kFound) return 1;
  // The copies, in path order: every path that holds the name and is there.
  Ref<List> copies = List::EmptyU();
  ListWalk walk(paths);
  while (HashItem* item = walk.NextP()) {
    auto* p = static_cast<PathName*>(item);
    if (p->IsMissingI() != 0 || !HoldsI(e, p)) continue;
    copies = List::AppendU(std::move(copies), p->ChildOrParentU(e->name(), std::nullopt));
  }
  if (copies->count() < 2) {
    ConfirmContinueI(kTitle, "Fewer than two copies to compare.");
    return 1;
  }
  int first = 0;
  int second = 1;
  if (copies->count() > 2) {
    first = PickCopyI(copies.get(), "Compare which copy?");
    if (first < 0) return 1;
    Ref<PathName> chosen = ShareRef(static_cast<PathName*>(copies->ElementAtP(first)));
    Ref<List> others = List::DeleteAtU(copies, first);
    const int other = PickCopyI(others.get(), "With which copy?");
    if (other < 0) return 1;
    return CompareI(chosen.get(), static_cast<PathName*>(others->ElementAtP(other)));
  }
  return CompareI(static_cast<PathName*>(copies->ElementAtP(first)),
                  static_cast<PathName*>(copies->ElementAtP(second)));
}

#include "app/path_picker.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "app/lists_viewer.h"
#include "core/list.h"
#include "core/ref.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"
#include "platform/dos_path.h"
#include "ui/confirm_pane.h"

std::string PathFieldText(const char* typed) {
  const std::string_view text(typed != nullptr ? typed : "");
  if (text.empty() || text[0] != '~') return std::string(text);
  if (text.size() > 1 && text[1] != '/' && text[1] != '\\') return std::string(text);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::string(text);
  std::string rest(text.size() > 2 ? text.substr(2) : std::string_view());
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return DosTextFromHostArgument(rest.empty() ? std::string(home) : JoinHostPath(home, rest));
}

Ref<PathName> PathOfFieldU(const char* typed) {
  Ref<PathName> path = PathName::FromTextU(PathFieldText(typed).c_str());
  const std::string dos = path->DosText();
  if (dos.size() >= 2 && dos[1] == ':' && !DosDriveExists(dos[0])) {
    // A drive letter no directory stands behind is not an empty tree; said as the copy
    // destination says it.
    ConfirmContinueI(nullptr, ("Drive " + dos.substr(0, 2) + " does not exist.").c_str());
    return nullptr;
  }
  return path;
}

int RunPathPickerI(const char* text, std::string& picked) {
  // An empty text is the current drive's root.
  Ref<PathName> start = PathOfFieldU(text);
  if (!start) return 0;
  // Built in this frame; the anchor in force now places it.
  ListsViewer picker(nullptr, ListsViewer::Mode::kPicker);
  Ref<FileDir> fd = MAddPathUFileDir(picker.file_dir(), nullptr, start.get());
  // Unreadable: already reported.
  if (!fd) return 0;
  picker.MInstallFileDirI(std::move(fd));
  picker.MFitV();
  picker.MShowV();
  const int result = picker.MLoopI(1);
  picker.MHideV();
  if (result != 1) return result;
  List* paths = picker.spec()->paths();
  if (paths->count() == 0) return 2;
  picked = static_cast<PathName*>(paths->ElementAtP(0))->DisplayText();
  return 1;
}

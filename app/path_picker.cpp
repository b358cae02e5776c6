#include "app/path_picker.h"

#include "app/lists_viewer.h"
#include "core/list.h"
#include "core/ref.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"

int RunPathPickerI(const char* text, std::string& picked) {
  // An empty text is the current drive's root.
  Ref<PathName> start = PathName::FromTextU(text != nullptr ? text : "");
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

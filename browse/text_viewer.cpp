#include "browse/text_viewer.h"

#include <algorithm>
#include <string>

#include "browse/boxed_list_browser.h"
#include "browse/text_line_tool.h"
#include "core/list_cursor.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "platform/cp437.h"
#include "platform/screen_text.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"

namespace {

// How much of a file decides its view method.
constexpr std::int64_t kSniffBytes = 64 * 1024;

// Whether the file's start is valid UTF-8 with a character beyond ASCII (a character
// cut by the end of the part looked at counts as valid).
bool LooksLikeUtf8(OpenFile* file) {
  const std::int64_t size = std::min<std::int64_t>(file->size(), kSniffBytes);
  std::string head(static_cast<std::size_t>(size) + 1, '\0');
  FileReader reader(file, 0, size);
  const std::int64_t got = reader.MReadAllIntoI(head.data(), head.size());
  if (got <= 0) return false;
  head.resize(static_cast<std::size_t>(got));
  bool beyond_ascii = false;
  for (std::size_t pos = 0; pos < head.size();) {
    if (static_cast<unsigned char>(head[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    if (DecodeUtf8(head, pos) < 0)
      return got == size && size == kSniffBytes && head.size() - start < 4;
    beyond_ascii = true;
  }
  return beyond_ascii;
}

}  // namespace

int MViewFileI(PathName* path, const char* title, const char* heading) {
  if (title == nullptr) title = "File Viewer";
  // A line feed in a name shows as its glyph: the path stays on one row.
  const std::string full_text =
      heading != nullptr ? std::string(heading) : ControlPictures(path->DisplayText());
  Ref<OpenFile> file = MOpenUOpenFile(path, 0);
  if (!file) {
    ConfirmContinueI(nullptr, title, ": can not open file for browsing.\n\n",
                     MarkedName(full_text).c_str());
    return 1;
  }
  const int utf8 = LooksLikeUtf8(file.get()) ? 1 : 0;
  auto cursor = std::make_unique<ListCursor>(
      std::move(file), AdoptRef<Tool>(new TextLineTool(full_text.c_str(), 0, utf8)), 1);
  auto* browser =
      new BoxedListBrowser(nullptr, std::move(cursor), title, BoxPane::Style::kWindow, 0);
  browser->MSetSearchStringV("");
  // Enter means nothing to the viewer: a double click only moves.
  browser->SetClickEnterV(ListBrowser::ClickEnter::kClickMoves);
  browser->MRunI();
  delete browser;
  return 0;
}

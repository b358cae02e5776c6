#include "browse/text_viewer.h"

#include <string>

#include "browse/boxed_list_browser.h"
#include "browse/text_line_tool.h"
#include "core/list_cursor.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"

int MViewFileI(PathName* path, const char* title, const char* heading) {
  if (title == nullptr) title = "File Viewer";
  const std::string full_text = heading != nullptr ? std::string(heading) : path->DisplayText();
  Ref<OpenFile> file = MOpenUOpenFile(path, 0);
  if (!file) {
    ConfirmContinueI(nullptr, title, ": can not open file for browsing.\n\n",
                     MarkedName(full_text).c_str());
    return 1;
  }
  auto cursor = std::make_unique<ListCursor>(
      std::move(file), AdoptRef<Tool>(new TextLineTool(full_text.c_str(), 0)), 1);
  auto* browser =
      new BoxedListBrowser(nullptr, std::move(cursor), title, BoxPane::Style::kWindow, 0);
  browser->MSetSearchStringV("");
  // Enter means nothing to the viewer: a double click only moves.
  browser->SetClickEnterV(ListBrowser::ClickEnter::kClickMoves);
  browser->MRunI();
  delete browser;
  return 0;
}

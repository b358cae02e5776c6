/*
 * Runs a menu modally: a menu-style boxed browser over a cursor of the entries, where a click
 * enters, is fitted, shown and looped, then hidden; its last job goes to the opener before it is
 * deleted.
 */
#include "browse/menu_runner.h"

#include "browse/boxed_list_browser.h"
#include "core/list_cursor.h"
#include "ui/box_pane.h"
#include "ui/job.h"
#include "ui/menu.h"

int RunMenuBrowserI(Pane* opener, NonnullRef<MenuTool> tool, List* entries, List* title) {
  auto cursor = std::make_unique<ListCursor>(ShareRef(entries), Ref<Tool>(std::move(tool)), 1);
  auto* menu =
      new BoxedListBrowser(nullptr, std::move(cursor), ShareRef(title), BoxPane::Style::kMenu, 0);
  menu->SetClickEnterV(ListBrowser::ClickEnter::kClickEnters);
  menu->MFitV();
  menu->MShowV();
  const int result = menu->MLoopI(0);
  menu->MHideV();
  opener->MSetJobV(menu->job());
  delete menu;
  return result;
}

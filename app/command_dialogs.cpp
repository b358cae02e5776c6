// The dialogs of the commands that need input: include, exclude and substitute a
// path, change the file mask, delete, copy, rename and exit to a directory.
#include "app/lists_viewer.h"
#include "browse/list_browser.h"

void ListsViewer::MOpenCommandDialogV(int, const char*) {
  // FIXME: the command dialogs land here.
}

int ListsViewer::MHandleDialogJobI() {
  // FIXME: the command dialogs land here.
  return 0;
}

void ListsViewer::MCloseCommandDialogV() {
  // FIXME: the command dialogs land here: the elements are to be taken out of the
  // dialog before they go. Until then no dialog is ever open.
  for (DialogElement slot :
       {kPathEditLine, kSelectedPathList, kSourceTemplateList, kMaskEditLine, kNewNameEditLine}) {
    delete dialog_elements_[slot];
    dialog_elements_[slot] = nullptr;
  }
  delete active_dialog_;
  active_dialog_ = nullptr;
  active_command_ = -1;
  file_browser_->MSetActiveV(1);
}

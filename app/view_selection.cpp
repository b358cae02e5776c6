// "View this" and "View with selectable method": browsing every path into a
// directory or archive (or up to the parents) in step, and viewing a file.
#include "app/lists_viewer.h"

int ListsViewer::MViewEntryI(FileEntry*, int) {
  // FIXME: view selection and multitree browse land here.
  return 0;
}

#pragma once

#include <cstdint>

#include "browse/boxed_list_browser.h"

// A boxed list from which the user picks one item with Enter. Run it with
// MRunI; when that returns 1 and selected() is set, the pick is the current item.
class SelectBrowser : public BoxedListBrowser {
 public:
  // A cursor that stands before the first item moves onto it.
  SelectBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor, const char* title,
                BoxPane::Style box_style);

  int MHandleJobI() override;

  int selected() const { return selected_; }

 private:
  std::int16_t selected_ = 0;
};

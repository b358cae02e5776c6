#include "ui/select_browser.h"

#include "core/string_item.h"
#include "platform/key_decoder.h"

namespace {

HashItem* TitleU(const char* title) {
  return title != nullptr ? StringItem::MakeInternedU(title) : nullptr;
}

}  // namespace

SelectBrowser::SelectBrowser(Pane* parent, ListCursor* cursor, const char* title, int box_style)
    : MenuListPane(parent, cursor, TitleU(title), box_style, 0) {
  this->cursor()->MStepI(-1);
  this->cursor()->MStepI(1);
}

int SelectBrowser::MHandleJobI() {
  // Before every command of the list, so Enter selects.
  if (MGetCurrentPHashItem() != nullptr && MOfferI(key::kEnter, "Select") != 0) {
    // FIXME: the current item's rows once the list browser keeps them.
    MSetAnchorV(nullptr);
    selected_ = 1;
    return 1 | MenuListPane::MHandleJobI();
  }
  return MenuListPane::MHandleJobI();
}

#include "browse/select_browser.h"

#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/rect.h"

namespace {

Ref<HashItem> TitleU(const char* title) {
  if (title == nullptr) return nullptr;
  return StringItem::MakeInternedU(title);
}

}  // namespace

SelectBrowser::SelectBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor, const char* title,
                             BoxPane::Style box_style)
    : BoxedListBrowser(parent, std::move(cursor), TitleU(title), box_style, 0) {
  list_cursor()->MStepI(-1);
  list_cursor()->MStepI(1);
  SetClickEnterV(ClickEnter::kClickEnters);
}

int SelectBrowser::MHandleJobI() {
  // Before every command of the list, so Enter selects.
  if (MGetCurrentPHashItem() != nullptr && MOfferI(key::kEnter, "Select") != 0) {
    // A list opened from here pops up next to the chosen row.
    const Bounds area = list_area();
    MSetAnchorV(
        Bounds::Of(area.x1, current_top_row(), area.x2, current_top_row() + current_height() - 1));
    selected_ = 1;
    return 1 | BoxedListBrowser::MHandleJobI();
  }
  return BoxedListBrowser::MHandleJobI();
}

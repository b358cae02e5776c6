/*
 * Gives each mouse report its click count, keeping the last press, its cell and its time between
 * calls.
 */
#include "platform/mouse.h"

void ClickCounter::Count(MouseEvent& event, long long now_ms) {
  event.clicks = 1;
  if (event.action != MouseAction::kPress) {
    // Dragging away from the cell spoils the double click.
    if (event.action == MouseAction::kDrag && (event.x != last_.x || event.y != last_.y))
      have_press_ = false;
    return;
  }
  // A press after a double click fails last_.clicks == 1, so a third press counts 1; now_ms >=
  // last_ms_ rejects a clock running backwards.
  if (have_press_ && event.button == 0 && last_.button == 0 && last_.clicks == 1 &&
      event.x == last_.x && event.y == last_.y && now_ms - last_ms_ <= kDoubleClickMs &&
      now_ms >= last_ms_) {
    event.clicks = 2;
  }
  have_press_ = true;
  last_ = event;
  last_ms_ = now_ms;
}

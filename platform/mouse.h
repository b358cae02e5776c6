#pragma once

#include <cstdint>

// What a mouse report says happened.
enum class MouseAction : uint8_t {
  kPress,
  kRelease,
  kDrag,  // moved with a button held
  kWheelUp,
  kWheelDown,
};

// One mouse report, in screen cells (0-based, x to the right, y downwards).
struct MouseEvent {
  MouseAction action = MouseAction::kPress;
  uint8_t button = 0;  // 0 left, 1 middle, 2 right; 0 for the wheel
  int x = 0;
  int y = 0;
  // 2 for the second press of a double click, else 1.
  uint8_t clicks = 1;

  bool operator==(const MouseEvent&) const = default;
};

namespace key {
// The key wait's code for a mouse report; the console's LastMouse() holds it. No
// PC key has both bytes non-zero.
inline constexpr uint16_t kMouse = 0xFFFC;
}  // namespace key

// Tells double clicks from single ones: a left press on the cell of the previous
// left press, soon enough after it, is the second click; a third press starts
// anew.
class ClickCounter {
 public:
  static constexpr long long kDoubleClickMs = 400;

  // Sets the event's clicks from the time of the report (milliseconds, any
  // steady clock).
  void Count(MouseEvent& event, long long now_ms);

 private:
  bool have_press_ = false;
  MouseEvent last_{};
  long long last_ms_ = 0;
};

#pragma once

#include <cstdint>
#include <deque>

#include "platform/console.h"
#include "platform/mouse.h"

// PC key codes: 1-255 are characters (Ctrl-letters 1-26, Backspace 8, Tab 9,
// Enter 13, Esc 27, code page 437 for the rest); an extended key is its scan
// code × 256. 0 is no key.
namespace key {
inline constexpr uint16_t kBackspace = 8;
inline constexpr uint16_t kTab = 9;
inline constexpr uint16_t kEnter = 13;
inline constexpr uint16_t kEsc = 27;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kF1 = 0x3B00;  // F1-F10 are consecutive: 0x3B00-0x4400
inline constexpr uint16_t kF10 = 0x4400;
inline constexpr uint16_t kF11 = 0x8500;
inline constexpr uint16_t kF12 = 0x8600;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kPgUp = 0x4900;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kPgDn = 0x5100;
inline constexpr uint16_t kIns = 0x5200;
inline constexpr uint16_t kDel = 0x5300;

// Alt with a letter (either case) or a digit; 0 for any other byte.
uint16_t AltKey(uint8_t ascii);
}  // namespace key

// Turns the bytes a terminal sends into PC key codes. Fed one byte at a time;
// Idle() says no more bytes are coming for now, which is what tells a lone Esc
// from the start of a sequence (and Esc + letter, Alt-letter, from Esc then a
// letter typed later). Mouse reports (SGR "ESC [ < b ; x ; y M/m" and X10
// "ESC [ M b x y") come out as key::kMouse, with the report kept for Mouse().
// A character above ASCII (UTF-8, any script) comes out as key::kText, with the
// character kept for Text(). Sequences that stand for no PC key or mouse action
// (unknown escapes, other mouse buttons, malformed UTF-8) are dropped whole.
class KeyDecoder {
 public:
  void Feed(uint8_t byte);
  void Idle();

  // True while a sequence has started but is not complete.
  bool Pending() const { return state_ != State::kGround; }
  // True when all that is pending is an Esc.
  bool PendingEsc() const { return state_ == State::kEsc; }

  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key, 0 when there is none.
  uint16_t TakeKey();
  // The report behind the last key::kMouse that TakeKey() returned (clicks 1).
  const MouseEvent& Mouse() const { return mouse_; }
  // The character behind the last key::kText that TakeKey() returned.
  char32_t Text() const { return text_; }

  // Forgets any partial sequence and undelivered keys.
  void Reset();

 private:
  enum class State : uint8_t {
    kGround,
    kEsc,         // after ESC
    kCsi,         // ESC [ and parameters
    kCsiBracket,  // ESC [ [ (the Linux console's F1-F5)
    kSs3,         // ESC O and parameters
    kMouse,       // ESC [ M and the three report bytes
    kSgrMouse,    // ESC [ < and parameters
    kUtf8,        // inside a multi-byte character
  };

  void Ground(uint8_t byte);
  void Emit(uint16_t key) { keys_.push_back(key); }
  void FinishCsi(uint8_t final_byte);
  void FinishSs3(uint8_t final_byte);
  void FinishSgrMouse(uint8_t final_byte);
  // A report's button code (xterm's bits: 0-2 button, 3 release, 32 motion,
  // 64 wheel) and 1-based cell; one that is no action we use is dropped.
  void EmitMouse(int code, int x, int y, bool release);
  void BeginSequence(State state);
  // The numeric parameter at index (0-based, ';'-separated); -1 when absent.
  int Param(int index) const;
  // Whether a key with this modifier parameter (-1 when absent) is the plain key.
  static bool PlainModifier(uint16_t key, int modifier);

  State state_ = State::kGround;
  std::deque<uint16_t> keys_;
  // The reports of the key::kMouse codes in keys_, in the same order.
  std::deque<MouseEvent> reports_;
  MouseEvent mouse_{};
  // The characters of the key::kText codes in keys_, in the same order.
  std::deque<char32_t> texts_;
  char32_t text_ = 0;
  uint8_t x10_[3] = {};
  // Escape sequence parameters as bytes; an over-long or private one is dropped.
  char params_[16] = {};
  uint8_t param_len_ = 0;
  bool params_bad_ = false;
  // Multi-byte character being collected.
  char32_t code_point_ = 0;
  char32_t min_code_point_ = 0;
  uint8_t bytes_left_ = 0;
};

#include "platform/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"

namespace {

constexpr uint8_t kEscByte = 0x1B;

// PC scan codes of the letters A-Z.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The keys of the "ESC [ n ~" sequences, indexed by n (rxvt sends 7 and 8 for
// Home and End).
constexpr uint16_t kTildeKeys[25] = {
    0,          key::kHome, key::kIns, key::kDel, key::kEnd, key::kPgUp, key::kPgDn,
    key::kHome, key::kEnd,  0,         0,         0x3B00,    0x3C00,     0x3D00,
    0x3E00,     0x3F00,     0,         0x4000,    0x4100,    0x4200,     0x4300,
    0x4400,     0,          key::kF11, key::kF12,
};

uint16_t TildeKey(int n) {
  return n >= 0 && n < 25 ? kTildeKeys[n] : 0;
}

// Final bytes shared by the CSI and SS3 forms: arrows, Home, End, F1-F4.
uint16_t FinalKey(uint8_t final_byte) {
  static constexpr struct {
    uint8_t final_byte;
    uint16_t key;
  } kKeys[] = {
      {'A', key::kUp},  {'B', key::kDown}, {'C', key::kRight}, {'D', key::kLeft}, {'H', key::kHome},
      {'F', key::kEnd}, {'P', 0x3B00},     {'Q', 0x3C00},      {'R', 0x3D00},     {'S', 0x3E00},
  };
  for (const auto& k : kKeys) {
    if (k.final_byte == final_byte) return k.key;
  }
  return 0;
}

// The application keypad's SS3 keys (ESC O j .. ESC O y, ESC O M, ESC O X).
uint16_t KeypadKey(uint8_t final_byte) {
  if (final_byte >= 'j' && final_byte <= 'y')
    return static_cast<uint8_t>("*+,-./0123456789"[final_byte - 'j']);
  if (final_byte == 'M') return key::kEnter;
  if (final_byte == 'X') return '=';
  return 0;
}

}  // namespace

uint16_t key::AltKey(uint8_t ascii) {
  if (ascii >= 'a' && ascii <= 'z') return static_cast<uint16_t>(kLetterScan[ascii - 'a'] << 8);
  if (ascii >= 'A' && ascii <= 'Z') return static_cast<uint16_t>(kLetterScan[ascii - 'A'] << 8);
  // The BIOS gives Alt-1 .. Alt-9, Alt-0 the codes 0x78 .. 0x81.
  if (ascii >= '1' && ascii <= '9') return static_cast<uint16_t>((0x78 + ascii - '1') << 8);
  if (ascii == '0') return 0x8100;
  return 0;
}

uint16_t KeyDecoder::TakeKey() {
  if (keys_.empty()) return 0;
  uint16_t k = keys_.front();
  keys_.pop_front();
  if (k == key::kMouse && !reports_.empty()) {
    mouse_ = reports_.front();
    reports_.pop_front();
  }
  if (k == key::kText && !texts_.empty()) {
    text_ = texts_.front();
    texts_.pop_front();
  }
  return k;
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  keys_.clear();
  reports_.clear();
  texts_.clear();
}

void KeyDecoder::BeginSequence(State state) {
  state_ = state;
  param_len_ = 0;
  params_bad_ = false;
}

void KeyDecoder::Ground(uint8_t byte) {
  state_ = State::kGround;
  if (byte == kEscByte) {
    state_ = State::kEsc;
  } else if (byte == 0) {
    // Ctrl-Space: 0 means no key.
  } else if (byte == '\n' || byte == '\r') {
    Emit(key::kEnter);
  } else if (byte == 0x7F) {
    Emit(key::kBackspace);
  } else if (byte < 0x80) {
    Emit(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8, code_point_ = byte & 0x1F, min_code_point_ = 0x80, bytes_left_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8, code_point_ = byte & 0x0F, min_code_point_ = 0x800, bytes_left_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8, code_point_ = byte & 0x07, min_code_point_ = 0x10000, bytes_left_ = 3;
  }
  // Other bytes cannot start a UTF-8 character: dropped.
}

void KeyDecoder::Feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      Ground(byte);
      return;

    case State::kEsc:
      if (byte == '[') {
        BeginSequence(State::kCsi);
      } else if (byte == 'O') {
        BeginSequence(State::kSs3);
      } else if (byte == kEscByte) {
        Emit(key::kEsc);  // the first of two: the second may still start a sequence
      } else if (uint16_t alt = key::AltKey(byte)) {
        Emit(alt);
        state_ = State::kGround;
      } else {
        Emit(key::kEsc);
        Ground(byte);
      }
      return;

    case State::kCsi:
      if (param_len_ == 0 && !params_bad_ && byte == '[') {
        state_ = State::kCsiBracket;
      } else if (param_len_ == 0 && !params_bad_ && byte == 'M') {
        state_ = State::kMouse;
        bytes_left_ = 3;
      } else if (param_len_ == 0 && !params_bad_ && byte == '<') {
        BeginSequence(State::kSgrMouse);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        // Only digits and ';' belong to a key; intermediates and private markers
        // ('?') make the sequence one to drop.
        bool key_param = (byte >= '0' && byte <= '9') || byte == ';';
        if (!key_param || param_len_ == sizeof params_)
          params_bad_ = true;
        else
          params_[param_len_++] = static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        FinishCsi(byte);
      } else {
        Ground(byte);  // broken sequence: dropped, the byte starts afresh
      }
      return;

    case State::kCsiBracket:
      if (byte >= 'A' && byte <= 'E') {
        Emit(static_cast<uint16_t>(key::kF1 + (byte - 'A') * 0x100));
        state_ = State::kGround;
      } else if (byte >= 0x20 && byte <= 0x7E) {
        state_ = State::kGround;
      } else {
        Ground(byte);
      }
      return;

    case State::kSs3:
      if (byte >= 0x20 && byte <= 0x3F) {
        bool key_param = (byte >= '0' && byte <= '9') || byte == ';';
        if (!key_param || param_len_ == sizeof params_)
          params_bad_ = true;
        else
          params_[param_len_++] = static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        FinishSs3(byte);
      } else {
        Ground(byte);
      }
      return;

    case State::kSgrMouse:
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        if (param_len_ == sizeof params_)
          params_bad_ = true;
        else
          params_[param_len_++] = static_cast<char>(byte);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        params_bad_ = true;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        FinishSgrMouse(byte);
      } else {
        Ground(byte);
      }
      return;

    case State::kMouse:
      // X10 report bytes are 32 + value; anything lower means the report was cut.
      if (byte < 0x20) {
        Ground(byte);
        return;
      }
      x10_[3 - bytes_left_] = byte;
      if (--bytes_left_ == 0) {
        state_ = State::kGround;
        const int code = x10_[0] - 32;
        // Button code 3 is a release that does not say which button.
        EmitMouse(code, x10_[1] - 32, x10_[2] - 32, (code & 0x63) == 3);
      }
      return;

    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        Ground(byte);  // truncated character: dropped
        return;
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--bytes_left_ > 0) return;
      state_ = State::kGround;
      if (code_point_ < min_code_point_ || code_point_ > 0x10FFFF ||
          (code_point_ >= 0xD800 && code_point_ <= 0xDFFF)) {
        return;
      }
      texts_.push_back(code_point_);
      Emit(key::kText);
      return;
  }
}

void KeyDecoder::Idle() {
  switch (state_) {
    case State::kEsc:
      Emit(key::kEsc);
      break;
    case State::kSs3:
      // ESC O with nothing after it is Alt-Shift-O.
      if (param_len_ == 0 && !params_bad_) Emit(key::AltKey('O'));
      break;
    case State::kCsi:
      // ESC [ alone is Esc typed just before '['.
      if (param_len_ == 0 && !params_bad_) {
        Emit(key::kEsc);
        Emit('[');
      }
      break;
    default:
      break;  // a partial sequence or character: dropped
  }
  state_ = State::kGround;
}

int KeyDecoder::Param(int index) const {
  uint8_t i = 0;
  for (; index > 0 && i < param_len_; ++i) {
    if (params_[i] == ';') --index;
  }
  if (index > 0 || i == param_len_ || params_[i] == ';') return -1;
  int n = 0;
  for (; i < param_len_ && params_[i] != ';'; ++i) n = std::min(n * 10 + (params_[i] - '0'), 9999);
  return n;
}

bool KeyDecoder::PlainModifier(uint16_t key, int modifier) {
  if (modifier == -1 || modifier == 1) return true;
  // Shift leaves the PC's cursor keys as they are; Shift-F1 and the Ctrl and Alt
  // forms are other keys, which are not decoded.
  bool function_key = (key >= key::kF1 && key <= key::kF10) || key == key::kF11 || key == key::kF12;
  return modifier == 2 && !function_key;
}

void KeyDecoder::FinishCsi(uint8_t final_byte) {
  if (params_bad_) return;
  uint16_t k = 0;
  if (final_byte == '~') {
    k = TildeKey(Param(0));
  } else if (final_byte == 'Z') {
    if (param_len_ == 0) k = key::kShiftTab;
  } else {
    int first = Param(0);
    if (first == -1 || first == 1) k = FinalKey(final_byte);
  }
  if (k != 0 && PlainModifier(k, Param(1))) Emit(k);
}

void KeyDecoder::FinishSgrMouse(uint8_t final_byte) {
  if (params_bad_ || (final_byte != 'M' && final_byte != 'm') || Param(3) != -1) return;
  const int code = Param(0);
  if (code < 0) return;
  EmitMouse(code, Param(1), Param(2), final_byte == 'm');
}

void KeyDecoder::EmitMouse(int code, int x, int y, bool release) {
  if (x < 1 || y < 1 || (code & 0x80) != 0) return;
  MouseEvent event;
  event.x = x - 1;
  event.y = y - 1;
  event.button = static_cast<uint8_t>(code & 3);
  if ((code & 0x40) != 0) {
    // Wheel up and down; sideways wheels and wheel releases are nothing to us.
    if (release || event.button > 1) return;
    event.action = event.button == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
    event.button = 0;
  } else if (release) {
    event.action = MouseAction::kRelease;
    if (event.button == 3) event.button = 0;
  } else if (event.button == 3) {
    return;  // moved with no button held
  } else {
    event.action = (code & 0x20) != 0 ? MouseAction::kDrag : MouseAction::kPress;
  }
  Emit(key::kMouse);
  reports_.push_back(event);
}

void KeyDecoder::FinishSs3(uint8_t final_byte) {
  if (params_bad_) return;
  uint16_t k = FinalKey(final_byte);
  if (k == 0) k = KeypadKey(final_byte);
  if (k == 0) return;
  // Old forms carry the modifier alone (ESC O 2 P), newer ones as "1;2".
  int modifier = Param(1) != -1 ? Param(1) : Param(0);
  if (PlainModifier(k, modifier)) Emit(k);
}

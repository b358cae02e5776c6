// Any byte sequence from the terminal, with pauses anywhere: every key the decoder
// gives is a key, every mouse code comes with a report of a cell on the screen's
// side of 0, and a pause leaves nothing pending.

#include "platform/key_decoder.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks which byte value stands for a pause; the rest is fed.
  if (size == 0) return 0;
  const uint8_t pause = data[0];
  KeyDecoder decoder;
  size_t fed = 0, keys = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == pause) {
      decoder.Idle();
      Check(!decoder.Pending(), "a pause left a sequence pending");
    } else {
      decoder.Feed(data[i]);
      ++fed;
    }
    Check(!decoder.PendingEsc() || decoder.Pending(), "a pending Esc is not pending");
    while (decoder.HasKey()) {
      const uint16_t key = decoder.TakeKey();
      Check(key != 0, "a decoded key is no key");
      if (key == key::kMouse) {
        const MouseEvent& m = decoder.Mouse();
        Check(m.x >= 0 && m.y >= 0 && m.x < 9999 && m.y < 9999, "a report outside the cells");
        Check(m.action <= MouseAction::kWheelDown && m.button <= 2 && m.clicks == 1,
              "a report with no sense");
      }
      ++keys;
    }
  }
  // At most one key per byte fed: a lone Esc is one byte, "ESC [" gives two keys.
  Check(keys <= fed, "more keys than bytes");
  decoder.Idle();
  while (decoder.HasKey()) Check(decoder.TakeKey() != 0, "a decoded key is no key");
  Check(decoder.TakeKey() == 0, "a key after the last one");
  decoder.Reset();
  Check(!decoder.Pending() && !decoder.HasKey(), "a reset kept something");
  return 0;
}

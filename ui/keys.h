#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/ref.h"
#include "platform/mouse.h"

class StringItem;

// Keyboard input with one key of look-ahead. Key codes are those of
// platform/key_decoder.h: 1-255 a character, scan code × 256 an extended key.
// The console's pseudo keys key::kResize and key::kQuit come through as well.

// The next key from the console without waiting, or 0.
std::uint16_t PollKeyI();
// The next key without taking it: it stays pending until taken. 0 when none.
std::uint16_t LookKeyI();
// The next key if one is waiting (taking it), else 0.
std::uint16_t TakeKeyI();
// The next key, waiting for it as long as it takes.
std::uint16_t WaitKeyI();
// Forgets a key that was looked at but not taken.
void ClearPendingKeyV();

// The report of the key::kMouse being handled (screen cells).
MouseEvent MouseReport();
// The character of the key::kText being handled.
char32_t TextReport();
// Whether the key job is a mouse report that nobody has taken yet.
class Job;
bool IsMouseJob(const Job* job);
// Whether the key job is a typed character beyond ASCII that nobody has taken yet. Its
// commands are offered only then, so that menus do not list them.
bool IsTextJob(const Job* job);

// The name shown for a key in menus, hints and messages: the character itself
// for printable keys, a fixed name for the keys the program binds ("Esc", "F10",
// "Alt-X"), "Ctrl-" and a letter for control codes, else "UNKNOWN-KEY".
class KeyName {
 public:
  explicit KeyName(std::uint16_t key);
  const char* text() const { return text_; }

 private:
  char text_[16];
};

std::ostream& operator<<(std::ostream& out, const KeyName& name);

// The name as a new string item.
NonnullRef<StringItem> KeyNameUStringItem(std::uint16_t key);

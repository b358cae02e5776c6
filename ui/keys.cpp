/*
 * Gives keyboard input one key of look-ahead over the console. LookKeyI polls once and parks the
 * key and its character until TakeKeyI takes them. WaitKeyI takes a parked key first and otherwise
 * blocks in the console. Each key::kText taken records its character for TextReport. KeyName turns
 * a code into the text menus show.
 */
#include "ui/keys.h"

#include <cstring>
#include <ostream>

#include "core/string_item.h"
#include "platform/console.h"
#include "ui/job.h"

namespace {

// A key read from the console but not yet taken, and its character.
std::uint16_t pending_key = 0;
// Read right after the poll, so the parked key keeps its own character even if the console reads
// further.
char32_t pending_text = 0;
// The character of the last key::kText taken.
char32_t taken_text = 0;

// Only key::kText changes taken_text, so TextReport keeps the last character through later keys of
// other kinds.
std::uint16_t Taken(std::uint16_t key, char32_t text) {
  if (key == key::kText) taken_text = text;
  return key;
}

// One row of the name table.
struct NamedKey {
  std::uint16_t code;
  const char* name;
};

// Looked up in this order; the first match wins.
constexpr NamedKey kKeyNames[] = {
    {0x4700, "Home"},
    {0x4F00, "End"},
    {0x4900, "PgUp"},
    {0x5100, "PgDn"},
    {0x4800, "Arrow-Up"},
    {0x5000, "Arrow-Down"},
    {0x4B00, "Arrow-Left"},
    {0x4D00, "Arrow-Right"},
    {9, "Tab"},
    {0x0F00, "Shift-Tab"},
    {0x5300, "Del"},
    {0x5200, "Ins"},
    {8, "Backspace"},
    {13, "Enter"},
    {32, "Space"},
    {27, "Esc"},
    {0x3B00, "F1"},
    {0x4100, "F7"},
    {0x4200, "F8"},
    {0x4300, "F9"},
    {0x4400, "F10"},
    {0x1E00, "Alt-A"},
    {0x2E00, "Alt-C"},
    {0x2000, "Alt-D"},
    {0x1200, "Alt-E"},
    {0x2100, "Alt-F"},
    {0x1700, "Alt-I"},
    {0x2400, "Alt-J"},
    {0x2600, "Alt-L"},
    {0x3200, "Alt-M"},
    {0x3100, "Alt-N"},
    {0x1800, "Alt-O"},
    {0x1900, "Alt-P"},
    {0x1300, "Alt-R"},
    {0x1F00, "Alt-S"},
    {0x2F00, "Alt-V"},
    {0x2D00, "Alt-X"},
    {0x3F00, "F5"},
    {0x4000, "F6"},
    {0x2300, "Alt-H"},
    {0x1100, "Alt-W"},
    {0x1400, "Alt-T"},
    {0x3000, "Alt-B"},
    {0x1500, "Alt-Y"},
    {key::kText, "Character"},
    {0, nullptr},
};
// The count must change with the table. The end row's null name is what stops KeyName's search.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 46, "45 names and the end row");

}  // namespace

std::uint16_t PollKeyI() {
  return TheConsole().PollKey();
}

std::uint16_t LookKeyI() {
  // 0 means nothing is parked, so after an empty poll the next call polls again.
  if (pending_key == 0) {
    pending_key = PollKeyI();
    pending_text = TheConsole().LastText();
  }
  return pending_key;
}

std::uint16_t TakeKeyI() {
  std::uint16_t key = LookKeyI();
  // Taking 0 records nothing, since only key::kText does.
  pending_key = 0;
  return Taken(key, pending_text);
}

std::uint16_t WaitKeyI() {
  if (std::uint16_t key = TakeKeyI()) return key;
  // The console's own wait sleeps until a key comes; polling here would spin.
  const std::uint16_t key = TheConsole().WaitKey();
  return Taken(key, TheConsole().LastText());
}

void ClearPendingKeyV() {
  // pending_text stays, but the next LookKeyI overwrites it before it is read.
  pending_key = 0;
}

MouseEvent MouseReport() {
  return TheConsole().LastMouse();
}

char32_t TextReport() {
  return taken_text;
}

bool IsMouseJob(const Job* job) {
  return job->kind() == JobKind::kKey && job->pending() &&
         job->low() == static_cast<std::int16_t>(key::kMouse);
}

bool IsTextJob(const Job* job) {
  return job->kind() == JobKind::kKey && job->pending() &&
         job->low() == static_cast<std::int16_t>(key::kText);
}

KeyName::KeyName(std::uint16_t key) {
  // Printable ASCII wins over the table, so 'A' shows as "A". Space (32) lies below the range and
  // reaches "Space" in the table.
  if (key >= 0x21 && key <= 0x7E) {
    text_[0] = static_cast<char>(key);
    text_[1] = '\0';
    return;
  }
  for (const NamedKey* k = kKeyNames; k->name != nullptr; ++k) {
    if (k->code == key) {
      std::strcpy(text_, k->name);
      return;
    }
  }
  // Tab, Backspace, Enter and Esc were matched by the table already. Other codes read as letters:
  // 1 gives "Ctrl-A", and 0 gives "Ctrl-@".
  if (key <= 0x1F) {
    std::strcpy(text_, "Ctrl-");
    text_[5] = static_cast<char>(key + 0x40);
    text_[6] = '\0';
    return;
  }
  // The longest text, 11 characters, fits the 16-byte buffer.
  std::strcpy(text_, "UNKNOWN-KEY");
}

std::ostream& operator<<(std::ostream& out, const KeyName& name) {
  return out << name.text();
}

NonnullRef<StringItem> KeyNameUStringItem(std::uint16_t key) {
  return StringItem::MakeInternedU(KeyName(key).text());
}

/*
 * Tests KeyDecoder, which turns terminal input bytes into key codes. Bytes go in one at a time
 * through Feed, Idle reports that the terminal went quiet, and finished keys are drained with
 * HasKey and TakeKey. A key::kMouse code carries a MouseEvent read through Mouse(), and a
 * key::kText code carries a character read through Text(), each right after its code is taken. The
 * file also checks ClickCounter, which numbers repeated presses, and key::AltKey, which maps a
 * letter or digit to a code whose low byte is zero.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace key_decoder_test {

// Feeds each burst and then says the terminal went quiet; returns every key.
std::vector<uint16_t> Decode(const std::vector<std::string>& bursts) {
  // A fresh decoder per call, so no half-read sequence carries over from one table case to the
  // next.
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  for (const std::string& burst : bursts) {
    // The cast to uint8_t keeps bytes from 0x80 up positive where char is signed, so UTF-8 and
    // mouse bytes arrive as 128–255.
    for (char c : burst) decoder.Feed(static_cast<uint8_t>(c));
    // Idle after each burst is what turns a lone Esc into key 27 and drops a sequence the burst
    // left unfinished, as in "lone Esc" and "partial sequence at a pause".
    decoder.Idle();
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  }
  // Every burst ends with Idle, so nothing may still be half-decoded once the last one is drained.
  EXPECT_FALSE(decoder.Pending());
  return keys;
}

// One table row: a name for the failure message, the bursts with a pause after each, and the codes
// expected in order.
struct Case {
  const char* name;
  std::vector<std::string> bursts;
  std::vector<uint16_t> keys;
};

// An Esc and what follows it in the same burst decide the result: "\x1b" then "x" in two bursts
// gives 27 then 'x', while "\x1bx" in one burst gives the single Alt code. In "SGR report cut by a
// pause" the pause drops "\x1b[<0;3", so the rest, ";4Mb", arrives as four plain keys. Extended
// keys have zero in their low byte, and bytes that form no key are dropped without a code.
const Case kCases[] = {
    // Esc alone, Alt-letter, and Esc then a letter typed later.
    {"lone Esc", {"\x1b"}, {27}},
    {"Esc then letter later", {"\x1b", "x"}, {27, 'x'}},
    {"Alt-x", {"\x1bx"}, {0x2D00}},
    {"Alt-Shift-A",
     {"\x1b"
      "A"},
     {0x1E00}},
    {"Alt-1 and Alt-0",
     {"\x1b"
      "1\x1b"
      "0"},
     {0x7800, 0x8100}},
    {"Alt-Shift-O waits for no sequence", {"\x1bO"}, {0x1800}},
    {"Esc Esc", {"\x1b\x1b"}, {27, 27}},
    {"Esc before an arrow", {"\x1b\x1b[A"}, {27, 0x4800}},
    {"Esc before punctuation", {"\x1b."}, {27, '.'}},
    {"Esc before [ alone", {"\x1b["}, {27, '['}},
    // Plain bytes.
    {"Enter as CR and LF", {"\r\n"}, {13, 13}},
    {"Backspace as BS and DEL", {"\x08\x7f"}, {8, 8}},
    {"Tab", {"\t"}, {9}},
    {"Ctrl-A, Ctrl-C, Ctrl-Z", {"\x01\x03\x1a"}, {1, 3, 26}},
    {"Ctrl-Space is no key", {std::string(1, '\0') + "a"}, {'a'}},
    {"printable", {"aZ ~"}, {'a', 'Z', ' ', '~'}},
    // Function keys in the xterm, vt100 and Linux console forms.
    {"F1-F4 as SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1-F5 as CSI ~",
     {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"},
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"F6-F10 as CSI ~",
     {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
     {0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"F1-F5 on the Linux console",
     {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"F11 and F12", {"\x1b[23~\x1b[24~"}, {0x8500, 0x8600}},
    {"Shift-F1 is not F1", {"\x1b[1;2P\x1b[15;2~a"}, {'a'}},
    // Cursor keys, both forms.
    {"arrows as CSI", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"arrows as SS3", {"\x1bOA\x1bOB\x1bOD\x1bOC"}, {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"Home and End, all forms",
     {"\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~"},
     {0x4700, 0x4700, 0x4700, 0x4700, 0x4F00, 0x4F00, 0x4F00, 0x4F00}},
    {"Ins Del PgUp PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {0x5200, 0x5300, 0x4900, 0x5100}},
    {"Shift-arrow is the arrow", {"\x1b[1;2A"}, {0x4800}},
    {"Ctrl-arrow dropped", {"\x1b[1;5Cb"}, {'b'}},
    {"Shift-Tab", {"\x1b[Z"}, {0x0F00}},
    {"keypad in application mode", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, {13, '0', '9', '+'}},
    // Mouse reports are one code each, among the keys.
    {"X10 mouse report", {"\x1b[M !!a"}, {key::kMouse, 'a'}},
    {"SGR mouse press and release",
     {"\x1b[<0;12;5M\x1b[<0;12;5mb"},
     {key::kMouse, key::kMouse, 'b'}},
    {"SGR report between keys", {"a\x1b[<65;1;1Mb"}, {'a', key::kMouse, 'b'}},
    // Sequences that are no key: dropped whole, the next key survives.
    {"X10 report of an extra button",
     {"\x1b[M\xe0\xff\xc3"
      "a"},
     {'a'}},
    {"SGR sideways wheel", {"\x1b[<66;3;4Mb"}, {'b'}},
    {"SGR extra button", {"\x1b[<128;3;4Mb"}, {'b'}},
    {"SGR motion without a button", {"\x1b[<35;3;4Mb"}, {'b'}},
    {"SGR report at cell 0", {"\x1b[<0;0;4M\x1b[<0;3;0Mb"}, {'b'}},
    {"SGR report with a fourth number", {"\x1b[<0;3;4;5Mb"}, {'b'}},
    {"SGR report with a wrong final byte", {"\x1b[<0;3;4Hb"}, {'b'}},
    {"SGR report with a private marker", {"\x1b[<0;3?;4Mb"}, {'b'}},
    {"SGR report without numbers", {"\x1b[<Mb"}, {'b'}},
    {"SGR report cut by a pause", {"\x1b[<0;3", ";4Mb"}, {';', '4', 'M', 'b'}},
    {"over-long SGR report", {"\x1b[<0;" + std::string(20, '1') + ";4Mb"}, {'b'}},
    {"unknown CSI ~", {"\x1b[99~x"}, {'x'}},
    {"terminal reply", {"\x1b[?1;2cy"}, {'y'}},
    {"focus in", {"\x1b[Iz"}, {'z'}},
    {"unknown SS3", {"\x1bOzk"}, {'k'}},
    {"over-long parameters", {"\x1b[" + std::string(40, '1') + "~q"}, {'q'}},
    {"sequence cut by a control byte", {"\x1b[1\x01"}, {1}},
    {"sequence cut by a new one", {"\x1b[1\x1b[B"}, {0x5000}},
    {"partial sequence at a pause", {"\x1b[1", "a"}, {'a'}},
    // UTF-8 characters.
    {"e acute", {"\xc3\xa9"}, {key::kText}},
    {"u umlaut and box line", {"\xc3\xbc\xe2\x94\x80"}, {key::kText, key::kText}},
    {"no-break space", {"\xc2\xa0"}, {key::kText}},
    {"euro",
     {"\xe2\x82\xac"
      "a"},
     {key::kText, 'a'}},
    {"smiley picture is no control key",
     {"\xe2\x98\xba"
      "a"},
     {key::kText, 'a'}},
    {"truncated character",
     {"\xc3"
      "a"},
     {'a'}},
    {"truncated at a pause", {"\xe2\x94", "a"}, {'a'}},
    {"overlong encoding",
     {"\xc0\xaf\xe0\x80\xaf"
      "a"},
     {'a'}},
    {"stray continuation and invalid bytes",
     {"\x80\xff\xfe"
      "a"},
     {'a'}},
    {"surrogate",
     {"\xed\xa0\x80"
      "a"},
     {'a'}},
};

// EXPECT rather than ASSERT, so every case runs and each failure names its case.
TEST(KeyDecoder, DecodesTable) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Decode(c.bursts), c.keys) << c.name;
  }
}

// Shows the decoder's state between bytes, without a pause deciding anything.
TEST(KeyDecoder, WaitsWhileASequenceIsIncomplete) {
  KeyDecoder decoder;
  for (char c : std::string("\x1b[1")) decoder.Feed(static_cast<uint8_t>(c));
  // Past the Esc, a sequence is pending but PendingEsc is false: that flag covers only a lone Esc
  // still waiting for its next byte.
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.PendingEsc());
  EXPECT_FALSE(decoder.HasKey());
  // '5' and '~' complete "\x1b[15~", the same code the table gives for F5.
  decoder.Feed('5');
  decoder.Feed('~');
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.TakeKey(), 0x3F00);
  // TakeKey on an empty queue returns 0.
  EXPECT_EQ(decoder.TakeKey(), 0);

  decoder.Feed(0x1b);
  EXPECT_TRUE(decoder.PendingEsc());
  // Reset discards the waiting Esc, so the Idle that follows produces no key 27.
  decoder.Reset();
  EXPECT_FALSE(decoder.Pending());
  decoder.Idle();
  EXPECT_FALSE(decoder.HasKey());
}

struct MouseCase {
  const char* name;
  std::string bytes;
  std::vector<MouseEvent> reports;
};

// Builds an expected report, with the trailing field at 1 as the decoder fills it for every report
// here.
MouseEvent Report(MouseAction action, int button, int x, int y) {
  return MouseEvent{action, static_cast<uint8_t>(button), x, y, 1};
}

// SGR reports count cells from 1 and events from 0, so "\x1b[<0;12;5M" is a press at 11,4, and a
// final 'm' makes it a release. 64 and 65 are the wheel, 32 adds motion and 16 a modifier, so 18
// is button 2. A number stops at 9999 before the minus one: 123456 becomes 9998. X10 bytes are
// offset by 33: 0x2a is 42, so x is 9, and 0x25 is 37, so y is 4.
const MouseCase kMouseCases[] = {
    {"left press and release",
     "\x1b[<0;12;5M\x1b[<0;12;5m",
     {Report(MouseAction::kPress, 0, 11, 4), Report(MouseAction::kRelease, 0, 11, 4)}},
    {"middle and right with modifiers",
     "\x1b[<1;1;1M\x1b[<18;80;25M",
     {Report(MouseAction::kPress, 1, 0, 0), Report(MouseAction::kPress, 2, 79, 24)}},
    {"wheel",
     "\x1b[<64;3;7M\x1b[<65;3;8M",
     {Report(MouseAction::kWheelUp, 0, 2, 6), Report(MouseAction::kWheelDown, 0, 2, 7)}},
    {"drag with the left button", "\x1b[<32;4;9M", {Report(MouseAction::kDrag, 0, 3, 8)}},
    {"large cells", "\x1b[<0;300;9999M", {Report(MouseAction::kPress, 0, 299, 9998)}},
    {"numbers past 9999 stop there",
     "\x1b[<0;123456;2M",
     {Report(MouseAction::kPress, 0, 9998, 1)}},
    {"X10 press and release",
     "\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25",
     {Report(MouseAction::kPress, 0, 9, 4), Report(MouseAction::kRelease, 0, 9, 4)}},
    {"X10 wheel down and drag",
     "\x1b[Ma!!\x1b[M@\x22\x21",
     {Report(MouseAction::kWheelDown, 0, 0, 0), Report(MouseAction::kDrag, 0, 1, 0)}},
};

// Each case gets a fresh decoder and is drained after one Idle.
TEST(KeyDecoder, DecodesMouseReports) {
  for (const MouseCase& c : kMouseCases) {
    KeyDecoder decoder;
    for (char ch : c.bytes) decoder.Feed(static_cast<uint8_t>(ch));
    decoder.Idle();
    std::vector<MouseEvent> reports;
    while (decoder.HasKey()) {
      EXPECT_EQ(decoder.TakeKey(), key::kMouse) << c.name;
      // Mouse() is read right after its own code is taken, so each report pairs with the code it
      // came with.
      reports.push_back(decoder.Mouse());
    }
    // An ASSERT failure ends the whole test, skipping the remaining cases, but it keeps the loop
    // below from indexing past the shorter vector.
    ASSERT_EQ(reports.size(), c.reports.size()) << c.name;
    for (size_t i = 0; i < reports.size(); ++i) {
      // Fields are cast to int for the message: a uint8_t would print as a character and an enum
      // class cannot be streamed.
      EXPECT_TRUE(reports[i] == c.reports[i])
          << c.name << " #" << i << ": action " << int(reports[i].action) << " button "
          << int(reports[i].button) << " at " << reports[i].x << "," << reports[i].y;
    }
  }
}

// A report stays with its code when keys are taken in between, and a reset
// forgets the undelivered ones.
TEST(KeyDecoder, KeepsReportsWithTheirCodes) {
  KeyDecoder decoder;
  for (char ch : std::string("\x1b[<0;2;3Mx\x1b[<64;5;6M")) decoder.Feed(static_cast<uint8_t>(ch));
  EXPECT_EQ(decoder.TakeKey(), key::kMouse);
  EXPECT_EQ(decoder.TakeKey(), 'x');
  // Taking 'x' leaves Mouse() on the last report taken: cell 2 of the first report gives x 1.
  EXPECT_EQ(decoder.Mouse().x, 1);
  EXPECT_EQ(decoder.TakeKey(), key::kMouse);
  EXPECT_EQ(decoder.Mouse().action, MouseAction::kWheelUp);
  EXPECT_EQ(decoder.Mouse().y, 5);

  for (char ch : std::string("\x1b[<0;9;9M")) decoder.Feed(static_cast<uint8_t>(ch));
  // Reset drops the undecoded "0;9;9" report, so the next code taken belongs to the button-2
  // report at cell 7, which is x 6.
  decoder.Reset();
  for (char ch : std::string("\x1b[<2;7;8M")) decoder.Feed(static_cast<uint8_t>(ch));
  EXPECT_EQ(decoder.TakeKey(), key::kMouse);
  EXPECT_EQ(decoder.Mouse().button, 2);
  EXPECT_EQ(decoder.Mouse().x, 6);
}

// ClickCounter sets clicks to 2 for a press of the same button in the same cell within
// kDoubleClickMs of the one before it. A third press starts again at 1. A drag in between breaks
// the pair, while a wheel event or a release does not.
TEST(ClickCounter, CountsDoubleClicks) {
  struct Step {
    const char* name;
    MouseEvent event;
    long long ms;
    int clicks;
  };
  const MouseEvent left = Report(MouseAction::kPress, 0, 5, 5);
  const MouseEvent release = Report(MouseAction::kRelease, 0, 5, 5);
  const Step steps[] = {
      {"first press", left, 1000, 1},
      {"its release", release, 1050, 1},
      {"second press soon after", left, 1200, 2},
      {"third press starts anew", left, 1300, 1},
      {"too late for a double", left, 1300 + ClickCounter::kDoubleClickMs + 1, 1},
      {"another cell", Report(MouseAction::kPress, 0, 6, 5), 2000, 1},
      {"right button", Report(MouseAction::kPress, 2, 6, 5), 2100, 1},
      {"left after right", Report(MouseAction::kPress, 0, 6, 5), 2200, 1},
      {"drag away", Report(MouseAction::kDrag, 0, 7, 5), 2250, 1},
      {"back after a drag", Report(MouseAction::kPress, 0, 6, 5), 2300, 1},
      {"wheel between", Report(MouseAction::kWheelUp, 0, 6, 5), 2350, 1},
      {"double across the wheel", Report(MouseAction::kPress, 0, 6, 5), 2400, 2},
  };
  ClickCounter counter;
  for (const Step& step : steps) {
    MouseEvent event = step.event;
    // Starting clicks at 9 proves that Count writes the field on every event, releases and wheel
    // events included.
    event.clicks = 9;
    counter.Count(event, step.ms);
    EXPECT_EQ(event.clicks, step.clicks) << step.name;
  }
}

// The Alt keys that have names on screen, with their PC codes.
TEST(KeyDecoder, AltLetterCodes) {
  // Each letter is checked in upper case and, by adding 32, in ASCII lower case; both must give
  // the same code.
  const std::pair<char, uint16_t> named[] = {
      {'A', 0x1E00}, {'C', 0x2E00}, {'D', 0x2000}, {'E', 0x1200}, {'F', 0x2100}, {'I', 0x1700},
      {'J', 0x2400}, {'L', 0x2600}, {'M', 0x3200}, {'N', 0x3100}, {'O', 0x1800}, {'P', 0x1900},
      {'R', 0x1300}, {'S', 0x1F00}, {'V', 0x2F00}, {'X', 0x2D00},
  };
  for (auto [letter, code] : named) {
    EXPECT_EQ(key::AltKey(static_cast<uint8_t>(letter)), code) << letter;
    EXPECT_EQ(key::AltKey(static_cast<uint8_t>(letter + 32)), code) << letter;
  }
  // Every letter and digit has its own code; nothing else has one.
  std::vector<uint16_t> seen;
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    uint16_t code = key::AltKey(static_cast<uint8_t>(c));
    EXPECT_NE(code, 0) << c;
    EXPECT_EQ(code & 0xFF, 0) << c;
    // A duplicate code would make two Alt keys indistinguishable, so each new code is checked
    // against those already seen.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), code), 0) << c;
    seen.push_back(code);
  }
  // Punctuation, space, CR and a byte above 0x7F all get 0, the value that means no Alt code.
  for (uint8_t c : {uint8_t{'.'}, uint8_t{'['}, uint8_t{' '}, uint8_t{'\r'}, uint8_t{0xE9}}) {
    EXPECT_EQ(key::AltKey(c), 0);
  }
}

// A four-byte character needs more than 16 bits, which is why Text() returns a char32_t and not a
// key code.
TEST(KeyDecoder, CharactersOfAnyScriptArriveAsText) {
  KeyDecoder decoder;
  const std::string typed =
      "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"
      "a\xce\xb1\xc3\x28";  // é 中 😀 a α, then a malformed pair
  for (char c : typed) decoder.Feed(static_cast<uint8_t>(c));
  decoder.Idle();
  std::vector<std::pair<uint16_t, char32_t>> got;
  while (decoder.HasKey()) {
    const uint16_t k = decoder.TakeKey();
    // Text() is read only for kText codes, right after each is taken.
    got.emplace_back(k, k == key::kText ? decoder.Text() : 0);
  }
  const std::vector<std::pair<uint16_t, char32_t>> expected = {
      {key::kText, U'\u00e9'},     {key::kText, U'\u4e2d'},
      {key::kText, U'\U0001F600'}, {'a', 0},
      {key::kText, U'\u03b1'},     {'(', 0}};
  // In "\xc3\x28" the lead byte is dropped and 0x28 arrives as a plain '(' key.
  EXPECT_EQ(got, expected);
}

}  // namespace key_decoder_test

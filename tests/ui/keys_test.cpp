/*
 * Tests `KeyName`'s rules for printable, control and extended keys, and the key input functions
 * over a headless console. `LookKeyI` reads a key into a pending slot without taking it,
 * `TakeKeyI` takes the pending or next key or returns 0, and `WaitKeyI` takes the pending key
 * first and then waits on the console.
 */
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_console.h"
#include "platform/key_decoder.h"

namespace keys_test {

struct NameCase {
  std::uint16_t key;
  const char* name;
};

TEST(KeyName, Rules) {
  const NameCase cases[] = {
      {0x41, "A"},
      {'a', "a"},
      {'/', "/"},
      {'~', "~"},
      {32, "Space"},
      {0x7F, "UNKNOWN-KEY"},
      {0x3C00, "UNKNOWN-KEY"},
      {21, "Ctrl-U"},
      {16, "Ctrl-P"},
      {1, "Ctrl-A"},
      {26, "Ctrl-Z"},
      {8, "Backspace"},
      {9, "Tab"},
      {13, "Enter"},
      {27, "Esc"},
      {0x3B00, "F1"},
      {0x4400, "F10"},
      {0x1E00, "Alt-A"},
      {0x2D00, "Alt-X"},
      {0x0F00, "Shift-Tab"},
      {0x4D00, "Arrow-Right"},
      {0xFF00, "UNKNOWN-KEY"},
      {0x82, "UNKNOWN-KEY"},
      {0x1000, "UNKNOWN-KEY"},
  };
  for (const NameCase& c : cases) EXPECT_STREQ(KeyName(c.key).text(), c.name) << c.key;
}

TEST(KeyName, TableHoldsTheBoundKeysOnly) {
  int named = 0;
  // Stepping by 0x100 visits every code whose low byte is zero, from 0x100 to 0xFF00.
  for (std::uint32_t key = 0x100; key <= 0xFF00; key += 0x100) {
    if (std::string(KeyName(static_cast<std::uint16_t>(key)).text()) != "UNKNOWN-KEY") ++named;
  }
  // Extended keys in the table: 8 cursor keys, Shift-Tab, Del, Ins, F1, F5-F10
  // and 21 Alt-letters.
  EXPECT_EQ(named, 39);
}

class KeyInput : public testing::Test {
 protected:
  // The pending key is held outside the console, so it is cleared on both sides of each test.
  void SetUp() override { ClearPendingKeyV(); }
  void TearDown() override { ClearPendingKeyV(); }

  HeadlessConsole console_;
  // Declared after `console_`, so it is constructed after it and destroyed before it.
  ScopedConsole scoped_{console_};
};

TEST_F(KeyInput, LookingTwiceReadsTheConsoleOnce) {
  console_.PushKey('x');
  console_.PushKey('y');
  EXPECT_EQ(LookKeyI(), 'x');
  EXPECT_EQ(LookKeyI(), 'x');
  // The first look read 'x' from the console; the second was answered from the pending slot, so
  // only 'y' is left.
  EXPECT_EQ(console_.PendingKeys(), 1u);
  EXPECT_EQ(TakeKeyI(), 'x');
  EXPECT_EQ(TakeKeyI(), 'y');
  // With nothing pending and nothing scripted, `TakeKeyI` returns 0 instead of waiting.
  EXPECT_EQ(TakeKeyI(), 0);
  EXPECT_EQ(LookKeyI(), 0);
}

TEST_F(KeyInput, WaitTakesThePendingKeyFirst) {
  console_.PushKey(key::kF10);
  console_.PushKey(key::kUp);
  EXPECT_EQ(LookKeyI(), key::kF10);
  EXPECT_EQ(WaitKeyI(), key::kF10);
  EXPECT_EQ(WaitKeyI(), key::kUp);
  // An empty script answers the wait with the console's fallback.
  console_.SetFallback([] { return std::uint16_t{'q'}; });
  EXPECT_EQ(WaitKeyI(), 'q');
}

}  // namespace keys_test

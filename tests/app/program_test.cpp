#include "app/program.h"

#include <gtest/gtest.h>

#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

TEST(Program, EntryRoutineReturnsZero) {
  TempTree tree;
  tree.File("f.txt", "x");
  ScopedDosDrive drive('T', tree.root());
  HeadlessConsole console;
  ScopedConsole scoped(console);
  // Esc, then Enter in the "Quitting program." message.
  console.PushKey(key::kEsc);
  console.PushKey(key::kEnter);
  char arg0[] = "qim";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(MainEntryI(1, argv), 0);
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_EQ(console.FallbacksUsed(), 0);
  EXPECT_FALSE(console.Started());
}

namespace program_test {

// A path that cannot be shown: its message on the screen, then the program ends with
// status 2 for whoever started it.
TEST(Program, AnUnreadablePathAtStartEndsWithStatus2) {
  TempTree tree;
  ScopedDosDrive drive('T', tree.root());
  HeadlessConsole console;
  ScopedConsole scoped(console);
  console.PushKey(key::kEnter);  // the "is unreadable." message
  char arg0[] = "qim";
  char arg1[] = "T:\\MISSING";
  char* argv[] = {arg0, arg1, nullptr};
  EXPECT_EQ(MainEntryI(2, argv), 2);
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_FALSE(console.Started());
}

}  // namespace program_test

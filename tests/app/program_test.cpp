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

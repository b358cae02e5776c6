// The program from its entry routine on trees made to break it: it shows them, moves
// through them and quits normally.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "viewer_screen.h"

namespace hostile_tree_screen_test {

// Each name is hostile in its own way: blanks, brackets, a newline, a leading dash, a name of 255
// bytes, a terminal escape sequence and bytes that are not valid UTF-8. Each one gets a file under
// a.
class HostileTreeScreenTest : public ViewerScreenTest {};

TEST_F(HostileTreeScreenTest, OddNamesDeepNestingAndLinkLoopsAreShownAndQuit) {
  for (const std::string& name :
       {std::string("with blanks.txt"), std::string("[brackets]"), std::string("new\nline"),
        std::string("-dash"), std::string(255, 'n'), std::string("\x1b[2J"),
        std::string("\xff\xfe")}) {
    tree_.File("a/" + name, "x");
  }
  std::string deep = "a/deep";
  // Adds 200 more levels below a/deep, so bottom.txt lies 201 directories down.
  for (int i = 0; i < 200; ++i) deep += "/d";
  tree_.File(deep + "/bottom.txt", "bottom");
  // self points at its own folder, ping and pong point at each other, and b points at a, so
  // following links never reaches an end.
  tree_.Symlink("a/self", ".");
  tree_.Symlink("a/ping", "pong");
  tree_.Symlink("a/pong", "ping");
  tree_.Symlink("b", "a");

  KeySteps steps(console_);
  steps.Then(key::kEnd, [&] {
    EXPECT_TRUE(Shows("T:\\A"));
    EXPECT_NE(RowWith("DEEP"), -1);
    EXPECT_NE(RowWith("PING"), -1);
    EXPECT_NE(RowWith("SELF"), -1);
  });
  steps.Then(key::kHome);
  steps.Then(key::kPgDn);
  steps.Then(key::kDown);
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("T:\\B")); });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Quitting program.")); });
  // The arguments are a, its link alias b, and a path through self three times. Status 0 means the
  // program ended normally.
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B", "T:\\A\\SELF\\SELF\\SELF"}), 0);
  // used() equal to size() shows that every queued key was read, so the program did not end before
  // the last step.
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace hostile_tree_screen_test

/*
 * Checks how a program directory leads to the archiver directory and to the manual.
 * ArchiverDirectoryFor prefers tools/bin below the program directory, then libexec/qim beside the
 * bin directory's parent, and gives empty text when neither is a directory. ManualPathFor prefers
 * QIM.DOC beside the program, then share/qim under the prefix, then the data directory. In both, a
 * trailing slash on the program directory makes no difference, and empty input gives empty text.
 */
#include "files/program_paths.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace program_paths_test {

// build has tools/bin directly. prefix/bin goes up to prefix and into libexec/qim. both has each,
// and the build-tree one wins. bare has neither, and a plain file at tools/bin does not count.
TEST(ProgramPathsTest, TheBuildTreeComesBeforeTheInstalledPlace) {
  TempTree tree;
  tree.Dir("build/tools/bin");
  tree.Dir("prefix/bin");
  tree.Dir("prefix/libexec/qim");
  tree.Dir("both/bin/tools/bin");
  tree.Dir("both/libexec/qim");
  tree.Dir("bare/bin");
  tree.File("file/bin/tools/bin");  // not a directory
  struct Case {
    const char* program_dir;
    const char* expected;  // below the tree; null: none
  } cases[] = {
      {"build", "build/tools/bin"},
      {"prefix/bin", "prefix/libexec/qim"},
      {"prefix/bin/", "prefix/libexec/qim"},
      {"both/bin", "both/bin/tools/bin"},
      {"bare/bin", nullptr},
      {"file/bin", nullptr},
  };
  for (const Case& c : cases) {
    // A null expectation becomes empty text, which is the result when nothing matches.
    std::string expected = c.expected != nullptr ? tree.Path(c.expected) : "";
    EXPECT_EQ(ArchiverDirectoryFor(tree.Path(c.program_dir)), expected) << c.program_dir;
  }
  EXPECT_EQ(ArchiverDirectoryFor(""), "");
}

// build/QIM.DOC wins over build/share/qim/QIM.DOC, so the file beside the program is checked
// first. The data directory is used only when neither of the others has the file, and a directory
// named QIM.DOC is not taken.
TEST(ProgramPathsTest, TheManualIsFoundBesideTheProgramOrUnderItsPrefix) {
  TempTree tree;
  tree.File("build/QIM.DOC", "manual");
  tree.File("build/share/qim/QIM.DOC", "not this one");
  tree.File("prefix/share/qim/QIM.DOC", "manual");
  tree.Dir("prefix/bin");
  tree.Dir("bare/bin");
  tree.File("data/QIM.DOC", "manual");
  tree.Dir("dironly/bin/QIM.DOC");  // not a file
  struct Case {
    const char* program_dir;
    const char* data_dir;
    const char* expected;  // below the tree; null: none
  } cases[] = {
      {"build", "data", "build/QIM.DOC"},
      {"prefix/bin", "data", "prefix/share/qim/QIM.DOC"},
      {"prefix/bin/", nullptr, "prefix/share/qim/QIM.DOC"},
      {"bare/bin", "data", "data/QIM.DOC"},
      {"bare/bin", nullptr, nullptr},
      {"dironly/bin", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string expected = c.expected != nullptr ? tree.Path(c.expected) : "";
    // A null data directory is passed as empty text.
    std::string data = c.data_dir != nullptr ? tree.Path(c.data_dir) : "";
    EXPECT_EQ(ManualPathFor(tree.Path(c.program_dir), data), expected) << c.program_dir;
  }
  EXPECT_EQ(ManualPathFor("", ""), "");
}

}  // namespace program_paths_test

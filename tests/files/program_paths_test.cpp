#include "files/program_paths.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace {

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
    std::string expected = c.expected != nullptr ? tree.Path(c.expected) : "";
    EXPECT_EQ(ArchiverDirectoryFor(tree.Path(c.program_dir)), expected) << c.program_dir;
  }
  EXPECT_EQ(ArchiverDirectoryFor(""), "");
}

TEST(ProgramPathsTest, TheManualBesideTheProgramComesBeforeTheInstalledOne) {
  TempTree tree;
  tree.File("build/QIM.DOC", "built");
  tree.Dir("prefix/bin");
  tree.File("prefix/share/qim/QIM.DOC", "installed");
  tree.File("both/bin/QIM.DOC", "beside");
  tree.File("both/share/qim/QIM.DOC", "installed");
  tree.Dir("bare/bin");
  tree.Dir("dir/bin/QIM.DOC");  // not a file
  tree.File("dir/share/qim/QIM.DOC", "installed");
  struct Case {
    const char* program_dir;
    const char* expected;  // below the tree
  } cases[] = {
      {"build", "build/QIM.DOC"},
      {"prefix/bin", "prefix/share/qim/QIM.DOC"},
      {"prefix/bin/", "prefix/share/qim/QIM.DOC"},
      {"both/bin", "both/bin/QIM.DOC"},
      // None there: the place beside the program, for the message that names it.
      {"bare/bin", "bare/bin/QIM.DOC"},
      {"dir/bin", "dir/share/qim/QIM.DOC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpFileFor(tree.Path(c.program_dir)), tree.Path(c.expected)) << c.program_dir;
  }
}

}  // namespace

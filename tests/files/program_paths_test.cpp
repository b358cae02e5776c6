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

}  // namespace

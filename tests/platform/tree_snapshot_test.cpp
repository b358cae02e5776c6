#include "platform/tree_snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_find.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace tree_snapshot_test {

// "NAME" per child, and "NAME/" + its children in brackets for a walked directory.
std::string Shape(const TreeSnapshot& s, std::uint32_t index) {
  std::string text;
  const TreeSnapshot::Entry& e = s.entry(index);
  for (std::uint32_t c = e.first_child; c < e.first_child + e.child_count; ++c) {
    if (!text.empty()) text += ' ';
    text += s.name(c);
    if (s.IsDirectory(c) && !s.entry(c).is_link) text += "/[" + Shape(s, c) + "]";
  }
  return text;
}

int Walk(const std::string& dos_path, TreeSnapshot& snapshot) {
  std::vector<TreeWalkJob> jobs{{dos_path, &snapshot, 0}};
  WalkTreesInParallel(jobs);
  return jobs[0].error;
}

TEST(TreeSnapshot, WalksInDosNameOrderWithAliases) {
  TempTree tree;
  tree.File("t/readme", "1");
  tree.File("t/README", "22");
  tree.File("t/b.txt");
  tree.File("t/sub/deep/x", "333");
  tree.Dir("t/empty");
  tree.File("t/.hidden");
  tree.File("t/_x");
  ScopedDosDrive drive('T', tree.root());
  TreeSnapshot s;
  ASSERT_EQ(Walk("T:\\T", s), 0);
  // Byte order: '.' < 'B' < 'E' < 'R' < 'S' < '_'; of two hosts names with one DOS name
  // the first in name order keeps it.
  EXPECT_EQ(Shape(s, 0), ".HIDDEN B.TXT EMPTY/[] README README~1 SUB/[DEEP/[X]] _X");
  std::uint32_t readme = s.entry(0).first_child + 3;
  EXPECT_STREQ(s.host_name(readme), "README");
  EXPECT_EQ(s.entry(readme).size, 2u);
  EXPECT_STREQ(s.host_name(readme + 1), "readme");
  EXPECT_EQ(s.entry(s.entry(0).first_child).attributes & kDosHidden, kDosHidden);
  for (std::uint32_t i = 0; i < s.size(); ++i) EXPECT_EQ(s.entry(i).error, 0) << s.name(i);
}

TEST(TreeSnapshot, SeveralTreesAtOnceAndLinksNotWalked) {
  TempTree tree;
  tree.File("a/d/f", "1");
  tree.Symlink("a/link", "d");
  tree.Symlink("a/loop", ".");
  tree.File("b/g");
  ScopedDosDrive drive('T', tree.root());
  TreeSnapshot a, b, missing;
  std::vector<TreeWalkJob> jobs{{"T:\\A", &a, 0}, {"T:\\NONE", &missing, 0}, {"T:\\B", &b, 0}};
  WalkTreesInParallel(jobs);
  EXPECT_EQ(jobs[0].error, 0);
  EXPECT_EQ(jobs[1].error, ENOENT);
  EXPECT_EQ(jobs[2].error, 0);
  // A link to a directory shows as one and is never walked into: no loop.
  EXPECT_EQ(Shape(a, 0), "D/[F] LINK LOOP");
  const std::uint32_t link = a.entry(0).first_child + 1;
  EXPECT_TRUE(a.IsDirectory(link));
  EXPECT_TRUE(a.entry(link).is_link);
  EXPECT_EQ(Shape(b, 0), "G");
}

TEST(TreeSnapshot, RootThatIsNotADirectory) {
  TempTree tree;
  tree.File("f", "1");
  ScopedDosDrive drive('T', tree.root());
  TreeSnapshot s;
  EXPECT_EQ(Walk("T:\\F", s), ENOTDIR);
}

}  // namespace tree_snapshot_test

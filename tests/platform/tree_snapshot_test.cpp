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
  EXPECT_STREQ(a.link_target(link), "d");
  EXPECT_STREQ(a.link_target(link + 1), ".");
  EXPECT_STREQ(a.link_target(a.entry(0).first_child), "");
  EXPECT_EQ(Shape(b, 0), "G");
}

// Host names that share a DOS name: the later ones get aliases, and each remembers the
// DOS name its host name maps to, so that trees can pair them by spelling.
TEST(TreeSnapshot, AliasesKeepTheNameTheyStandFor) {
  TempTree tree;
  tree.File("a/README", "1");
  tree.File("a/readme", "2");
  tree.File("a/other", "3");
  ScopedDosDrive drive('T', tree.root());
  TreeSnapshot a;
  ASSERT_EQ(Walk("T:\\A", a), 0);
  EXPECT_TRUE(a.entry(0).has_aliases);
  std::string names;
  for (std::uint32_t c = 1; c < a.size(); ++c) {
    names += std::string(a.host_name(c)) + ":" + a.name(c) + ":" + a.base_name(c) + " ";
  }
  EXPECT_EQ(names, "other:OTHER:OTHER README:README:README readme:README~1:README ");
}

// A root taken as an entry is a link when it is one, and is not walked.
TEST(TreeSnapshot, ARootLinkCanBeTakenAsTheLink) {
  TempTree tree;
  tree.File("d/f", "1");
  tree.Symlink("l", "d");
  TreeSnapshot followed, taken;
  TreeWalkJob follow{"", &followed, 0};
  WalkHostTree(follow, tree.Path("l"));
  EXPECT_EQ(Shape(followed, 0), "F");
  TreeWalkJob take{"", &taken, 0};
  take.root_link_as_entry = true;
  WalkHostTree(take, tree.Path("l"));
  EXPECT_TRUE(taken.entry(0).is_link);
  EXPECT_STREQ(taken.link_target(0), "d");
  EXPECT_EQ(taken.size(), 1u);
}

TEST(TreeSnapshot, RootThatIsNotADirectory) {
  TempTree tree;
  tree.File("f", "1");
  ScopedDosDrive drive('T', tree.root());
  TreeSnapshot s;
  EXPECT_EQ(Walk("T:\\F", s), ENOTDIR);
}

}  // namespace tree_snapshot_test

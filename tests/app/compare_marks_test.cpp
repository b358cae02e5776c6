// The comparison behind the compare-mode marks: whole trees below each other, under the
// file mask and the version rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tree_marks.h"
#include "listing/version_rules.h"
#include "support/temp_tree.h"

namespace compare_marks_test {

// The comparison itself, on host paths: the file mask and the version rules hold.
TEST(TreeMarksCompare, VerdictsFollowMaskAndRules) {
  TempTree tree;
  const time_t noon = LocalTime(2001, 2, 3, 12, 0, 0);
  tree.File("a/k.c", "1");
  tree.File("b/k.c", "1");
  tree.File("a/n.txt", "one");
  tree.File("b/n.txt", "two");
  tree.SetMtime("a/k.c", noon);
  tree.SetMtime("b/k.c", noon);
  tree.SetMtime("a/n.txt", noon);
  tree.SetMtime("b/n.txt", noon + 30);
  const std::vector<std::string> both = {tree.Path("a"), tree.Path("b")};
  VersionRules tolerant;
  tolerant.tolerance_seconds = 60;
  struct Case {
    const char* what;
    std::vector<std::string> hosts;
    std::string mask;
    VersionRules rules;
    char mark;
  };
  const std::vector<Case> cases = {
      {"a changed text file", both, "*.*", VersionRules{}, TreeMarks::kDiffers},
      {"the mask leaves it out", both, "*.C", VersionRules{}, TreeMarks::kSame},
      {"within the time tolerance", both, "*.*", tolerant, TreeMarks::kSame},
      {"one tree alone", {tree.Path("a")}, "*.*", VersionRules{}, TreeMarks::kSame},
      {"a root gone",
       {tree.Path("a"), tree.Path("nope")},
       "*.*",
       VersionRules{},
       TreeMarks::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TreeMarks::CompareTrees(c.hosts, c.mask, c.rules), c.mark);
  }
}

}  // namespace compare_marks_test

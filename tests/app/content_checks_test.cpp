// Content checks: versions that differ only in their times, compared by their bytes, in
// the list and in compare mode's marks.
#include "app/content_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tree_marks.h"
#include "listing/version_rules.h"
#include "support/temp_tree.h"
#include "viewer_screen.h"

namespace content_checks_test {

constexpr std::uint16_t kAltB = 0x3000;
constexpr std::uint16_t kAltH = 0x2300;
constexpr std::uint16_t kF6 = 0x4000;

VersionFacts Facts(std::int64_t mtime, std::int64_t size, std::uint8_t attributes = 0x20) {
  VersionFacts facts;
  facts.date = static_cast<std::uint16_t>(mtime / 86400);  // distinct times, distinct words
  facts.time = static_cast<std::uint16_t>(mtime % 86400 / 2);
  facts.mtime = mtime;
  facts.size = size;
  facts.attributes = attributes;
  return facts;
}

std::string Lines(const ContentVerdict& verdict) {
  std::string out;
  for (std::uint16_t line : verdict.line) out += static_cast<char>('0' + line);
  return out;
}

TEST(ContentChecks, EqualBytesShareALineOthersKeepTheirOwn) {
  TempTree tree;
  tree.File("one", "abcde");
  tree.File("same", "abcde");
  tree.File("other", "abcdX");
  tree.File("longer", "abcdef");
  // Never opened for reading: that would wait for a writer.
  tree.Fifo("pipe");
  VersionRules rules;
  rules.content = true;
  struct Case {
    const char* what;
    std::vector<VersionFacts> facts;
    std::vector<std::string> hosts;
    const char* plan;   // marks before the check
    const char* lines;  // the line each version is drawn on
    const char* marks;  // marks after it
  };
  const std::string missing = tree.Path("missing");
  const std::vector<Case> cases = {
      {"equal bytes, other times",
       {Facts(200, 5), Facts(100, 5)},
       {tree.Path("one"), tree.Path("same")},
       "??",
       "00",
       "= "},
      {"other bytes of one size",
       {Facts(200, 5), Facts(100, 5)},
       {tree.Path("one"), tree.Path("other")},
       "??",
       "01",
       "  "},
      // Other sizes are never read: a missing file would show "!".
      {"other sizes",
       {Facts(200, 6), Facts(100, 5)},
       {missing, tree.Path("one")},
       "  ",
       "01",
       "  "},
      {"other attributes",
       {Facts(200, 5, 0x21), Facts(100, 5)},
       {missing, tree.Path("one")},
       "  ",
       "01",
       "  "},
      {"a copy only inside an archive",
       {Facts(200, 5), Facts(100, 5)},
       {"", tree.Path("one")},
       "  ",
       "01",
       "  "},
      {"a FIFO in a copy's place",
       {Facts(200, 5), Facts(100, 5)},
       {tree.Path("pipe"), tree.Path("one")},
       "??",
       "01",
       "! "},
      {"a copy that cannot be read",
       {Facts(200, 5), Facts(100, 5)},
       {missing, tree.Path("one")},
       "??",
       "01",
       "! "},
      {"three versions, the oldest like the newest",
       {Facts(300, 5), Facts(200, 5), Facts(100, 5)},
       {tree.Path("one"), tree.Path("other"), tree.Path("same")},
       "???",
       "010",
       "=  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContentChecks::Request request{"F", c.facts, c.hosts};
    EXPECT_EQ(ContentChecks::Plan(request, rules).marks, c.plan);
    const ContentVerdict verdict = ContentChecks::Check(request, rules);
    EXPECT_EQ(Lines(verdict), c.lines);
    EXPECT_EQ(verdict.marks, c.marks);
  }
  // Told to stop, the check reads nothing to the end and joins no versions.
  ContentChecks::Request equal{
      "F", {Facts(200, 5), Facts(100, 5)}, {tree.Path("one"), tree.Path("same")}};
  EXPECT_EQ(Lines(ContentChecks::Check(equal, rules, [] { return true; })), "01");
}

// Compare mode's marks take the same rule: equal bytes with other times are the same.
TEST(ContentChecks, TreeMarksCompareBytesWithContentChecks) {
  TempTree tree;
  const time_t noon = LocalTime(2001, 2, 3, 12, 0, 0);
  for (const char* name : {"a/s/f.txt", "b/s/f.txt", "c/s/f.txt"}) tree.File(name, "bytes");
  tree.File("c/s/f.txt", "Bytes");
  tree.SetMtime("a/s/f.txt", noon);
  tree.SetMtime("b/s/f.txt", noon + 30);
  tree.SetMtime("c/s/f.txt", noon + 30);
  VersionRules content;
  content.content = true;
  struct Case {
    const char* what;
    const char* other;
    VersionRules rules;
    char mark;
  };
  const std::vector<Case> cases = {
      {"times differ, checks off", "b", VersionRules{}, TreeMarks::kDiffers},
      {"times differ, bytes equal", "b", content, TreeMarks::kSame},
      {"times differ, bytes differ", "c", content, TreeMarks::kDiffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TreeMarks::CompareTrees({tree.Path("a"), tree.Path(c.other)}, "*.*", c.rules),
              c.mark);
  }
}

class ContentScreenTest : public ViewerScreenTest {
 protected:
  void FileAt(const std::string& path, const std::string& content, time_t when) {
    tree_.File(path, content);
    tree_.SetMtime(path, when);
  }
  void SetUp() override {
    ViewerScreenTest::SetUp();
    const time_t noon = LocalTime(1999, 9, 9, 12, 0, 0);
    FileAt("a/equal.txt", "12345", noon);
    FileAt("b/equal.txt", "12345", noon + 60);
    FileAt("a/other.txt", "12345", noon);
    FileAt("b/other.txt", "54321", noon + 60);
    FileAt("a/sizes.txt", "123", noon);
    FileAt("b/sizes.txt", "1234", noon + 60);
  }
  // Each check that ends wakes the key wait, so the verdicts are drawn without a key.
  void WaitForChecks() {
    for (int i = 0; i < 3; ++i) console_.PushChangeWait(1500);
  }
  void Quit(KeySteps& steps, std::function<void()> check = nullptr) {
    steps.Then(key::kEsc, std::move(check));
    steps.Then(key::kEnter);
  }
};

const std::vector<std::string> kPlainLines = {
    "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
    "{ Parent }",
    "EQUAL.TXT --- -2 -------- 5 1999-09-09 12:01:00 A---",
    "              1-          5 1999-09-09 12:00:00 A---",
    "OTHER.TXT --- -2 -------- 5 1999-09-09 12:01:00 A---",
    "              1-          5 1999-09-09 12:00:00 A---",
    "SIZES.TXT --- -2 -------- 4 1999-09-09 12:01:00 A---",
    "              1-          3 1999-09-09 12:00:00 A---",
};

TEST_F(ContentScreenTest, ContentOptionDrawsEqualBytesOnOneLine) {
  WaitForChecks();
  KeySteps steps(console_);
  steps.Then(kAltB, [&] {
    const int top = RowWith("FILE-NAME");
    ASSERT_GE(top, 0);
    const std::vector<std::string> expected = {
        "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
        "{ Parent }",
        "EQUAL.TXT --- 12 -------- 5 1999-09-09 12:01:00 A--- =",
        "OTHER.TXT --- -2 -------- 5 1999-09-09 12:01:00 A---",
        "              1-          5 1999-09-09 12:00:00 A---",
        "SIZES.TXT --- -2 -------- 4 1999-09-09 12:01:00 A---",
        "              1-          3 1999-09-09 12:00:00 A---",
    };
    EXPECT_EQ(InsideRows(top, top + 6), expected);
  });
  // Alt-B switches the checks off: the list is as without them.
  Quit(steps, [&] {
    const int top = RowWith("FILE-NAME");
    EXPECT_EQ(InsideRows(top, top + 7), kPlainLines);
  });
  EXPECT_EQ(RunEntry({"--content", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(ContentScreenTest, WithoutTheOptionNothingChanges) {
  KeySteps steps(console_);
  Quit(steps, [&] {
    const int top = RowWith("FILE-NAME");
    EXPECT_EQ(InsideRows(top, top + 7), kPlainLines);
  });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Files of equal bytes in every path are no differences: the filter hides them and F6
// passes them by.
TEST_F(ContentScreenTest, EqualBytesAreNoDifferences) {
  WaitForChecks();
  KeySteps steps(console_);
  steps.Then(kAltH, [&] { EXPECT_TRUE(Shows("EQUAL.TXT --- 12")); });
  steps.Then(kAltH, [&] {
    EXPECT_TRUE(Shows("  =          5      1 hidden: the same in every path"));
    EXPECT_FALSE(Shows("EQUAL.TXT"));
  });
  // The filter off again: F6 from { Parent } passes EQUAL.TXT by.
  steps.Then(key::kHome);
  steps.Then(kF6);
  Quit(steps, [&] {
    const std::vector<int> rows = HighlightedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Inside(rows[0]).substr(0, 9), "OTHER.TXT");
  });
  EXPECT_EQ(RunEntry({"--content", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// The tolerance of the command line merges the versions of the whole run, and goes with it.
TEST_F(ContentScreenTest, ToleranceOptionMergesCloseTimes) {
  KeySteps steps(console_);
  Quit(steps, [&] {
    const int top = RowWith("FILE-NAME");
    const std::vector<std::string> expected = {
        "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
        "{ Parent }",
        "EQUAL.TXT --- 12 -------- 5 1999-09-09 12:00:00 A---",
        "OTHER.TXT --- 12 -------- 5 1999-09-09 12:00:00 A---",
        "SIZES.TXT --- -2 -------- 4 1999-09-09 12:01:00 A---",
        "              1-          3 1999-09-09 12:00:00 A---",
    };
    EXPECT_EQ(InsideRows(top, top + 5), expected);
  });
  EXPECT_EQ(RunEntry({"--time-tolerance=60", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_EQ(ListingRules().tolerance_seconds, 0);
  // A tolerance that is no count of seconds ends the program before the screen.
  EXPECT_EQ(RunEntry({"--time-tolerance=1.5", "T:\\A", "T:\\B"}), 2);
}

}  // namespace content_checks_test

// Content checks: versions that differ only in their times, compared by their bytes, in
// the list and in compare mode's marks.
#include "app/content_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tree_marks.h"
#include "files/content_cache.h"
#include "listing/version_rules.h"
#include "platform/host_file_read.h"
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
    std::vector<std::vector<std::string>> hosts;  // per version, its copies
    const char* plan;                             // marks before the check, per copy
    const char* lines;                            // the copy whose line each copy is drawn on
    const char* marks;                            // marks after it
  };
  const std::string missing = tree.Path("missing");
  const std::vector<Case> cases = {
      {"equal bytes, other times",
       {Facts(200, 5), Facts(100, 5)},
       {{tree.Path("one")}, {tree.Path("same")}},
       "??",
       "00",
       "= "},
      {"other bytes of one size",
       {Facts(200, 5), Facts(100, 5)},
       {{tree.Path("one")}, {tree.Path("other")}},
       "??",
       "01",
       "  "},
      // Other sizes are never read: a missing file would show "!".
      {"other sizes",
       {Facts(200, 6), Facts(100, 5)},
       {{missing}, {tree.Path("one")}},
       "  ",
       "01",
       "  "},
      {"other attributes",
       {Facts(200, 5, 0x21), Facts(100, 5)},
       {{missing}, {tree.Path("one")}},
       "  ",
       "01",
       "  "},
      {"a copy only inside an archive",
       {Facts(200, 5), Facts(100, 5)},
       {{""}, {tree.Path("one")}},
       "  ",
       "01",
       "  "},
      {"a FIFO in a copy's place",
       {Facts(200, 5), Facts(100, 5)},
       {{tree.Path("pipe")}, {tree.Path("one")}},
       "??",
       "01",
       "! "},
      {"a copy that cannot be read",
       {Facts(200, 5), Facts(100, 5)},
       {{missing}, {tree.Path("one")}},
       "??",
       "01",
       "! "},
      {"three versions, the oldest like the newest",
       {Facts(300, 5), Facts(200, 5), Facts(100, 5)},
       {{tree.Path("one")}, {tree.Path("other")}, {tree.Path("same")}},
       "???",
       "010",
       "=  "},
      // Equal size, date and time do not make equal bytes: content decides.
      {"one version, copies of other bytes",
       {Facts(100, 5)},
       {{tree.Path("one"), tree.Path("other")}},
       "? ",
       "01",
       "##"},
      {"one version, copies of equal bytes",
       {Facts(100, 5)},
       {{tree.Path("one"), tree.Path("same")}},
       "? ",
       "00",
       "  "},
      {"a copy of the newer version holds the older one's bytes",
       {Facts(200, 5), Facts(100, 5)},
       {{tree.Path("one"), tree.Path("other")}, {tree.Path("same")}},
       "? ?",
       "010",
       "## "},
      {"one version, one of three copies unreadable",
       {Facts(100, 5)},
       {{tree.Path("one"), missing, tree.Path("same")}},
       "?  ",
       "010",
       " ! "},
      // A copy inside an archive is not read: it stays with its version's copies while
      // they agree, and gets a line of its own when they do not.
      {"one version split, a copy inside an archive",
       {Facts(100, 5)},
       {{tree.Path("one"), "", tree.Path("other")}},
       "?  ",
       "012",
       "# #"},
      {"one version whole, a copy inside an archive",
       {Facts(100, 5)},
       {{tree.Path("one"), "", tree.Path("same")}},
       "?  ",
       "000",
       "   "},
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
      "F", {Facts(200, 5), Facts(100, 5)}, {{tree.Path("one")}, {tree.Path("same")}}};
  EXPECT_EQ(Lines(ContentChecks::Check(equal, rules, [] { return true; })), "01");
}

// A copy rewritten while it is read is never taken for the same: it keeps a line of its
// own, marked as one that could not be read, and so does a tree mark's file.
TEST(ContentChecks, ACopyRewrittenWhileItIsReadIsNotTheSame) {
  ContentCache::Session().Clear();
  TempTree tree;
  const time_t noon = LocalTime(2001, 2, 3, 12, 0, 0);
  for (const char* name : {"a/f", "b/f"}) {
    tree.File(name, "bytes");
    tree.SetMtime(name, noon);
  }
  bool rewritten = false;
  SetHostFileReadHookForTest([&](const std::string& host) {
    if (rewritten || host != tree.Path("b/f")) return;
    rewritten = true;
    tree.File("b/f", "BYTES");
    tree.SetMtime("b/f", noon);
  });
  VersionRules rules;
  rules.content = true;
  ContentChecks::Request request{"F", {Facts(100, 5)}, {{tree.Path("a/f"), tree.Path("b/f")}}};
  const ContentVerdict verdict = ContentChecks::Check(request, rules);
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(Lines(verdict), "01");
  EXPECT_EQ(verdict.marks, " !");
  // Put back as it was, and rewritten again while compare mode reads it.
  tree.File("b/f", "bytes");
  tree.SetMtime("b/f", noon);
  ContentCache::Session().Clear();
  rewritten = false;
  EXPECT_EQ(TreeMarks::CompareTrees({tree.Path("a"), tree.Path("b")}, "*.*", rules),
            TreeMarks::kDiffers);
  EXPECT_TRUE(rewritten);
  SetHostFileReadHookForTest(nullptr);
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
  void WaitForChecks(int checks = 3) {
    for (int i = 0; i < checks; ++i) console_.PushChangeWait(1500);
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

// Release trees stamp every file with one date: a file of equal size, date and time with
// other bytes is found, drawn as two lines marked "#", and is a difference for Alt-H and F6.
TEST_F(ContentScreenTest, EqualTimesWithOtherBytesAreTwoLines) {
  const time_t stamp = LocalTime(1985, 10, 26, 8, 30, 0);
  FileAt("a/core.js", "var a=1;", stamp);
  FileAt("b/core.js", "var a=2;", stamp);
  FileAt("a/same.js", "var b=1;", stamp);
  FileAt("b/same.js", "var b=1;", stamp);
  WaitForChecks(5);
  KeySteps steps(console_);
  // A step's check sees the screen before its key.
  steps.Then(kAltH, [&] { EXPECT_TRUE(Shows("SAME.JS ----- 12 -------- 8")); });
  steps.Then(kAltH, [&] {
    EXPECT_TRUE(Shows("CORE.JS ----- 1- -------- 8 1985-10-26 08:30:00 A--- #"));
    EXPECT_TRUE(Shows("              -2          8 1985-10-26 08:30:00 A--- #"));
    EXPECT_FALSE(Shows("SAME.JS"));
  });
  steps.Then(key::kHome);
  steps.Then(kF6);
  Quit(steps, [&] {
    const std::vector<int> rows = HighlightedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Inside(rows[0]).substr(0, 7), "CORE.JS");
  });
  EXPECT_EQ(RunEntry({"--content", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Copies spelled apart stay apart when their bytes are equal, and lines whose columns look
// alike say what tells them apart, as without the checks.
TEST_F(ContentScreenTest, SpellingsAndSecondsStayApartUnderContentChecks) {
  const time_t stamp = LocalTime(1985, 10, 26, 8, 30, 0);
  FileAt("a/README", "same", stamp);
  FileAt("b/readme", "same", stamp);
  FileAt("a/t1", "hello", stamp);
  FileAt("b/t1", "hellp", stamp + 1);
  WaitForChecks(3);
  KeySteps steps(console_);
  Quit(steps, [&] {
    EXPECT_TRUE(Shows("README ------ 1- -------- 4 1985-10-26 08:30:00 A--- as README"));
    EXPECT_TRUE(Shows("              -2          4 1985-10-26 08:30:00 A--- as readme"));
    EXPECT_TRUE(Shows("T1 ---------- -2 -------- 5 1985-10-26 08:30:00 A--- 1985-10-26 08:30:01"));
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

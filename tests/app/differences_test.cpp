// Comparing in the main window: the entries that are the same in every path hidden,
// jumps from difference to difference, and what changed inside a file between two of
// its copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/program_paths.h"
#include "platform/key_decoder.h"
#include "support/scoped_env.h"
#include "viewer_screen.h"

namespace differences_test {

constexpr char kQuitting[] = "Quitting program.";
constexpr char kPathHeading[] = "KEY -----BYTES -FILES PATH FILE-MASK";
constexpr std::uint16_t kAltH = 0x2300;
constexpr std::uint16_t kAltW = 0x1100;
constexpr std::uint16_t kF5 = 0x3F00;
constexpr std::uint16_t kF6 = 0x4000;
constexpr std::uint16_t kCtrlU = 21;
constexpr char kViewerTitle[] = "What changed between two copies";

std::string ArchiverPath() {
  const std::string build =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  return ArchiverDirectoryFor(build) + ":/usr/bin:/bin";
}

class DifferencesTest : public ViewerScreenTest {
 protected:
  DifferencesTest() : path_("PATH", ArchiverPath()) {}

  void FileAt(const std::string& path, const std::string& content, time_t when) {
    tree_.File(path, content);
    tree_.SetMtime(path, when);
  }
  // The text of the file list's current line.
  // The first line of the file list's current entry.
  std::string CurrentLine() {
    const std::vector<int> rows = HighlightedRows();
    if (rows.empty()) return "(no current line)";
    return Inside(rows[0]);
  }
  std::string CurrentName() {
    const std::string line = CurrentLine();
    return line.substr(0, line.find(' '));
  }
  // Onto the first line that starts with the text: to the top, a new search, the text.
  void GoTo(KeySteps& steps, const std::string& line_start, std::function<void()> check = nullptr) {
    steps.Then(key::kHome, std::move(check));
    steps.Then(kCtrlU);
    for (char ch : line_start) steps.Then(static_cast<std::uint8_t>(ch));
  }
  void Quit(KeySteps& steps, std::function<void()> check = nullptr) {
    steps.Then(key::kEsc, std::move(check));
    steps.Then(key::kEnter, [this] { EXPECT_TRUE(Shows(kQuitting)); });
  }
  // The window titled with the text, row by row from its title to its bottom edge:
  // the text between its frame's sides, trailing blanks cut; on the edges the title
  // and the hints without the frame's lines.
  std::vector<std::string> WindowRows(const std::string& title) {
    std::vector<std::string> rows;
    const int top = RowWith(title);
    if (top < 0) return rows;
    const std::string first = console_.RowBytes(top);
    const size_t left = first.rfind('\xDA', first.find(title));
    const size_t right = first.find('\xBF', first.find(title));
    if (left == std::string::npos || right == std::string::npos) return rows;
    for (int y = top; y < console_.Rows(); ++y) {
      const std::string row = console_.RowBytes(y).substr(left, right - left + 1);
      const bool edge = row[0] != '\xB3';
      std::string text;
      if (edge) {
        for (char c : row.substr(1, row.size() - 2)) {
          if (c != '\xC4') text += c;
        }
        text.erase(0, text.find_first_not_of(' '));
      } else {
        text = row.substr(2, row.size() - 3);
      }
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
      if (edge && y > top) break;
    }
    return rows;
  }
  std::vector<std::string> ViewerRows() { return WindowRows(kViewerTitle); }

  ScopedEnv path_;
};

// Two trees: one file the same in both, one changed, one in A only, and a directory of
// the same date in both.
class DifferencesFilterTest : public DifferencesTest {
 protected:
  void SetUp() override {
    const time_t noon = LocalTime(1993, 12, 31, 12, 0, 0);
    FileAt("a/same.txt", "12345", noon);
    FileAt("b/same.txt", "12345", noon);
    FileAt("a/changed.txt", "old", noon);
    FileAt("b/changed.txt", "newer", noon + 60);
    FileAt("a/only_a.c", "abc", noon);
    tree_.Dir("a/sub");
    tree_.Dir("b/sub");
    tree_.SetMtime("a/sub", noon);
    tree_.SetMtime("b/sub", noon);
  }
};

TEST_F(DifferencesFilterTest, HidingKeepsTheDifferencesAndSaysWhatItHid) {
  KeySteps steps(console_);
  // The cursor on SAME.TXT, which is hidden: it goes to the next name.
  GoTo(steps, "SAME");
  steps.Then(kAltH, [&] { EXPECT_EQ(CurrentName(), "SAME.TXT"); });
  steps.Then(kAltH, [&] {
    std::vector<std::string> expected = {
        kPathHeading,
        "  1         11      4 T:\\A *.*",
        "  2         10      3 T:\\B *.*",
        "  =          5      1 hidden: the same in every path",
        "",
        "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
        "{ Parent }",
        "CHANGED.TXT - -2 -------- 5 1993-12-31 12:01:00 A---",
        "              1-          3 1993-12-31 12:00:00 A---",
        "ONLY_A.C ---- 1- -------- 3 1993-12-31 12:00:00 A---",
        "SUB --------- 12 <+++DIR++> 1993-12-31 12:00:00 ----",
        "",
    };
    EXPECT_EQ(InsideRows(2, 13), expected);
    EXPECT_EQ(CurrentName(), "SUB");
  });
  // Off again: every entry is back, the cursor still on its name.
  Quit(steps, [&] {
    EXPECT_EQ(RowWith("hidden:"), -1);
    EXPECT_NE(RowWith("SAME.TXT"), -1);
    EXPECT_EQ(CurrentName(), "SUB");
  });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A hidden last name has no next one: the cursor goes to the name before it.
TEST_F(DifferencesTest, HidingTheLastNameGoesToTheOneBefore) {
  const time_t noon = LocalTime(1993, 12, 31, 12, 0, 0);
  FileAt("a/x.c", "old", noon);
  FileAt("b/x.c", "newer", noon);
  FileAt("a/z.txt", "same", noon);
  FileAt("b/z.txt", "same", noon);
  KeySteps steps(console_);
  GoTo(steps, "Z.TXT");
  steps.Then(kAltH, [&] { EXPECT_EQ(CurrentName(), "Z.TXT"); });
  Quit(steps, [&] {
    EXPECT_EQ(RowWith("Z.TXT"), -1);
    EXPECT_EQ(CurrentName(), "X.C");
  });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// F6 and F5 go to the next and previous entry that differs, with or without hiding;
// a directory of one date everywhere is no difference; at the last one the cursor stays.
TEST_F(DifferencesFilterTest, NextAndPreviousDifference) {
  KeySteps steps(console_);
  steps.Then(kF6, [&] { EXPECT_EQ(CurrentLine(), "{ Parent }"); });
  steps.Then(kF6, [&] { EXPECT_EQ(CurrentName(), "CHANGED.TXT"); });
  steps.Then(kF6, [&] { EXPECT_EQ(CurrentName(), "ONLY_A.C"); });
  steps.Then(kF5, [&] { EXPECT_EQ(CurrentName(), "ONLY_A.C"); });
  steps.Then(kAltH, [&] { EXPECT_EQ(CurrentName(), "CHANGED.TXT"); });
  steps.Then(key::kEnd, [&] { EXPECT_EQ(CurrentName(), "CHANGED.TXT"); });
  steps.Then(kF5, [&] { EXPECT_EQ(CurrentName(), "SUB"); });
  Quit(steps, [&] { EXPECT_EQ(CurrentName(), "ONLY_A.C"); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// "--differences" starts with the same entries hidden; the filter stays on when the
// paths move into a directory.
TEST_F(DifferencesFilterTest, DifferencesFromTheCommandLine) {
  FileAt("a/sub/in.txt", "x", LocalTime(2000, 1, 1));
  FileAt("b/sub/in.txt", "x", LocalTime(2000, 1, 1));
  tree_.SetMtime("a/sub", LocalTime(1993, 12, 31, 12, 0, 0));
  tree_.SetMtime("b/sub", LocalTime(1993, 12, 31, 12, 0, 0));
  KeySteps steps(console_);
  GoTo(steps, "SUB", [&] {
    EXPECT_EQ(Inside(5), "  =          5      1 hidden: the same in every path");
    EXPECT_EQ(RowWith("SAME.TXT"), -1);
    EXPECT_NE(RowWith("CHANGED.TXT"), -1);
  });
  steps.Then(key::kEnter);
  Quit(steps, [&] {
    EXPECT_EQ(Inside(5), "  =          1      1 hidden: the same in every path");
    EXPECT_EQ(RowWith("IN.TXT"), -1);
  });
  EXPECT_EQ(RunEntry({"--differences", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Two text copies: the unified diff in the file viewer, labelled with the paths.
TEST_F(DifferencesTest, TwoTextCopiesShowAUnifiedDiff) {
  FileAt("a/notes.txt", "one\ntwo\nthree\n", LocalTime(2020, 1, 1));
  FileAt("b/notes.txt", "one\n2\nthree\nfour\n", LocalTime(2021, 1, 1));
  KeySteps steps(console_);
  GoTo(steps, "NOTES");
  steps.Then(kAltW);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    const std::vector<std::string> expected = {
        "What changed between two copies",
        "",
        "T:\\A\\NOTES.TXT  against  T:\\B\\NOTES.TXT",
        "--- T:\\A\\NOTES.TXT",
        "+++ T:\\B\\NOTES.TXT",
        "@@ -1,3 +1,4 @@",
        " one",
        "-two",
        "+2",
        " three",
        "+four",
        "",
        "Esc-Quit F10-Menu",
    };
    EXPECT_EQ(ViewerRows(), expected);
  });
  Quit(steps, [&] { EXPECT_FALSE(Shows("What changed")); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Copies are paired by their spelling: with README and readme in one tree and readme in
// the other, readme (the alias README~1 here) is compared with the other tree's readme.
TEST_F(DifferencesTest, CopiesArePairedByTheirSpelling) {
  FileAt("a/README", "upper\n", LocalTime(2020, 1, 1));
  FileAt("a/readme", "lower a\n", LocalTime(2020, 1, 1));
  FileAt("b/readme", "lower b\n", LocalTime(2021, 1, 1));
  KeySteps steps(console_);
  GoTo(steps, "README~1");
  steps.Then(kAltW);
  steps.Then(key::kEsc, [&] {
    const std::vector<std::string> rows = ViewerRows();
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + 2, rows.begin() + 8),
        (std::vector<std::string>{"T:\\A\\README~1  against  T:\\B\\README", "--- T:\\A\\README~1",
                                  "+++ T:\\B\\README", "@@ -1 +1 @@", "-lower a", "+lower b"}));
  });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A line feed in the name stays one glyph in the heading and in "---" and "+++"; a UTF-8
// file's letters show as letters.
TEST_F(DifferencesTest, ANameWithALineFeedAndUtf8TextStayOnTheirRows) {
  FileAt("a/two\nlines.txt", "caf\xC3\xA9\n", LocalTime(2020, 1, 1));
  FileAt("b/two\nlines.txt", "caf\xC3\xA9 \xC3\xBC\n", LocalTime(2021, 1, 1));
  KeySteps steps(console_);
  GoTo(steps, "TWO");
  steps.Then(kAltW);
  steps.Then(key::kEsc, [&] {
    const std::vector<std::string> rows = ViewerRows();
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows[2], "T:\\A\\TWO\nLINES.TXT  against  T:\\B\\TWO\nLINES.TXT");
    EXPECT_EQ(rows[3], "--- T:\\A\\TWO\nLINES.TXT");
    EXPECT_EQ(rows[4], "+++ T:\\B\\TWO\nLINES.TXT");
    EXPECT_EQ(rows[5], "@@ -1 +1 @@");
    EXPECT_EQ(rows[6], "-caf\x82");  // é in code page 437 terms: shown as a letter
    EXPECT_EQ(rows[7], "+caf\x82 \x81");
  });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Three copies: the first pick leaves the other two to choose from, and is the old side.
TEST_F(DifferencesTest, TwoOfThreeCopiesAreChosen) {
  FileAt("a/notes.txt", "alpha\n", LocalTime(2020, 1, 1));
  FileAt("b/notes.txt", "bravo\n", LocalTime(2021, 1, 1));
  FileAt("c/notes.txt", "charlie\n", LocalTime(2022, 1, 1));
  KeySteps steps(console_);
  GoTo(steps, "NOTES");
  steps.Then(kAltW);
  steps.Then(key::kDown, [&] {
    EXPECT_TRUE(Shows("Compare which copy?"));
    EXPECT_NE(RowWith("T:\\A\\NOTES.TXT"), -1);
    EXPECT_NE(RowWith("T:\\C\\NOTES.TXT"), -1);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kDown, [&] {
    EXPECT_TRUE(Shows("With which copy?"));
    EXPECT_EQ(RowWith("T:\\B\\NOTES.TXT"), -1);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    const std::vector<std::string> rows = ViewerRows();
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.begin() + 8),
              (std::vector<std::string>{"--- T:\\B\\NOTES.TXT", "+++ T:\\C\\NOTES.TXT",
                                        "@@ -1 +1 @@", "-bravo", "+charlie"}));
  });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B", "T:\\C"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Binary copies say so; copies that differ in date alone hold the same bytes.
TEST_F(DifferencesTest, BinaryAndEqualCopies) {
  FileAt("a/data.bin", std::string("a\0b", 3), LocalTime(2020, 1, 1));
  FileAt("b/data.bin", std::string("a\0c", 3), LocalTime(2021, 1, 1));
  FileAt("a/same.txt", "same\n", LocalTime(2020, 1, 1));
  FileAt("b/same.txt", "same\n", LocalTime(2021, 1, 1));
  KeySteps steps(console_);
  GoTo(steps, "DATA");
  steps.Then(kAltW);
  steps.Then(key::kEsc, [&] {
    const std::vector<std::string> rows = ViewerRows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3], "Binary files T:\\A\\DATA.BIN and T:\\B\\DATA.BIN differ");
  });
  GoTo(steps, "SAME");
  steps.Then(kAltW, [&] { EXPECT_EQ(TopLevelPanes(), 1); });
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("The two copies hold the same bytes."));
    EXPECT_NE(RowWith("T:\\B\\SAME.TXT"), -1);
  });
  Quit(steps, [&] { EXPECT_EQ(TopLevelPanes(), 1); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A member of a .zip against the file on disk: the member is extracted first and
// labelled with its place inside the archive.
TEST_F(DifferencesTest, AMemberOfAZipAgainstAFileOnDisk) {
  FileAt("src/notes.txt", "packed line\n", LocalTime(2020, 1, 1, 10, 0, 0));
  FileAt("b/notes.txt", "packed line\nadded on disk\n", LocalTime(2021, 1, 1));
  tree_.Dir("a");
  const std::string zip =
      "cd '" + tree_.Path("src") + "' && zip -q -X '" + tree_.Path("a/pack.zip") + "' notes.txt";
  ASSERT_EQ(std::system(zip.c_str()), 0) << zip;
  KeySteps steps(console_);
  GoTo(steps, "NOTES");
  steps.Then(kAltW);
  steps.Then(key::kEsc, [&] {
    const std::vector<std::string> rows = ViewerRows();
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.begin() + 8),
              (std::vector<std::string>{"--- T:\\A\\PACK.ZIP\\NOTES.TXT", "+++ T:\\B\\NOTES.TXT",
                                        "@@ -1 +1,2 @@", " packed line", "+added on disk"}));
  });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A\\PACK.ZIP", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace differences_test

#include "browse/text_viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browse/help.h"
#include "browse/text_line_tool.h"
#include "ui/box_pane.h"
#include "ui/work_progress.h"
#include "viewer_fixture.h"

namespace text_viewer_test {

constexpr std::uint16_t kAltJ = TextLineTool::kToggleJunkKey;
constexpr std::uint16_t kCtrlN = 14;
constexpr std::uint16_t kCtrlP = 16;
constexpr char kEndMarker[] = "*** End of Data ***";

// Where the list's rows start: inside the frame's left edge, below the heading.
struct ListOrigin {
  int x = -1;
  int y = -1;
};

class TextViewerTest : public ViewerTest {
 protected:
  // Views the file on drive T: with the keys (Esc ends it).
  int View(const std::string& name, std::vector<std::uint16_t> keys, const char* title = nullptr,
           const char* heading = nullptr) {
    Script(std::move(keys));
    return MViewFileI(Path("T:\\" + name).get(), title, heading);
  }

  // Views the file with keys, each key::kText typing the next of the characters.
  int ViewTyping(const std::string& name, std::vector<std::uint16_t> keys,
                 std::vector<char32_t> characters) {
    Script(std::move(keys), std::move(characters));
    return MViewFileI(Path("T:\\" + name).get(), nullptr, nullptr);
  }

  // The list's first row, below the heading row (a heading of one row).
  static ListOrigin OriginIn(const Shot& shot, const std::string& heading) {
    ListOrigin origin;
    auto head = shot.Find(heading);
    if (!head) return origin;
    const size_t frame = shot.rows[head->second + 1].find('\xB3');
    if (frame == std::string::npos) return origin;
    origin.x = static_cast<int>(frame) + 2;
    origin.y = head->second + 1;
    return origin;
  }

  static std::string Text(const Shot& shot, int x, int y, size_t n) {
    return shot.rows[y].substr(x, n);
  }
};

TEST_F(TextViewerTest, AnEmptyFileShowsOnlyTheEndMarkerUnderItsHeading) {
  tree_.File("empty.txt", "");
  EXPECT_EQ(View("empty.txt", {}), 0);
  ASSERT_EQ(shots_.size(), 1u);
  const Shot& shot = LastShot();
  EXPECT_TRUE(shot.Shows("File Viewer"));
  ListOrigin origin = OriginIn(shot, "T:\\EMPTY.TXT");
  ASSERT_GE(origin.y, 0);
  EXPECT_EQ(Text(shot, origin.x, origin.y, 21), std::string("  ") + kEndMarker);
}

TEST_F(TextViewerTest, TheJunkFilterAndTabsShowAsExactText) {
  struct Case {
    const char* name;
    std::string content;
    std::string filtered;
    std::string unfiltered;
  } cases[] = {
      {"cr.txt", "a\rb\n", "ab", "a\rb"},
      {"high.txt",
       "a\x01\x7F\xE9"
       "b",
       "ab",
       "a\x01\x7F\xE9"
       "b"},
      {"tab3.txt", "abc\tX\n", "abc     X", "abc\t    X"},
      {"tab8.txt", "12345678\tY\n", "12345678        Y", "12345678\t       Y"},
      {"tabs.txt", "\t\tZ\n", "                Z", "\t       \t       Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.File(c.name, c.content);
    EXPECT_EQ(View(c.name, {kAltJ, kAltJ}), 0);
    ASSERT_EQ(shots_.size(), 3u);
    std::string heading = "T:\\" + std::string(c.name);
    for (char& ch : heading) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ListOrigin origin = OriginIn(shots_[0], heading);
    ASSERT_GE(origin.y, 0);
    // The text is followed by blanks only: nothing else was written.
    EXPECT_EQ(Text(shots_[0], origin.x, origin.y, c.filtered.size() + 2), c.filtered + "  ");
    EXPECT_EQ(Text(shots_[1], origin.x, origin.y, c.unfiltered.size() + 2), c.unfiltered + "  ");
    // Alt-J twice shows the same screen as at the start.
    EXPECT_EQ(shots_[2].rows, shots_[0].rows);
  }
}

TEST_F(TextViewerTest, AUtf8FileShowsAsTextAndAltJShowsItsBytes) {
  const std::string line =
      "caf\xC3\xA9 \xE2\x80\x93 na\xC3\xAFve \xE4\xB8\xAD\xE6\x96\x87 \xE2\x9C\x93";
  tree_.File("utf8.txt", line + "\nsecond \xE2\x82\xAC\x01\n");
  EXPECT_EQ(View("utf8.txt", {kAltJ, kAltJ}), 0);
  ASSERT_EQ(shots_.size(), 3u);
  auto at = shots_[0].Find("T:\\UTF8.TXT");
  ASSERT_TRUE(at);
  const std::string& first = shots_[0].texts[at->second + 1];
  EXPECT_NE(first.find(line + "  "), std::string::npos) << first;
  // A control byte stays hidden by the filter.
  EXPECT_NE(shots_[0].texts[at->second + 2].find("second \xE2\x82\xAC  "), std::string::npos);
  // Without the filter every byte is its code page 437 glyph: é is ├⌐.
  EXPECT_NE(shots_[1].texts[at->second + 1].find("caf\xE2\x94\x9C\xE2\x8C\x90 "), std::string::npos)
      << shots_[1].texts[at->second + 1];
  EXPECT_EQ(shots_[2].texts, shots_[0].texts);
}

TEST_F(TextViewerTest, AFileThatIsNotUtf8KeepsTheCodePageFilter) {
  tree_.File("latin1.txt", "caf\xE9 na\xEFve\n");
  EXPECT_EQ(View("latin1.txt", {}), 0);
  EXPECT_TRUE(LastShot().Shows("caf nave  "));
}

TEST_F(TextViewerTest, SearchFindsTypedLettersBeyondAsciiInEitherCase) {
  std::string content = "first\n";
  for (int i = 0; i < 40; ++i) content += "filler " + std::to_string(i) + "\n";
  content += "the caf\xC3\xA9 line\n";
  tree_.File("accent.txt", content);
  EXPECT_EQ(ViewTyping("accent.txt", {'c', 'a', 'f', key::kText}, {U'\u00e9'}), 0);
  const Shot& shot = LastShot();
  EXPECT_TRUE(std::any_of(shot.texts.begin(), shot.texts.end(), [](const std::string& row) {
    return row.find("the caf\xC3\xA9 line") != std::string::npos;
  }));
  EXPECT_FALSE(shot.Shows("Did not find"));
}

TEST_F(TextViewerTest, ALineFeedInTheNameShowsAsItsGlyphInTheHeading) {
  tree_.File("two\nlines.txt", "body\n");
  EXPECT_EQ(View("TWO\nLINES.TXT", {}), 0);
  EXPECT_TRUE(LastShot().Shows("T:\\TWO\x0ALINES.TXT"));
  EXPECT_TRUE(LastShot().Shows("body"));
}

TEST_F(TextViewerTest, TheHeadingIsCentredAboveTheLines) {
  tree_.File("lines.txt", "first line of the file is rather long\nsecond\n");
  EXPECT_EQ(View("lines.txt", {}, "Peek", "  Top  "), 0);
  const Shot& shot = LastShot();
  EXPECT_TRUE(shot.Shows("Peek"));
  auto line = shot.Find("first line of the file is rather long");
  auto top = shot.Find("Top");
  ASSERT_TRUE(line && top);
  EXPECT_EQ(top->second + 1, line->second);
  // Centred over the 37-column line: 17 columns on the left, 17 on the right.
  EXPECT_EQ(top->first, line->first + 17);
  auto second = shot.Find("second");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->second, line->second + 1);
  EXPECT_EQ(second->first, line->first);
}

TEST_F(TextViewerTest, SearchFindsOverlappingMatchesForwardAndBack) {
  std::string content = "xab\n";
  for (int i = 0; i < 5; ++i) content += "filler " + std::to_string(i) + "\n";
  content += "zz aB\n";
  tree_.File("find.txt", content);
  EXPECT_EQ(View("find.txt", {'a', 'b', kCtrlN, kCtrlP}), 0);
  ASSERT_EQ(shots_.size(), 5u);
  ListOrigin origin = OriginIn(shots_[0], "T:\\FIND.TXT");
  ASSERT_GE(origin.y, 0);
  struct Expected {
    int column, row;
  } cursors[] = {
      {0, 0},  // searching, nothing typed: the line's start
      {2, 0},  // A: after the a of xab
      {3, 0},  // AB: tested again at the same match's start
      {5, 6},  // Find Next: the aB of line 7
      {3, 0},  // Find Previous: back to xab
  };
  for (size_t i = 0; i < shots_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shots_[i].cursor, CursorShape::kUnderline);
    EXPECT_EQ(shots_[i].cursor_x, origin.x + cursors[i].column);
    EXPECT_EQ(shots_[i].cursor_y, origin.y + cursors[i].row);
  }
  EXPECT_TRUE(reports_.reports().empty());
}

// A file of the size that holds only NUL bytes but for the texts at their offsets;
// false when the file system cannot hold it.
bool MakeSparse(const std::string& host_path, std::int64_t size,
                const std::vector<std::pair<std::int64_t, std::string>>& texts) {
  const int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool made = ::ftruncate(fd, size) == 0;
  for (const auto& [at, text] : texts) {
    made = made && ::pwrite(fd, text.data(), text.size(), at) == static_cast<ssize_t>(text.size());
  }
  ::close(fd);
  return made;
}

// 10 MB into a 20 MB line, among printable bytes: typing the match brings it on the screen
// with the cursor right after it.
TEST_F(TextViewerTest, AMatchDeepInsideALongLineIsBroughtOnTheScreen) {
  constexpr std::int64_t kAt = 10'000'000;
  std::string around(256 * 1024, '.');
  around.replace(around.size() / 2, 6, "needle");
  tree_.Dir("d");
  ASSERT_TRUE(MakeSparse(tree_.Path("d/long.txt"), 20'000'000,
                         {{kAt - static_cast<std::int64_t>(around.size() / 2), around}}));
  EXPECT_EQ(View("D\\LONG.TXT", {'n', 'e', 'e', 'd', 'l', 'e'}), 0);
  ASSERT_EQ(shots_.size(), 7u);
  const Shot& found = shots_.back();
  auto at = found.Find("needle");
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(found.cursor, CursorShape::kUnderline);
  EXPECT_EQ(found.cursor_y, at->second);
  EXPECT_EQ(found.cursor_x, at->first + 6);
  EXPECT_FALSE(found.Shows("Did not find"));
  EXPECT_TRUE(reports_.reports().empty());
}

// A search through a terabyte of nothing would not end: Esc ends it where it is, the
// cursor goes back and no "Did not find" message follows.
TEST_F(TextViewerTest, EscEndsASearchThroughAHugeFile) {
  tree_.Dir("d");
  if (!MakeSparse(tree_.Path("d/tera.bin"), std::int64_t{1} << 40, {{0, "start\n"}})) {
    GTEST_SKIP() << "no sparse terabyte here";
  }
  SetWorkTiming({0, 0, 0, 0});
  shots_.clear();
  int waits = 0;
  console_.SetFallback([&]() -> std::uint16_t {
    shots_.push_back(Capture());
    switch (waits++) {
      case 0:
        // Esc comes while the search for x runs.
        console_.PushKey(key::kEsc);
        return 'x';
      default:
        return key::kEsc;
    }
  });
  EXPECT_EQ(MViewFileI(Path("T:\\D\\TERA.BIN").get(), nullptr, nullptr), 0);
  SetWorkTiming(WorkTiming{});
  ASSERT_GE(shots_.size(), 2u);
  const Shot& after = shots_[1];
  EXPECT_FALSE(after.Shows("Did not find"));
  // Back on the first line, with nothing typed.
  EXPECT_EQ(after.cursor_x, shots_[0].cursor_x);
  EXPECT_EQ(after.cursor_y, shots_[0].cursor_y);
  EXPECT_TRUE(reports_.reports().empty());
}

TEST_F(TextViewerTest, AFileThatCannotBeOpenedIsReportedThenNamed) {
  tree_.Dir("dir");
  tree_.Fifo("fifo");  // opening it must not block waiting for a writer
  struct Case {
    const char* name;
    const char* title;
    const char* heading;
    std::string first_line;
    std::string second_line;
  } cases[] = {
      {"NOFILE.TXT", nullptr, nullptr, "File Viewer: can not open file for browsing.",
       "T:\\NOFILE.TXT"},
      {"DIR", "Peek", "the directory", "Peek: can not open file for browsing.", "the directory"},
      {"FIFO", nullptr, nullptr, "File Viewer: can not open file for browsing.", "T:\\FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.reports().clear();
    EXPECT_EQ(View(c.name, {}, c.title, c.heading), 1);
    ASSERT_EQ(reports_.reports().size(), 1u);
    EXPECT_EQ(reports_.reports()[0].message, "open()");
    EXPECT_NE(reports_.reports()[0].code, 0);
    ASSERT_EQ(shots_.size(), 1u);
    auto first = LastShot().Find(c.first_line);
    auto second = LastShot().Find(c.second_line);
    ASSERT_TRUE(first && second);
    // One empty line between them.
    EXPECT_EQ(second->second, first->second + 2);
  }
  EXPECT_EQ(reports_.reports()[0].code, EOPNOTSUPP);
}

TEST_F(TextViewerTest, AFileChangedOnDiskIsShownChangedWhenViewedAgain) {
  const time_t then = LocalTime(2020, 5, 6, 7, 8, 9);
  tree_.File("c.txt", "old line\n");
  tree_.SetMtime("c.txt", then);
  // Old enough that the file counts as settled, so its cached blocks are used while it
  // stays unchanged.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(View("c.txt", {}), 0);
  EXPECT_TRUE(LastShot().Shows("old line"));
  // Same size and modification time: only the change time tells.
  tree_.File("c.txt", "new LINE\n");
  tree_.SetMtime("c.txt", then);
  EXPECT_EQ(View("c.txt", {}), 0);
  EXPECT_TRUE(LastShot().Shows("new LINE"));
  EXPECT_FALSE(LastShot().Shows("old line"));
}

// --- Help ---

std::string help_directory;
void HelpInTree() {
  ViewHelpForI(help_directory);
}

TEST_F(TextViewerTest, HelpShowsTheManualTitledAsHelp) {
  tree_.File("prog/QIM.DOC", "QIM user manual\n\nKeys\n");
  tree_.File("notes.txt", "some notes\n");
  help_directory = tree_.Path("prog");
  SetHelpViewer(HelpInTree);
  // A window behind, as in the program: what the manual covered is painted again.
  auto backdrop = std::make_unique<TestPane>(nullptr, ' ');
  backdrop->MFillParentV();
  backdrop->MShowV();
  // F1 in a viewer views the manual over it.
  EXPECT_EQ(View("notes.txt", {key::kF1}), 0);
  SetHelpViewer(nullptr);
  backdrop.reset();
  ASSERT_EQ(shots_.size(), 3u);
  EXPECT_TRUE(shots_[1].Shows("Help (View User Manual)"));
  EXPECT_TRUE(shots_[1].Shows("QIM user manual"));
  EXPECT_TRUE(shots_[1].Shows("QIM.DOC"));
  EXPECT_FALSE(shots_[2].Shows("QIM user manual"));
  EXPECT_TRUE(shots_[2].Shows("some notes"));
  EXPECT_TRUE(reports_.reports().empty());
}

TEST_F(TextViewerTest, HelpWithTheManualMissingReportsItThenNamesThePath) {
  tree_.Dir("prog");
  Script({});
  EXPECT_EQ(ViewHelpForI(tree_.Path("prog")), 1);
  ASSERT_EQ(reports_.reports().size(), 1u);
  EXPECT_EQ(reports_.reports()[0].message, "open()");
  EXPECT_EQ(reports_.reports()[0].code, ENOENT);
  ASSERT_EQ(shots_.size(), 1u);
  auto first = LastShot().Find("Help (View User Manual): can not open file for browsing.");
  auto path = LastShot().Find("\\PROG\\QIM.DOC");
  ASSERT_TRUE(first && path);
  EXPECT_EQ(path->second, first->second + 2);
}

}  // namespace text_viewer_test

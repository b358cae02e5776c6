#include "ui/confirm_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_window.h"
#include "core/errors.h"
#include "core/tool.h"
#include "platform/key_decoder.h"
#include "ui/notice_pane.h"
#include "ui_test_support.h"

namespace confirm_pane_test {

class ConfirmPaneTest : public WindowScreenTest {
 protected:
  // The screen's rows, trimmed, that are not empty inside the message box.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int y = 0; y < 25; ++y) lines.push_back(Trim(console_.RowText(y)));
    return lines;
  }
  static std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" ");
    size_t b = s.find_last_not_of(" ");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }
  bool Shows(const std::string& text) {
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // What lies between the message box's side frames; the box's left frame is
  // the row's first, as the box opens at the window's top-left.
  static std::string MessageCell(const std::string& row) {
    const std::string bar = "\xE2\x94\x82";
    size_t left = row.find(bar);
    size_t right = row.find(bar, left + bar.size());
    if (left == std::string::npos || right == std::string::npos) return row;
    return row.substr(left + bar.size(), right - left - bar.size());
  }
};

TEST_F(ConfirmPaneTest, YesNoAnswers) {
  struct Case {
    std::uint16_t key;
    Reply expected;
  };
  for (Case c : {Case{'y', Reply::kAccepted}, Case{'Y', Reply::kAccepted},
                 Case{'n', Reply::kRefused}, Case{'N', Reply::kRefused},
                 Case{key::kEsc, Reply::kRefused}, Case{key::kBackspace, Reply::kRefused}}) {
    console_.PushKey(c.key);
    EXPECT_EQ(ConfirmYesNoI("Delete ", "X.TXT", nullptr), c.expected) << c.key;
  }
}

TEST_F(ConfirmPaneTest, ContinueAnswers) {
  console_.PushKey(key::kEnter);
  EXPECT_EQ(ConfirmContinueI(nullptr, "Quitting program."), Reply::kAccepted);
  console_.PushKey(key::kEsc);
  EXPECT_EQ(ConfirmContinueI(nullptr, "Quitting program."), Reply::kRefused);
  // A key that is not a command does not answer: the notice about it comes
  // first (abandoned here), then Enter continues.
  for (std::uint16_t k : {std::uint16_t{'y'}, key::kEsc, key::kEnter}) console_.PushKey(k);
  EXPECT_EQ(ConfirmContinueI(nullptr, "Quitting program."), Reply::kAccepted);
  EXPECT_EQ(console_.PendingKeys(), 0u);
}

TEST_F(ConfirmPaneTest, EnterInAYesNoQuestionIsAnInvalidKey) {
  KeySteps steps(console_);
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(TopLevelPanes(), 3);
    EXPECT_TRUE(Shows("Command = <Enter> key."));
  });
  steps.Then('y', [&] { EXPECT_EQ(TopLevelPanes(), 2); });
  EXPECT_EQ(ConfirmYesNoI("Copy?"), Reply::kAccepted);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(ConfirmPaneTest, MessagesShowTheirLinesAndPrompt) {
  struct Case {
    std::function<Reply()> show;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases = {
      {[] { return ConfirmNumberI("Error during swap().\nError code", 5); },
       {"Error during swap().", "Error code: 5", "", "Press the <Enter> key to continue."}},
      {[] { return ConfirmContinueI(nullptr, "First", nullptr, "Third"); },
       {"First", "", "Press the <Enter> key to continue."}},
      {[] { return ConfirmYesNoI("Delete ", "A.TXT", "?"); },
       {"Delete A.TXT?", "", "Are you sure you want to do this (Y/N) ?"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    KeySteps steps(console_);
    steps.Then(key::kEsc, [&] {
      std::vector<std::string> lines = Lines();
      // The box: its title row, a blank row, the text, a blank row, the hints.
      for (size_t y = 0; y < lines.size(); ++y) {
        if (lines[y].find("Confirmation") == std::string::npos) continue;
        for (size_t i = 0; i < c.lines.size(); ++i) {
          seen.push_back(Trim(MessageCell(lines[y + 2 + i])));
        }
        break;
      }
    });
    c.show();
    EXPECT_EQ(seen, c.lines);
  }
}

TEST_F(ConfirmPaneTest, ReportedErrorsShowTheCodeAndReturnOneWhenAbandoned) {
  KeySteps steps(console_);
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("Failure in open()."));
    // The report's text ends in "Error code " before the notice adds ": ".
    EXPECT_TRUE(Shows("Error code : 2"));
  });
  EXPECT_EQ(MReportErrorI("open()", 2), 0);
  steps.Then(key::kEsc);
  EXPECT_EQ(MReportErrorI("read()", 5), 1);
}

TEST_F(ConfirmPaneTest, NoticeShowsAtOnceCentredAndGoesAwayWhenDestroyed) {
  auto* silent = new NoticePane(nullptr, nullptr);
  EXPECT_FALSE(silent->visible() && silent->width() > 0);
  EXPECT_FALSE(Shows("\xE2\x94\x8C\xE2\x94\x80"));  // no frame drawn but the window's
  delete silent;
  auto* notice = new NoticePane(nullptr, "Reading and sorting directory.\nOne");
  EXPECT_TRUE(Shows("Reading and sorting directory."));
  // The short line is centred under the long one.
  int long_at = -1, short_at = -1;
  for (int y = 0; y < 25; ++y) {
    std::string row = console_.RowBytes(y);
    if (row.find("Reading and sorting") != std::string::npos) long_at = row.find("Reading");
    if (row.find("One") != std::string::npos) short_at = row.find("One");
  }
  EXPECT_EQ(short_at, long_at + (30 - 3) / 2);
  EXPECT_EQ(notice->width(), 30 + 4);
  delete notice;
  EXPECT_FALSE(Shows("Reading and sorting directory."));
}

// A name's line feed and tab stay on the name's row as single cells; the message's
// own line feeds still start rows. Also the name's mark byte itself.
TEST_F(ConfirmPaneTest, NamesInMessagesKeepEveryByteOnTheirRow) {
  const std::string name = std::string("C:\\A\nB\tC") + kLiteralMark + "D";
  const std::string marked = MarkedName(name);
  struct Case {
    std::function<void()> show;
    std::string line_before;  // an intended line the name follows on the next row
  };
  std::vector<Case> cases = {
      {[&] {
         ConfirmYesNoI("Regular AND directory files\n", marked.c_str(), "\nwill be destroyed!");
       },
       "Regular AND directory files"},
      {[&] { ConfirmContinueI(nullptr, "Path ", marked.c_str(), " is unreadable.\nNext"); }, ""},
      {[&] { MReportErrorPartsI(2, "Unable to create destination directory\n", name.c_str()); },
       "Failure in Unable to create destination directory"},
  };
  for (const Case& c : cases) {
    int name_row = -1, before_row = -1;
    KeySteps steps(console_);
    steps.Then(key::kEsc, [&] {
      for (int y = 0; y < 25; ++y) {
        std::string row = console_.RowBytes(y);
        if (row.find(name) != std::string::npos) name_row = y;
        if (!c.line_before.empty() && row.find(c.line_before) != std::string::npos) before_row = y;
      }
    });
    c.show();
    EXPECT_GE(name_row, 0) << c.line_before;
    if (!c.line_before.empty()) {
      EXPECT_EQ(before_row + 1, name_row) << c.line_before;
    }
  }
}

TEST_F(ConfirmPaneTest, NoticeKeepsANamesLineFeedOnItsRow) {
  const std::string name = "DIR\nNAME";
  auto* notice = new NoticePane(nullptr, ("Copying " + MarkedName(name) + "\nMore").c_str());
  int name_row = -1, more_row = -1;
  for (int y = 0; y < 25; ++y) {
    std::string row = console_.RowBytes(y);
    if (row.find("Copying " + name) != std::string::npos) name_row = y;
    if (row.find("More") != std::string::npos) more_row = y;
  }
  EXPECT_GE(name_row, 0);
  EXPECT_EQ(more_row, name_row + 1);
  delete notice;
}

TEST(MessageMarks, MarkedNamesRoundTripAndPlainTextDropsMarks) {
  struct Case {
    std::string name;
    std::string marked;
  };
  const std::string m(1, kLiteralMark);
  for (const Case& c : {Case{"A.TXT", "A.TXT"}, Case{"A\nB", "A" + m + "\nB"},
                        Case{"\t" + m, "\t" + m + m}, Case{"", ""}}) {
    EXPECT_EQ(MarkedName(c.name), c.marked);
    EXPECT_EQ(PlainMessageText(MarkedName(c.name)), c.name);
    EXPECT_EQ(PlainMessageText("X\n" + MarkedName(c.name) + "\n"), "X\n" + c.name + "\n");
  }
  // A mark left at the very end has nothing to mark.
  EXPECT_EQ(PlainMessageText("AB" + m), "AB");
}

}  // namespace confirm_pane_test

#include "ui/work_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_window.h"
#include "platform/key_decoder.h"
#include "ui/keys.h"
#include "ui/notice_pane.h"
#include "ui_test_support.h"

namespace work_progress_test {

TEST(WorkFiguresTest, NumbersAreGroupedAndPercentagesStayWithinZeroToHundred) {
  struct Case {
    std::int64_t n;
    const char* text;
  } numbers[] = {{0, "0"},          {999, "999"},
                 {1000, "1,000"},   {123456, "123,456"},
                 {-1234, "-1,234"}, {3000000000, "3,000,000,000"}};
  for (const Case& c : numbers) EXPECT_EQ(GroupedNumberText(c.n), c.text) << c.n;

  struct Bytes {
    std::int64_t done, total;
    const char* text;
  } bytes[] = {
      {1024, 4096, "1,024 of 4,096 bytes (25%)"},
      {1, 3, "1 of 3 bytes (33%)"},
      {0, 0, "0 of 0 bytes (100%)"},
      // A file that grew while it was copied.
      {5000, 4000, "5,000 of 4,000 bytes (100%)"},
      // Beyond 32 bits, the percentage does not overflow.
      {std::int64_t{3} << 31, std::int64_t{6} << 31, "6,442,450,944 of 12,884,901,888 bytes (50%)"},
  };
  for (const Bytes& c : bytes) EXPECT_EQ(BytesDoneText(c.done, c.total), c.text) << c.done;
}

class WorkProgressTest : public WindowScreenTest {
 protected:
  void SetUp() override {
    WindowScreenTest::SetUp();
    // Look at the keyboard and show figures every time.
    SetWorkTiming({0, 0, 0, 0});
    console_.SetFlushHook([this] { flushed_.push_back(ScreenText()); });
  }
  void TearDown() override {
    console_.SetFlushHook(nullptr);
    SetWorkTiming(WorkTiming{});
    ClearPendingKeyV();
    WindowScreenTest::TearDown();
  }

  std::string ScreenText() {
    std::string text;
    for (int y = 0; y < console_.Rows(); ++y) text += console_.RowBytes(y) + "\n";
    return text;
  }
  // Whether some flush sent the text to the terminal.
  bool Flushed(const std::string& text) const {
    for (const std::string& screen : flushed_) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> flushed_;
};

// Nothing else flushes before the work the notice announces: the notice must reach the
// terminal by itself, and so must every new text it is given.
TEST_F(WorkProgressTest, ANoticeReachesTheTerminalBeforeItsConstructionReturns) {
  auto* notice = new NoticePane(nullptr, "Copying T:\\BIG.ISO");
  EXPECT_TRUE(Flushed("Copying T:\\BIG.ISO"));
  flushed_.clear();
  notice->MSetTextV("Copying T:\\BIG.ISO\n\n1,024 of 4,096 bytes (25%)");
  EXPECT_TRUE(Flushed("1,024 of 4,096 bytes (25%)"));
  // The longer text is fitted again: none of it is cut.
  EXPECT_TRUE(Flushed("Copying T:\\BIG.ISO"));
  delete notice;
}

TEST_F(WorkProgressTest, AProgressNoticeShowsItsFiguresBelowItsHeading) {
  {
    ProgressNotice late("Copying T:\\A", false);
    EXPECT_FALSE(Flushed("Copying T:\\A"));
    ASSERT_TRUE(late.MDueI());
    late.MShowFiguresV("7 of 10 bytes (70%)");
    EXPECT_TRUE(Flushed("7 of 10 bytes (70%)"));
    EXPECT_TRUE(Flushed("Copying T:\\A"));
  }
  flushed_.clear();
  {
    ProgressNotice at_once("Reading and sorting directory.", true);
    EXPECT_TRUE(Flushed("Reading and sorting directory."));
    EntryCountScope count(&at_once);
    for (int i = 0; i < 1024; ++i) CountEntryReadV();
    {
      // A read inside the read counts for its own notice, then the outer count goes on.
      ProgressNotice inner("Inner read.", true);
      EntryCountScope inner_count(&inner);
      for (int i = 0; i < 1024; ++i) CountEntryReadV();
    }
    for (int i = 0; i < 1024; ++i) CountEntryReadV();
  }
  EXPECT_TRUE(Flushed("1,024 entries read."));
  EXPECT_TRUE(Flushed("2,048 entries read."));
  EXPECT_FALSE(Flushed("3,072 entries read."));
  // Gone with the scope: no notice left, no count kept.
  EXPECT_EQ(TopLevelPanes(), 1);
}

TEST_F(WorkProgressTest, EscAsksWhetherToStopAndOnlyYesStops) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> typed;  // while the work runs
    std::uint16_t answer;              // to the question, when one is asked
    bool stops;
    std::uint16_t left;  // the key still waiting afterwards
  } cases[] = {
      {"no key", {}, 0, false, 0},
      {"Esc, yes", {key::kEsc}, 'y', true, 0},
      {"Esc, no", {key::kEsc}, 'n', false, 0},
      {"typed keys are dropped", {'a', 'b', key::kEsc}, 'Y', true, 0},
      {"quit", {key::kQuit}, 0, true, key::kQuit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    console_.SetFallback([&] {
      asked.push_back(ScreenText());
      return c.answer != 0 ? c.answer : key::kEsc;
    });
    for (std::uint16_t k : c.typed) {
      if (k == key::kQuit) {
        console_.PushQuit();
      } else {
        console_.PushKey(k);
      }
    }
    {
      StoppableWork work("Stop copying?");
      {
        // A nested operation shares the outer one's answer.
        StoppableWork inner("Stop deleting?");
        EXPECT_EQ(WorkStopRequestedI(), c.stops);
        EXPECT_EQ(WorkStoppedI(), c.stops);
      }
      EXPECT_EQ(WorkStopRequestedI(), c.stops);
      ASSERT_EQ(asked.size(), c.answer != 0 ? 1u : 0u);
      if (!asked.empty()) {
        EXPECT_NE(asked[0].find("Stop copying?"), std::string::npos);
        EXPECT_NE(asked[0].find("Are you sure you want to do this (Y/N) ?"), std::string::npos);
      }
    }
    // Outside the work nothing is stopped.
    EXPECT_FALSE(WorkStoppedI());
    EXPECT_EQ(LookKeyI(), c.left);
    ClearPendingKeyV();
  }
}

TEST_F(WorkProgressTest, OutsideStoppableWorkEscIsLeftForTheLoop) {
  console_.PushKey(key::kEsc);
  EXPECT_FALSE(WorkStopRequestedI());
  EXPECT_FALSE(InterruptRequestedI());
  EXPECT_EQ(TakeKeyI(), key::kEsc);
}

TEST_F(WorkProgressTest, EscInterruptsWithoutAskingAndOtherKeysWait) {
  struct Case {
    std::uint16_t key;
    bool interrupts;
    std::uint16_t left;
  } cases[] = {{key::kEsc, true, 0}, {'a', false, 'a'}, {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.key != 0) console_.PushKey(c.key);
    {
      InterruptibleWork work;
      EXPECT_EQ(InterruptRequestedI(), c.interrupts);
      EXPECT_EQ(WorkInterruptedI(), c.interrupts);
    }
    EXPECT_FALSE(WorkInterruptedI());
    EXPECT_EQ(LookKeyI(), c.left);
    ClearPendingKeyV();
  }
}

}  // namespace work_progress_test

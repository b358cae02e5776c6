// Long work on the real main window: the reading count, the bytes a copy has done, and
// Esc stopping a copy or a delete, each drawn on the terminal while the work runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog_screen.h"
#include "ui/work_progress.h"

namespace work_progress_screen_test {

class WorkProgressScreenTest : public DialogScreenTest {
 protected:
  void SetUp() override {
    DialogScreenTest::SetUp();
    // The keyboard is looked at and figures are shown at every step.
    SetWorkTiming({0, 0, 0, 0});
    console_.SetFlushHook([this] {
      std::string screen;
      for (int y = 0; y < console_.Rows(); ++y) screen += console_.RowBytes(y) + "\n";
      if (!esc_when_.empty() && screen.find(esc_when_) != std::string::npos) {
        console_.PushKey(key::kEsc);
        esc_when_.clear();
      }
      flushed_.push_back(screen);
    });
  }
  void TearDown() override {
    console_.SetFlushHook(nullptr);
    SetWorkTiming(WorkTiming{});
    DialogScreenTest::TearDown();
  }

  // Whether the terminal was sent a screen showing the text.
  bool Flushed(const std::string& text) const {
    for (const std::string& screen : flushed_) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The names in a directory of the tree, temporary ones included.
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.Path(relative))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::vector<std::string> flushed_;
  // Esc is typed once the terminal shows this.
  std::string esc_when_;
};

TEST_F(WorkProgressScreenTest, ReadingADirectoryShowsARunningCountOfItsEntries) {
  for (int i = 0; i < 2100; ++i) tree_.File("big/f" + std::to_string(i), "");
  Open({"T:\\BIG"});
  EXPECT_TRUE(Flushed("Reading and sorting directory."));
  EXPECT_TRUE(Flushed("1,024 entries read."));
  EXPECT_TRUE(Flushed("2,048 entries read."));
  // The notice is gone once the listing is there.
  EXPECT_FALSE(Shows("entries read."));
}

TEST_F(WorkProgressScreenTest, ACopyShowsTheBytesDoneOfTheTotal) {
  tree_.File("a/big.bin", std::string(4 << 20, 'b'));
  tree_.Dir("b");
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);  // BIG.BIN
  steps.Then(key::AltKey('c'));
  Type(steps, "T:\\B");
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(tree_.Read("b/big.bin").size(), 4u << 20);
    EXPECT_FALSE(Shows("bytes ("));
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_TRUE(Flushed("Copying T:\\A\\BIG.BIN"));
  EXPECT_TRUE(Flushed(" of 4,194,304 bytes ("));
  EXPECT_TRUE(Flushed("4,194,304 of 4,194,304 bytes (100%)"));
}

// Esc during the copy asks; Yes leaves nothing of the file in the destination, under its
// name or a temporary one, and says what was done. No goes on to the end.
TEST_F(WorkProgressScreenTest, EscDuringACopyAsksAndStoppingLeavesNoPartialFile) {
  tree_.File("a/big.bin", std::string(4 << 20, 'b'));
  for (std::uint16_t answer : {std::uint16_t{'y'}, std::uint16_t{'n'}}) {
    SCOPED_TRACE(answer);
    tree_.Dir("b");
    Open({"T:\\A"});
    KeySteps steps(console_);
    steps.Then(key::kDown);  // BIG.BIN
    steps.Then(key::AltKey('c'));
    Type(steps, "T:\\B");
    // Esc comes while the copy runs.
    steps.Then(key::kEnter, [&] { console_.PushKey(key::kEsc); });
    steps.Then(answer, [&] { EXPECT_TRUE(Shows("Stop copying?")); });
    if (answer == 'y') {
      steps.Then(key::kEnter, [&] {
        EXPECT_TRUE(Shows("Copy stopped."));
        EXPECT_TRUE(Shows("0 entries copied."));
        EXPECT_TRUE(Names("b").empty());
      });
      steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Copy failed.")); });
    }
    steps.Then(key::kEsc, [&] {
      if (answer == 'y') {
        EXPECT_TRUE(Names("b").empty());
      } else {
        EXPECT_EQ(tree_.Read("b/big.bin").size(), 4u << 20);
      }
    });
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
    std::filesystem::remove_all(tree_.Path("b"));
  }
}

TEST_F(WorkProgressScreenTest, EscDuringADeleteAsksAndStoppingTellsWhatWasDeleted) {
  for (int i = 0; i < 5; ++i) tree_.File("a/sub/f" + std::to_string(i), "x");
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);  // SUB
  steps.Then(key::AltKey('d'));
  steps.Then(key::kEnter);
  // Esc comes once the delete has shown what it deletes.
  steps.Then('y', [&] {
    EXPECT_TRUE(Shows("will be destroyed!"));
    esc_when_ = "Deleting T:\\A\\SUB";
  });
  steps.Then('y', [&] { EXPECT_TRUE(Shows("Stop deleting?")); });
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("Delete stopped."));
    EXPECT_TRUE(Shows("0 entries deleted."));
  });
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Delete failed.")); });
  steps.Then(key::kEsc, [&] { EXPECT_EQ(Names("a/sub").size(), 5u); });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_TRUE(esc_when_.empty());
}

}  // namespace work_progress_screen_test

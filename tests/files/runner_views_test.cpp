// The runner's views while the screen is up: the "Running:" notice, the captured output
// of a failed program in the viewer, the destination-directory message and the console
// handed to the shell and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../browse/viewer_fixture.h"
#include "files/local_file.h"
#include "files/program_runner.h"
#include "files/runner_notices.h"
#include "files/temp_files.h"
#include "ui/blank_pane.h"
#include "ui/work_progress.h"

namespace runner_views_test {

class RunnerViewsTest : public ViewerTest {
 protected:
  void SetUp() override {
    // Something on the screen for the views to stand in front of.
    background_ = new BlankPane(nullptr);
    background_->MFillParentV();
    background_->MShowV();
  }
  void TearDown() override {
    delete background_;
    ViewerTest::TearDown();
  }

  Pane* background_ = nullptr;
};

TEST_F(RunnerViewsTest, AFailedProgramsOutputIsViewedUnderItsHeading) {
  Ref<LocalFile> output = MMakeTempULocalFile();
  ASSERT_TRUE(output);
  std::vector<std::string> command = {"sh", "-c",
                                      "echo fir\"\"st out; echo an e\"\"rror >&2; exit 1"};
  Script({});
  EXPECT_EQ(MRunShowI(&command, output.get(), nullptr, 0), kRunStarted);
  ASSERT_EQ(shots_.size(), 1u);
  const Shot& shot = LastShot();
  EXPECT_TRUE(shot.Shows("Error returned from program."));
  // The heading, centred row by row, then an empty row, then the output.
  const char* rows[] = {
      "sh -c echo fir\"\"st out; echo an e\"\"rror >&2; exit 1",
      "produced exit error code 1 and",
      "the following output to stdout:",
  };
  auto top = shot.Find(rows[0]);
  ASSERT_TRUE(top);
  for (int i = 1; i < 3; ++i) {
    auto row = shot.Find(rows[i]);
    ASSERT_TRUE(row) << rows[i];
    EXPECT_EQ(row->second, top->second + i);
  }
  auto out = shot.Find("first out");
  auto err = shot.Find("an error");
  ASSERT_TRUE(out && err);
  EXPECT_EQ(out->second, top->second + 4);
  EXPECT_EQ(err->second, top->second + 5);
  EXPECT_TRUE(reports_.reports().empty());
  // Once the viewer is closed the screen shows neither it nor the notice.
  EXPECT_EQ(console_.RowBytes(top->second).find("exit 1"), std::string::npos);
  EXPECT_EQ(console_.RowBytes(top->second - 1).find("Running:"), std::string::npos);
}

TEST_F(RunnerViewsTest, TheRunningNoticeStaysUpUntilTakenDown) {
  ShowRunningNoticeV("Running:\nPKUNZIP.EXE -v T:\\X.ZIP");
  std::string screen;
  for (int y = 0; y < console_.Rows(); ++y) screen += console_.RowBytes(y) + "\n";
  EXPECT_NE(screen.find("Running:"), std::string::npos);
  EXPECT_NE(screen.find("PKUNZIP.EXE -v T:\\X.ZIP"), std::string::npos);
  // A second notice replaces the first.
  ShowRunningNoticeV("Running:\nARJ.EXE l T:\\Y.ARJ");
  screen.clear();
  for (int y = 0; y < console_.Rows(); ++y) screen += console_.RowBytes(y) + "\n";
  EXPECT_EQ(screen.find("PKUNZIP.EXE"), std::string::npos);
  EXPECT_NE(screen.find("ARJ.EXE l T:\\Y.ARJ"), std::string::npos);
  ShowRunningNoticeV(nullptr);
  screen.clear();
  for (int y = 0; y < console_.Rows(); ++y) screen += console_.RowBytes(y) + "\n";
  EXPECT_EQ(screen.find("Running:"), std::string::npos);
}

// Esc while a program runs stops it at once (a program that would run for a minute),
// takes the notice down and says what was stopped.
TEST_F(RunnerViewsTest, EscStopsTheRunningProgramAndSaysWhatWasStopped) {
  SetWorkTiming(WorkTiming{0, 0, 0, 0});
  console_.PushKey(key::kEsc);
  Script({key::kEnter});
  std::vector<std::string> command = {"sh", "-c", "sleep 60 & wait"};
  EXPECT_EQ(MRunShowI(&command, nullptr, nullptr, 0), kRunStopped);
  SetWorkTiming(WorkTiming{});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_TRUE(LastShot().Shows("Stopped:"));
  EXPECT_TRUE(LastShot().Shows("sh -c sleep 60 & wait"));
  EXPECT_FALSE(LastShot().Shows("Running:"));
  EXPECT_TRUE(reports_.reports().empty());
}

TEST_F(RunnerViewsTest, TheDestinationMessageAsksWhileTheScreenIsUp) {
  struct Case {
    std::uint16_t key;
    int abandoned;
  } cases[] = {{key::kEnter, 0}, {key::kEsc, 1}};
  for (const Case& c : cases) {
    Script({c.key});
    EXPECT_EQ(ShowDestDirMessageI("T:\\NEW\ndoes not exist.  It must be created."), c.abandoned);
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_TRUE(LastShot().Shows("does not exist.  It must be created."));
  }
}

TEST_F(RunnerViewsTest, TheShellGetsTheTerminalAndTheScreenComesBackRepainted) {
  ScopedEnv shell("COMSPEC", "/bin/true");
  counting_.ResetCounts();
  console_.ResetCounts();
  testing::internal::CaptureStdout();
  EXPECT_EQ(MShellToDosI(), kRunStarted);
  const std::string written = testing::internal::GetCapturedStdout();
  EXPECT_EQ(written, "\nType \"exit<Enter>\" to return to QIM.\n");
  EXPECT_EQ(console_.Suspends(), 1);
  EXPECT_EQ(console_.Resumes(), 1);
  // Every cell was painted again after the shell.
  for (int y = 0; y < console_.Rows(); ++y) {
    for (int x = 0; x < console_.Columns(); ++x) {
      ASSERT_GE(counting_.WritesAt(x, y), 1) << x << "," << y;
    }
  }
  EXPECT_TRUE(reports_.reports().empty());
}

}  // namespace runner_views_test

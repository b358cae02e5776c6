// The built program on a real terminal inside tmux: how it refuses terminals it
// cannot drive, and how it hands the terminal to the shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "project_files.h"
#include "support/tmux_session.h"

namespace terminal_tmux_test {

class TerminalTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    std::string why;
    ASSERT_TRUE(tmux_.Start("tmux-256color", &why)) << why;
    qim_ = ShellQuote((BuildDir() / "qim").string());
    std::filesystem::create_directories(tmux_.dir() / "here");
  }

  TmuxSession tmux_;
  std::string qim_;
};

// A terminal type that cannot address the cursor, or that the terminal database does
// not know, is refused in one line that names it; nothing is drawn and the status is 3.
TEST_F(TerminalTmux, RefusesTerminalsItCannotDriveInOneLine) {
  struct Case {
    const char* term;
    const char* line;
  };
  for (Case c : {Case{"dumb",
                      "qim: cannot start the screen: terminal type \"dumb\" cannot move "
                      "the cursor"},
                 Case{"no-such-term",
                      "qim: cannot start the screen: unknown terminal type "
                      "\"no-such-term\""}}) {
    SCOPED_TRACE(c.term);
    ASSERT_TRUE(tmux_.Type(std::string("clear; TERM=") + c.term + " " + qim_ + " " +
                           ShellQuote((tmux_.dir() / "here").string()) + " 2>&1; echo rc=$?"));
    ASSERT_TRUE(tmux_.WaitFor(c.line));
    ASSERT_TRUE(tmux_.WaitFor("rc=3"));
    const std::string screen = tmux_.Capture();
    const std::vector<std::string> lines = SplitLines(screen);
    ASSERT_GE(lines.size(), 2u) << screen;
    EXPECT_EQ(lines[0], c.line) << screen;
    EXPECT_EQ(lines[1], "rc=3") << screen;
    EXPECT_EQ(screen.find("┌"), std::string::npos);
    EXPECT_EQ(screen.find("Fatal"), std::string::npos);
  }
}

// Alt-O clears the screen before the shell starts, so a second shell does not show
// the first one's output; a shell that cannot be started is named in the message.
TEST_F(TerminalTmux, ShellStartsOnAClearScreenAndAMissingShellIsNamed) {
  const std::string here = ShellQuote((tmux_.dir() / "here").string());
  ASSERT_TRUE(tmux_.Type("clear; COMSPEC=/bin/sh " + qim_ + " " + here));
  ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
  ASSERT_TRUE(tmux_.Keys("M-o"));
  ASSERT_TRUE(tmux_.WaitFor("to return to QIM."));
  ASSERT_TRUE(tmux_.Type("echo first-$((20+1)); exit"));
  ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
  ASSERT_TRUE(tmux_.Keys("M-o"));
  ASSERT_TRUE(tmux_.WaitFor("to return to QIM."));
  EXPECT_EQ(tmux_.Capture().find("first-21"), std::string::npos) << tmux_.Capture();
  ASSERT_TRUE(tmux_.Type("exit"));
  ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
  ASSERT_TRUE(tmux_.Keys("Escape"));
  ASSERT_TRUE(tmux_.WaitFor("Quitting program."));
  ASSERT_TRUE(tmux_.Keys("Enter"));
  ASSERT_TRUE(tmux_.WaitWhile("File Lists Viewer"));

  ASSERT_TRUE(tmux_.Type("clear; COMSPEC=/nonexistent/sh " + qim_ + " " + here));
  ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
  ASSERT_TRUE(tmux_.Keys("M-o"));
  ASSERT_TRUE(tmux_.WaitFor("Error code"));
  const std::string screen = tmux_.Capture();
  EXPECT_NE(screen.find("Failure in Running:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("/nonexistent/sh."), std::string::npos) << screen;
  ASSERT_TRUE(tmux_.Keys("Enter"));
  ASSERT_TRUE(tmux_.Keys("Escape"));
  ASSERT_TRUE(tmux_.WaitFor("Quitting program."));
  ASSERT_TRUE(tmux_.Keys("Enter"));
  ASSERT_TRUE(tmux_.WaitWhile("File Lists Viewer"));
}

// A stop from outside (kill -TSTP) hands the terminal back as on exit: normal screen,
// mouse reporting off at the shell prompt; fg sets both up again.
TEST_F(TerminalTmux, AStopFromOutsideRestoresTheTerminalAndFgSetsItUpAgain) {
  const std::string here = ShellQuote((tmux_.dir() / "here").string());
  const std::string pid_file = ShellQuote((tmux_.dir() / "pid").string());
  ASSERT_TRUE(
      tmux_.Type("clear; QIM_MOUSE=1 " + qim_ + " " + here + " & echo $! > " + pid_file + "; fg"));
  ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
  const auto modes = [this] { return tmux_.Display("#{alternate_on} #{mouse_any_flag}"); };
  ASSERT_EQ(modes(), "1 1");
  const std::optional<std::string> pid = ShellOutput("cat " + pid_file);
  ASSERT_TRUE(pid && !pid->empty());
  ASSERT_TRUE(ShellOutput("kill -TSTP " + *pid));
  ASSERT_TRUE(tmux_.WaitWhile("File Lists Viewer"));
  for (int i = 0; i < 200 && modes() != "0 0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(modes(), "0 0");
  ASSERT_TRUE(tmux_.Type("fg"));
  ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
  for (int i = 0; i < 200 && modes() != "1 1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(modes(), "1 1");
  ASSERT_TRUE(tmux_.Keys("Escape"));
  ASSERT_TRUE(tmux_.WaitFor("Quitting program."));
  ASSERT_TRUE(tmux_.Keys("Enter"));
  ASSERT_TRUE(tmux_.WaitWhile("File Lists Viewer"));
  EXPECT_EQ(modes(), "0 0");
}

// The log goes into the qim directory of an existing state directory; a missing home
// or state directory means no log, and no directory is made for it.
TEST_F(TerminalTmux, TheLogMakesNoDirectoriesOutsideExistingOnes) {
  const std::filesystem::path missing = tmux_.dir() / "missing-home";
  const std::filesystem::path state = tmux_.dir() / "state";
  std::filesystem::create_directories(state);
  const std::string here = ShellQuote((tmux_.dir() / "here").string());
  for (const std::string& env : {"env -u XDG_STATE_HOME HOME=" + ShellQuote(missing.string()),
                                 "XDG_STATE_HOME=" + ShellQuote(state.string())}) {
    SCOPED_TRACE(env);
    ASSERT_TRUE(tmux_.Type("clear; " + env + " " + qim_ + " " + here));
    ASSERT_TRUE(tmux_.WaitFor("File Lists Viewer"));
    ASSERT_TRUE(tmux_.Keys("Escape"));
    ASSERT_TRUE(tmux_.WaitFor("Quitting program."));
    ASSERT_TRUE(tmux_.Keys("Enter"));
    ASSERT_TRUE(tmux_.WaitWhile("File Lists Viewer"));
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(std::filesystem::is_directory(state / "qim"));
}

}  // namespace terminal_tmux_test

// Sends each ending signal to the real program inside tmux, while it waits for a key,
// while it shows a file and while it copies a large file, and looks at what is left:
// a usable shell, no temporary directory, no half copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "project_files.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace ending_signals_tmux_test {

namespace fs = std::filesystem;

constexpr uint64_t kBigSize = 2ull << 30;

bool CleanEnd(int signal) {
  return signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT;
}

class EndingSignalsTmux : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    qim_ = BuildDir() / "qim";
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(qim_)) GTEST_SKIP() << "the program is not built";
    std::string lines;
    for (int i = 1; i <= 200; ++i) lines += "note-line-" + std::to_string(i) + "\n";
    tree_.File("src/a.txt", "a");
    tree_.File("src/notes.txt", lines);
    tree_.SparseFile("src/big.bin", kBigSize);
    tree_.Dir("dst");
    tree_.Dir("tmp");
    // An archive among the paths: its listing lives in the temporary directory.
    if (!ShellOutput("cd " + ShellQuote(tree_.Path("src")) + " && zip -q arc.zip notes.txt")) {
      GTEST_SKIP() << "zip is not installed";
    }
    std::string why;
    ASSERT_TRUE(tmux_.Start("tmux-256color", &why)) << why;
  }

  // Starts the program on the source and the archive; the shell line reports its status,
  // whether the tty modes are the ones from before, then a marker.
  void StartProgram() {
    std::string root = ShellQuote(tree_.root());
    ASSERT_TRUE(tmux_.Type("clear; cd " + root +
                           "; ulimit -c 0; s=$(stty -g); TMPDIR=" + ShellQuote(tree_.Path("tmp")) +
                           " sh -c 'echo $$ > pid; exec \"$0\" src src/arc.zip' " +
                           ShellQuote(qim_.string()) +
                           "; echo rc=$? tty=$([ \"$(stty -g)\" = \"$s\" ] && echo same || echo "
                           "changed) ended-$((6*7))"));
    ASSERT_TRUE(tmux_.WaitFor("NOTES.TXT"));
    ASSERT_FALSE(fs::is_empty(tree_.Path("tmp")));
  }

  int ProgramPid() {
    std::ifstream in(tree_.Path("pid"));
    int pid = 0;
    in >> pid;
    return pid;
  }

  // Sends the signal twice, as closing a terminal may, and checks what is left.
  void SignalAndCheck(const char* state) {
    SCOPED_TRACE(state);
    int signal = GetParam();
    int pid = ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal), 0);
    ::kill(pid, signal);  // may find it gone already
    int status = CleanEnd(signal) ? 0 : 128 + signal;
    ASSERT_TRUE(tmux_.WaitFor("rc=" + std::to_string(status) + " tty=same ended-42"));
    EXPECT_EQ(tmux_.Display("#{alternate_on}"), "0");
    EXPECT_TRUE(fs::is_empty(tree_.Path("tmp")));
    for (const auto& entry : fs::directory_iterator(tree_.Path("dst"))) {
      std::string name = entry.path().filename();
      EXPECT_EQ(name.rfind(".qim-", 0), std::string::npos) << name;
      // A copy under its own name is a whole one.
      EXPECT_EQ(name, "big.bin");
      EXPECT_EQ(fs::file_size(entry.path()), kBigSize);
    }
  }

  TempTree tree_;
  TmuxSession tmux_;
  fs::path qim_;
};

TEST_P(EndingSignalsTmux, WhileWaitingForAKey) {
  StartProgram();
  SignalAndCheck("idle");
}

TEST_P(EndingSignalsTmux, WhileShowingAnArchiveMember) {
  StartProgram();
  ASSERT_TRUE(tmux_.Keys("End"));
  ASSERT_TRUE(tmux_.Keys("Enter"));
  ASSERT_TRUE(tmux_.WaitFor("Alternative Files"));
  ASSERT_TRUE(tmux_.Keys("Down"));
  ASSERT_TRUE(tmux_.Keys("Enter"));
  ASSERT_TRUE(tmux_.WaitFor("note-line-1"));
  SignalAndCheck("viewing");
}

TEST_P(EndingSignalsTmux, WhileCopyingALargeFile) {
  StartProgram();
  ASSERT_TRUE(tmux_.Keys("Down Down Down"));  // BIG.BIN
  ASSERT_TRUE(tmux_.Keys("M-c"));
  ASSERT_TRUE(tmux_.WaitFor("Destination Path"));
  ASSERT_TRUE(tmux_.Keys("BTab BTab"));  // from the source list to the destination line
  ASSERT_TRUE(tmux_.Type(tree_.Path("dst")));
  bool writing = false;
  for (int i = 0; i < 2000 && !writing; ++i) {
    for (const auto& entry : fs::directory_iterator(tree_.Path("dst"))) {
      writing = writing || entry.path().filename().string().rfind(".qim-copy-", 0) == 0;
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(writing) << tmux_.Capture();
  SignalAndCheck("copying");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalsTmux,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
                                         SIGILL, SIGABRT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace ending_signals_tmux_test

#include "platform/end_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_tree.h"
#include "platform/temp_dir.h"
#include "support/child_process.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace end_signals_test {

namespace fs = std::filesystem;

constexpr int kCleanEnd[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

bool HandlerIsDefault(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_DFL;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each clean-end signal, even twice in a row, only sets the flag and wakes the wait:
// the process goes on to end by itself.
TEST(EndSignals, CleanEndSignalsOnlySetTheFlagAndWake) {
  for (int signal : kCleanEnd) {
    ChildResult r = RunInChild([&]() -> int {
      int wake[2];
      CHILD_CHECK(::pipe2(wake, O_NONBLOCK) == 0);
      HoldEndSignals();
      SetEndSignalWakeFd(wake[1]);
      CHILD_CHECK(!EndSignalled());
      ::raise(signal);
      ::raise(signal);
      CHILD_CHECK(EndSignalled());
      char bytes[4];
      CHILD_CHECK(::read(wake[0], bytes, sizeof bytes) == 2);
      ForgetEndSignal();
      CHILD_CHECK(!EndSignalled());
      SetEndSignalWakeFd(-1);
      ReleaseEndSignals();
      CHILD_CHECK(HandlerIsDefault(signal));
      return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << strsignal(signal) << "\n" << r.err;
  }
}

// The program holds the handlers beyond the screen's life: when the console lets go
// while the program still ends, a signal must not kill it before its clean-up.
TEST(EndSignals, TheLastHolderPutsTheDefaultsBack) {
  ChildResult r = RunInChild([]() -> int {
    HoldEndSignals();  // the program
    HoldEndSignals();  // the console
    ReleaseEndSignals();
    for (int signal : kCleanEnd) {
      CHILD_CHECK(!HandlerIsDefault(signal));
      ::raise(signal);
    }
    CHILD_CHECK(EndSignalled());
    ReleaseEndSignals();
    for (int signal : kCleanEnd) CHILD_CHECK(HandlerIsDefault(signal));
    ReleaseEndSignals();  // one too many changes nothing
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Without a holder the default stays: the signal ends the process.
  r = RunInChild([]() -> int {
    HoldEndSignals();
    ReleaseEndSignals();
    ::raise(SIGTERM);
    return 0;
  });
  EXPECT_EQ(r.signal, SIGTERM);
}

// Deeper than any stack.
[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth > (1 << 30)) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// A crash removes the temporary directory and every copy still being written, puts the
// terminal's modes back and ends the process by the same signal; a finished copy and
// files that are no copies stay.
TEST(EndSignals, ACrashCleansUpAndDiesByItsSignal) {
  struct Case {
    const char* what;
    int signal;
    void (*crash)();
  } cases[] = {
      {"SIGSEGV", SIGSEGV, [] { ::raise(SIGSEGV); }},
      {"SIGBUS", SIGBUS, [] { ::raise(SIGBUS); }},
      {"SIGFPE", SIGFPE, [] { ::raise(SIGFPE); }},
      {"SIGILL", SIGILL, [] { ::raise(SIGILL); }},
      {"abort()", SIGABRT, [] { ::abort(); }},
      // Just above null, so that the undefined-behaviour checks of the sanitizer build
      // let the store reach the hardware.
      {"a write to the zero page", SIGSEGV,
       [] {
         volatile std::uintptr_t address = 64;
         *reinterpret_cast<volatile int*>(address) = 1;
       }},
      {"a stack overflow", SIGSEGV, [] { Recurse(0); }},
  };
  for (const Case& c : cases) {
    TempTree scratch;
    scratch.Dir("tmp");
    scratch.File("dst/keep.txt", "keep");
    ChildResult r = RunInChild([&]() -> int {
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::setenv("TMPDIR", scratch.Path("tmp").c_str(), 1);
      CHILD_CHECK(MakeRunTempDir() == 0);
      CHILD_CHECK(CreateRunTempFile("TMP1.$$$") == 0);
      ScopedDosDrive drive('T', scratch.root());
      DosDirectory dst;
      CHILD_CHECK(dst.Open("T:\\DST") == 0);
      DosPendingEntry finished(dst);
      int handle = -1;
      CHILD_CHECK(finished.CreateFile(handle) == 0);
      DosClose(handle);
      CHILD_CHECK(finished.Commit("done.txt", nullptr) == 0);
      DosPendingEntry file(dst), link(dst);
      CHILD_CHECK(file.CreateFile(handle) == 0);
      size_t written = 0;
      CHILD_CHECK(DosWrite(handle, "half", 4, written) == 0);
      CHILD_CHECK(link.CreateLink("target") == 0);
      CHILD_CHECK(Names(scratch.Path("dst")).size() == 4);
      HoldEndSignals();
      // A forked copy that crashes leaves them to their owner.
      ChildResult forked = RunInChild([] {
        ::raise(SIGSEGV);
        return 0;
      });
      CHILD_CHECK(forked.signal == SIGSEGV);
      CHILD_CHECK(Names(scratch.Path("dst")).size() == 4);
      c.crash();
      return 1;
    });
    EXPECT_EQ(r.signal, c.signal) << c.what << "\n" << r.err;
    EXPECT_EQ(Names(scratch.Path("dst")), (std::vector<std::string>{"done.txt", "keep.txt"}))
        << c.what;
    EXPECT_TRUE(fs::is_empty(scratch.Path("tmp"))) << c.what;
  }
}

}  // namespace end_signals_test

/*
 * Tests SpawnAndWait, which runs an argv with SpawnOptions and returns a SpawnResult whose outcome
 * and code tell exit, signal, not started or stopped. The options choose where output goes (a file
 * path, an open handle, or texts in the result), the working directory, extra environment entries,
 * interactive mode and a stop callback polled while the child runs. Related helpers are checked
 * too: FindProgramOnPath, ShellProgram and RunShell, PrependToPath, SetHandleRecycler and
 * ScopedEndSignals. Tests that change process-wide state, such as PATH, the current directory,
 * signal handlers or the handle limit, run inside RunInChild so the test process keeps its own.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/end_signals.h"
#include "platform/handle_recycling.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

namespace spawn_test {

namespace fs = std::filesystem;

// A file with the content (a script when mode has execute bits); its host path.
std::string WriteFile(TempTree& tree, const std::string& relative, const std::string& content,
                      mode_t mode = 0644) {
  // tree.File writes the content with the given mode; the host path is returned so it can serve as
  // argv[0].
  tree.File(relative, content, mode);
  return tree.Path(relative);
}

// A file that cannot be opened reads as an empty string, which the checks for runs that never
// started rely on.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Outcome and code go into one string, so a failed EXPECT_EQ shows both; "?" is reached only for a
// value outside the four outcomes.
std::string Describe(const SpawnResult& r) {
  switch (r.outcome) {
    case SpawnResult::Outcome::kExited:
      return "exited " + std::to_string(r.code);
    case SpawnResult::Outcome::kSignalled:
      return "signal " + std::to_string(r.code);
    case SpawnResult::Outcome::kNotStarted:
      return "not started " + std::to_string(r.code);
    case SpawnResult::Outcome::kStopped:
      return "stopped " + std::to_string(r.code);
  }
  return "?";
}

// Runs argv with its output captured in a scratch file; returns what it wrote.
std::string Captured(const std::vector<std::string>& argv, SpawnOptions options = {},
                     SpawnResult* result = nullptr) {
  // The scratch tree lives until the return, after Read, and output_path replaces any path the
  // caller set.
  TempTree scratch;
  options.output_path = scratch.Path("out");
  SpawnResult r = SpawnAndWait(argv, options);
  if (result != nullptr) *result = r;
  return Read(options.output_path);
}

// Device and inode together identify the open file, so a match shows fd 1 or 2 was not redirected
// in this process.
bool SameFile(int fd, const struct stat& before) {
  struct stat now;
  return ::fstat(fd, &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino;
}

TEST(Spawn, CapturesOutputAndErrorInOrderByPathOrHandle) {
  TempTree scratch;
  struct stat out_before, err_before;
  ASSERT_EQ(::fstat(1, &out_before), 0);
  ASSERT_EQ(::fstat(2, &err_before), 0);
  // Exit status 1 must come back as "exited 1", a normal end, not as a failure to run.
  const std::vector<std::string> argv = {"sh", "-c", "echo out; echo err >&2; echo out2; exit 1"};

  // By path: an existing longer file is truncated.
  std::string path = WriteFile(scratch, "by-path", "old content, longer than the new one\n");
  SpawnOptions by_path;
  by_path.output_path = path;
  // Both streams go to one file in write order, and the file is truncated first so none of the
  // longer old text remains.
  EXPECT_EQ(Describe(SpawnAndWait(argv, by_path)), "exited 1");
  EXPECT_EQ(Read(path), "out\nerr\nout2\n");

  // By an open handle, which the caller keeps.
  int fd = ::open(scratch.Path("by-fd").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  SpawnOptions by_fd;
  by_fd.output_fd = fd;
  EXPECT_EQ(Describe(SpawnAndWait(argv, by_fd)), "exited 1");
  // The caller's handle keeps its close-on-exec flag; only the child's copy is redirected.
  EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
  ::close(fd);
  EXPECT_EQ(Read(scratch.Path("by-fd")), "out\nerr\nout2\n");

  EXPECT_TRUE(SameFile(1, out_before));
  EXPECT_TRUE(SameFile(2, err_before));
}

// capture_output alone takes standard error with it, and an output_path takes standard output even
// when capture_output is set.
TEST(Spawn, ReadsOutputAndErrorsIntoTextsApartOrTogether) {
  TempTree scratch;
  const std::vector<std::string> argv = {"sh", "-c", "echo out; echo err >&2; echo out2; exit 1"};
  const std::string file = scratch.Path("out");
  struct Case {
    const char* name;
    bool capture_output;
    bool capture_errors;
    bool to_file;
    std::string output, errors, in_file;
  } cases[] = {
      {"both apart", true, true, false, "out\nout2\n", "err\n", ""},
      {"output with errors", true, false, false, "out\nerr\nout2\n", "", ""},
      {"errors apart from a file", false, true, true, "", "err\n", "out\nout2\n"},
      {"a file takes the output", true, true, true, "", "err\n", "out\nout2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnOptions options;
    options.capture_output = c.capture_output;
    options.capture_errors = c.capture_errors;
    if (c.to_file) options.output_path = file;
    SpawnResult result = SpawnAndWait(argv, options);
    EXPECT_EQ(Describe(result), "exited 1");
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    if (c.to_file) {
      EXPECT_EQ(Read(file), c.in_file);
    }
  }
}

TEST(Spawn, ReadsBothStreamsWhileTheChildWrites) {
  // Far more than a pipe holds, standard error first: a parent that read standard
  // output to its end before the errors would wait for ever.
  SpawnOptions options;
  options.capture_output = true;
  options.capture_errors = true;
  // The child writes 300000 bytes to standard error before any standard output.
  SpawnResult result = SpawnAndWait(
      {"sh", "-c",
       "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 200000 /dev/zero | tr '\\0' o"},
      options);
  EXPECT_EQ(Describe(result), "exited 0");
  EXPECT_EQ(result.output, std::string(200000, 'o'));
  EXPECT_EQ(result.errors, std::string(300000, 'e'));
}

TEST(Spawn, ProgramNotStartedLeavesTheTextsEmpty) {
  SpawnOptions options;
  options.capture_output = true;
  options.capture_errors = true;
  // No child ran, so both captured texts must stay empty.
  SpawnResult result = SpawnAndWait({"/nonexistent/qim-no-such-program"}, options);
  EXPECT_EQ(Describe(result), "not started " + std::to_string(ENOENT));
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
}

TEST(Spawn, CaptureFileThatCannotBeMadeStartsNothing) {
  TempTree scratch;
  SpawnOptions options;
  // The missing directory makes the capture file impossible to create; the marker proves the
  // command was never run.
  options.output_path = scratch.Path("missing-dir/out");
  std::string marker = scratch.Path("ran");
  EXPECT_EQ(Describe(SpawnAndWait({"sh", "-c", "touch '" + marker + "'"}, options)),
            "not started " + std::to_string(ENOENT));
  EXPECT_FALSE(fs::exists(marker));
}

// A file without execute bits gives EACCES, a file that is not a valid executable gives ENOEXEC,
// and an empty argv, an empty name or a missing working directory give ENOENT, all as not started
// rather than as an exit code.
TEST(Spawn, TellsNotStartedFromExitAndSignal) {
  TempTree scratch;
  std::string plain = WriteFile(scratch, "plain", "#!/bin/sh\nexit 0\n", 0644);
  std::string garbage = WriteFile(scratch, "garbage",
                                  "\x7f"
                                  "ELF not really",
                                  0755);
  SpawnOptions bad_dir;
  bad_dir.working_dir = scratch.Path("no-such-dir");
  struct Case {
    std::vector<std::string> argv;
    SpawnOptions options;
    std::string expected;
  } cases[] = {
      {{"sh", "-c", "exit 0"}, {}, "exited 0"},
      {{"sh", "-c", "exit 200"}, {}, "exited 200"},
      {{"sh", "-c", "kill -TERM $$"}, {}, "signal " + std::to_string(SIGTERM)},
      {{"qim-no-such-program-on-path"}, {}, "not started " + std::to_string(ENOENT)},
      {{scratch.Path("absent")}, {}, "not started " + std::to_string(ENOENT)},
      {{plain}, {}, "not started " + std::to_string(EACCES)},
      {{garbage}, {}, "not started " + std::to_string(ENOEXEC)},
      {{}, {}, "not started " + std::to_string(ENOENT)},
      {{""}, {}, "not started " + std::to_string(ENOENT)},
      {{"sh", "-c", "exit 0"}, bad_dir, "not started " + std::to_string(ENOENT)},
  };
  for (const Case& c : cases) {
    // Guards the message against an empty argv.
    std::string shown = c.argv.empty() ? "(none)" : c.argv[0];
    EXPECT_EQ(Describe(SpawnAndWait(c.argv, c.options)), c.expected) << shown;
  }
}

// Empty PATH elements, ".", and relative elements such as "rel" must never be searched, in
// FindProgramOnPath or in SpawnAndWait. The chdir makes the current directory hold a probe, so
// searching it would run that probe and create the marker.
TEST(Spawn, NeverSearchesTheCurrentDirectory) {
  TempTree scratch;
  std::string marker = scratch.Path("ran");
  WriteFile(scratch, "probe", "#!/bin/sh\necho ran >'" + marker + "'\n", 0755);
  WriteFile(scratch, "rel/probe", "#!/bin/sh\necho ran >'" + marker + "'\n", 0755);
  std::string root = scratch.root();
  ChildResult r = RunInChild([&]() -> int {
    CHILD_CHECK(::chdir(root.c_str()) == 0);
    SpawnOptions here;
    here.working_dir = root;
    for (const char* path : {"", ":", ".", "::.:rel", "./:rel/", "rel:.:"}) {
      ::setenv("PATH", path, 1);
      std::string found;
      CHILD_CHECK(FindProgramOnPath("probe", &found) == ENOENT);
      SpawnResult result = SpawnAndWait({"probe"}, here);
      CHILD_CHECK(Describe(result) == "not started " + std::to_string(ENOENT));
      CHILD_CHECK(!fs::exists(marker));
    }
    // The same program on an absolute element runs, so the probe itself works.
    ::setenv("PATH", (".:" + root).c_str(), 1);
    // The leading "." is still skipped; the probe is found through the absolute root element.
    CHILD_CHECK(Describe(SpawnAndWait({"probe"}, here)) == "exited 0");
    CHILD_CHECK(fs::exists(marker));
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The cases show that a non-executable file is skipped in favour of a later executable one, that a
// trailing slash on an element does not double the slash in the result, and that a directory
// bearing the name is skipped. When only a non-executable file exists the result is EACCES, not
// ENOENT.
TEST(Spawn, FindsTheFirstExecutableOnPath) {
  TempTree scratch;
  std::string a = scratch.root() + "/a", b = scratch.root() + "/b", c = scratch.root() + "/c";
  WriteFile(scratch, "a/tool", "", 0644);  // not executable
  WriteFile(scratch, "b/tool", "", 0755);
  WriteFile(scratch, "c/tool", "", 0755);
  WriteFile(scratch, "a/only-plain", "", 0644);
  fs::create_directories(scratch.Path("a/dir-named"));
  WriteFile(scratch, "c/dir-named", "", 0755);
  struct Case {
    std::string path_var;
    std::string name;
    int error;
    std::string found;
  } cases[] = {
      {a + ":" + b + ":" + c, "tool", 0, b + "/tool"},
      {c + "/:" + b, "tool", 0, c + "/tool"},
      {a, "only-plain", EACCES, ""},
      {a + ":" + c, "dir-named", 0, c + "/dir-named"},
      {a + ":" + c, "absent", ENOENT, ""},
      {"", "sub/x y", 0, "sub/x y"},  // a '/' means: as given
  };
  ChildResult r = RunInChild([&]() -> int {
    for (const Case& k : cases) {
      ::setenv("PATH", k.path_var.c_str(), 1);
      std::string found;
      int error = FindProgramOnPath(k.name, &found);
      // found is compared only on success; the message goes to stderr, which the test prints
      // through r.err.
      if (error != k.error || (error == 0 && found != k.found)) {
        std::fprintf(stderr, "%s on %s: %d %s\n", k.name.c_str(), k.path_var.c_str(), error,
                     found.c_str());
        return 1;
      }
    }
    // Without PATH the system's default list is searched.
    ::unsetenv("PATH");
    std::string found;
    // The default list must yield an absolute path.
    CHILD_CHECK(FindProgramOnPath("sh", &found) == 0 && found.front() == '/');
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(Spawn, PassesEveryArgumentWhole) {
  TempTree scratch;
  std::string program =
      WriteFile(scratch, "dir with blank/my prog", "#!/bin/sh\necho \"[$1]\"\n", 0755);
  // With "sh" as $0, each argument arrives whole: blanks, an empty string, "*" and ";" are passed
  // through without splitting or expansion.
  EXPECT_EQ(Captured({"sh", "-c", "printf '[%s]' \"$@\"", "sh", "a b  c", "", "*", "x;y"}),
            "[a b  c][][*][x;y]");
  EXPECT_EQ(Captured({program, "one arg"}), "[one arg]\n");
  std::string long_arg(100000, 'x');
  EXPECT_EQ(Captured({"sh", "-c", "printf %s \"$1\" | wc -c", "sh", long_arg}), "100000\n");
  // Past what the kernel takes in one argument, the run fails rather than runs cut.
  SpawnResult too_long;
  // The output file stays empty because the run failed with E2BIG before anything started.
  EXPECT_EQ(Captured({"sh", "-c", "echo ran", "sh", std::string(300000, 'x')}, {}, &too_long), "");
  EXPECT_EQ(Describe(too_long), "not started " + std::to_string(E2BIG));
}

// A pipe with data replaces this process's standard input; the child must see /dev/null, so cat
// reads nothing and "done" follows at once.
TEST(Spawn, StandardInputIsAtItsEnd) {
  // The parent's own standard input holds data; the child must not see it.
  ChildResult r = RunInChild([]() -> int {
    int fds[2];
    CHILD_CHECK(::pipe(fds) == 0);
    CHILD_CHECK(::write(fds[1], "leak\n", 5) == 5);
    ::close(fds[1]);
    CHILD_CHECK(::dup2(fds[0], 0) == 0);
    ::close(fds[0]);
    std::string out = Captured({"sh", "-c", "readlink /proc/self/fd/0; cat; echo done"});
    CHILD_CHECK(out == "/dev/null\ndone\n");
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(Spawn, HonoursTheWorkingDirectory) {
  TempTree scratch;
  fs::create_directories(scratch.Path("work dir"));
  SpawnOptions options;
  options.working_dir = scratch.Path("work dir");
  // The parent's directory is recorded to show that only the child changed directory.
  std::string before = fs::current_path();
  // canonical resolves symbolic links in the scratch path, as pwd -P does.
  EXPECT_EQ(Captured({"sh", "-c", "pwd -P"}, options),
            fs::canonical(options.working_dir).string() + "\n");
  EXPECT_EQ(fs::current_path(), before);
}

TEST(Spawn, AddsAndReplacesEnvironmentEntries) {
  ASSERT_EQ(::setenv("QIM_SPAWN_TEST_KEPT", "kept", 1), 0);
  ASSERT_EQ(::setenv("QIM_SPAWN_TEST_SWAP", "parent", 1), 0);
  SpawnOptions options;
  // A value may contain "=", a later duplicate wins (TWICE=2), and an entry replaces the parent's
  // value only in the child.
  options.extra_env = {"QIM_SPAWN_TEST_NEW=a b=c", "QIM_SPAWN_TEST_SWAP=child",
                       "QIM_SPAWN_TEST_TWICE=1", "QIM_SPAWN_TEST_TWICE=2"};
  EXPECT_EQ(Captured({"sh", "-c", "env | grep '^QIM_SPAWN_TEST_' | sort"}, options),
            "QIM_SPAWN_TEST_KEPT=kept\nQIM_SPAWN_TEST_NEW=a b=c\n"
            "QIM_SPAWN_TEST_SWAP=child\nQIM_SPAWN_TEST_TWICE=2\n");
  EXPECT_STREQ(::getenv("QIM_SPAWN_TEST_SWAP"), "parent");
  EXPECT_EQ(::getenv("QIM_SPAWN_TEST_NEW"), nullptr);

  // An entry without "=" or with an empty name stops the run with EINVAL.
  for (const char* bad : {"NO_EQUALS", "=value"}) {
    options.extra_env = {bad};
    EXPECT_EQ(Describe(SpawnAndWait({"sh", "-c", "exit 0"}, options)),
              "not started " + std::to_string(EINVAL))
        << bad;
  }
  ::unsetenv("QIM_SPAWN_TEST_KEPT");
  ::unsetenv("QIM_SPAWN_TEST_SWAP");
}

TEST(Spawn, ChildGetsOnlyTheStandardHandles) {
  // A handle the parent left inheritable still stays out of the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  // Descriptor 47 has no close-on-exec flag, yet the child must still receive only 0, 1 and 2, in
  // both modes.
  ASSERT_GE(::dup2(leaked, 47), 0);
  for (bool interactive : {false, true}) {
    SpawnOptions options;
    options.interactive = interactive;
    // ls lists the shell's handles, not its own.
    EXPECT_EQ(Captured({"sh", "-c", "ls /proc/$$/fd"}, options), "0\n1\n2\n")
        << "interactive " << interactive;
  }
  ::close(47);
  ::close(leaked);
}

// COMSPEC is used when set and not empty, otherwise SHELL on the same terms, otherwise /bin/sh.
TEST(Spawn, ShellProgramComesFromComspecThenShell) {
  struct Case {
    const char* comspec;  // null: unset
    const char* shell;
    std::string expected;
  } cases[] = {
      {"/opt/cmd", "/bin/bash", "/opt/cmd"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {"", "/bin/zsh", "/bin/zsh"},
      {nullptr, nullptr, "/bin/sh"},
      {"", "", "/bin/sh"},
  };
  ChildResult r = RunInChild([&]() -> int {
    for (const Case& c : cases) {
      // Runs in a child process because it changes this process's environment.
      c.comspec ? ::setenv("COMSPEC", c.comspec, 1) : ::unsetenv("COMSPEC");
      c.shell ? ::setenv("SHELL", c.shell, 1) : ::unsetenv("SHELL");
      if (ShellProgram() != c.expected) {
        std::fprintf(stderr, "got %s, want %s\n", ShellProgram().c_str(), c.expected.c_str());
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// sig_atomic_t is the type a signal handler may update.
sig_atomic_t interrupts_seen = 0;
void CountInterrupt(int) {
  ++interrupts_seen;
}

// The script is installed as COMSPEC, so RunShell runs it in dir. In the first case it signals its
// parent, the RunInChild process, with SIGINT and SIGQUIT, and that parent must survive with its
// handler not called. Afterwards the SIGINT handler must be back, SIGQUIT must be at its default
// and the handler must fire on the next raise.
TEST(Spawn, ShellRunIgnoresInterruptsWhileTheShellHasThem) {
  TempTree scratch;
  std::string dir = fs::canonical(scratch.root()).string();
  struct Case {
    std::string script;
    std::string expected;
  } cases[] = {
      // The parent is signalled and survives; the shell ran where it was asked to.
      {"[ \"$(pwd -P)\" = '" + dir + "' ] || exit 9\nkill -INT $PPID\nkill -QUIT $PPID\nexit 7\n",
       "exited 7"},
      // The shell itself has SIGINT and SIGQUIT at their default.
      {"kill -INT $$\nexit 7\n", "signal " + std::to_string(SIGINT)},
      {"kill -QUIT $$\nexit 7\n", "signal " + std::to_string(SIGQUIT)},
  };
  for (const Case& c : cases) {
    std::string shell = WriteFile(scratch, "shell", "#!/bin/sh\n" + c.script, 0755);
    ChildResult r = RunInChild([&]() -> int {
      struct sigaction handler = {};
      handler.sa_handler = CountInterrupt;
      sigemptyset(&handler.sa_mask);
      // A handler, not the default, so the check after RunShell can tell restoring from resetting.
      CHILD_CHECK(::sigaction(SIGINT, &handler, nullptr) == 0);
      ::setenv("COMSPEC", shell.c_str(), 1);
      SpawnResult result = RunShell(dir);
      if (Describe(result) != c.expected) {
        std::fprintf(stderr, "shell: %s\n", Describe(result).c_str());
        return 1;
      }
      struct sigaction after;
      CHILD_CHECK(::sigaction(SIGINT, nullptr, &after) == 0);
      CHILD_CHECK(after.sa_handler == CountInterrupt);
      CHILD_CHECK(::sigaction(SIGQUIT, nullptr, &after) == 0);
      CHILD_CHECK(after.sa_handler == SIG_DFL);
      CHILD_CHECK(interrupts_seen == 0);
      // The handler is live again.
      ::raise(SIGINT);
      CHILD_CHECK(interrupts_seen == 1);
      return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << c.script << r.err;
  }
}

// Directories that are empty, relative or that contain ":" are refused with EINVAL and leave PATH
// as it was. A successful call changes this process's PATH, so both the lookup for a direct run
// and a shell started by the child find the front copy.
TEST(Spawn, PrependsADirectoryToPath) {
  TempTree scratch;
  WriteFile(scratch, "front/qim-probe", "#!/bin/sh\necho front\n", 0755);
  WriteFile(scratch, "back/qim-probe", "#!/bin/sh\necho back\n", 0755);
  std::string front = scratch.Path("front"), back = scratch.Path("back");
  ChildResult r = RunInChild([&]() -> int {
    ::setenv("PATH", (back + ":/usr/bin:/bin").c_str(), 1);
    for (const char* bad : {"", "relative/dir", "/with:colon"}) {
      CHILD_CHECK(PrependToPath(bad) == EINVAL);
    }
    CHILD_CHECK(std::string(::getenv("PATH")) == back + ":/usr/bin:/bin");
    CHILD_CHECK(PrependToPath(front) == 0);
    CHILD_CHECK(std::string(::getenv("PATH")) == front + ":" + back + ":/usr/bin:/bin");
    CHILD_CHECK(Captured({"qim-probe"}) == "front\n");
    // The child's own search sees it too.
    CHILD_CHECK(Captured({"sh", "-c", "qim-probe"}) == "front\n");
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Descriptors held open to fill the handle table; the recycler closes them one at a time.
std::vector<int> held_handles;
int recycled = 0;
// Returns false when nothing is left to close, which tells the spawn there is no more room to be
// had.
bool CloseOneHeldHandle() {
  if (held_handles.empty()) return false;
  ::close(held_handles.back());
  held_handles.pop_back();
  ++recycled;
  return true;
}

TEST(Spawn, RecyclesHandlesWhenNoneAreFree) {
  TempTree scratch;
  std::string out = scratch.Path("out");
  ChildResult r = RunInChild([&]() -> int {
    // A limit of 64 lets the table be filled quickly.
    struct rlimit limit = {64, 64};
    CHILD_CHECK(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    int fd;
    while ((fd = ::dup(0)) >= 0) held_handles.push_back(fd);
    CHILD_CHECK(errno == EMFILE);
    SpawnOptions options;
    options.output_path = out;
    const std::vector<std::string> argv = {"sh", "-c", "echo ran; exit 3"};

    SetHandleRecycler(nullptr);
    // With no recycler, the full table stops the run as not started with EMFILE.
    CHILD_CHECK(Describe(SpawnAndWait(argv, options)) == "not started " + std::to_string(EMFILE));

    SetHandleRecycler(CloseOneHeldHandle);
    SpawnResult result = SpawnAndWait(argv, options);
    SetHandleRecycler(nullptr);
    CHILD_CHECK(Describe(result) == "exited 3");
    CHILD_CHECK(recycled >= 1);
    // Some handles remain held, so the spawn closed handles only until it had room.
    CHILD_CHECK(!held_handles.empty());           // only what was needed was closed
    // Read needs a free descriptor to open the output file.
    for (int held : held_handles) ::close(held);  // room to read the output back
    CHILD_CHECK(Read(out) == "ran\n");
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The pid a script wrote into a file, once it is there (bounded wait).
int WrittenPid(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    int pid = 0;
    std::ifstream(path) >> pid;
    if (pid > 0) return pid;
    ::usleep(5000);
  }
  return 0;
}

// Whether the process has ended (bounded wait). A reparented one may stay a zombie
// until whoever adopted it reaps it: that counts as ended.
bool Gone(int pid) {
  for (int i = 0; i < 1000; ++i) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren != std::string::npos && stat.compare(paren, 3, ") Z") == 0) return true;
    ::usleep(5000);
  }
  return false;
}

// A shell that starts a grandchild in the background and waits: stopping it must end
// the grandchild too (its process group), not leave it behind.
std::vector<std::string> ShellWithGrandchild(const std::string& pid_file) {
  return {"sh", "-c", "sleep 60 & echo $! > '" + pid_file + "'; wait"};
}

// A child that can be stopped gets a process group of its own; any other stays in the
// parent's, where a Ctrl-C at the terminal reaches both (a report run).
TEST(Spawn, OnlyAStoppableChildGetsAGroupOfItsOwn) {
  const std::vector<std::string> group = {"sh", "-c", "cut -d' ' -f5 /proc/$$/stat"};
  EXPECT_EQ(Captured(group), std::to_string(::getpgrp()) + "\n");
  SpawnOptions stoppable;
  stoppable.stop = [] { return false; };
  EXPECT_NE(Captured(group, stoppable), std::to_string(::getpgrp()) + "\n");
  ScopedEndSignals held;
  EXPECT_NE(Captured(group), std::to_string(::getpgrp()) + "\n");
}

TEST(Spawn, AStopRequestEndsTheChildsWholeGroupAtOnce) {
  TempTree tree;
  const std::string pid_file = tree.Path("pid");
  SpawnOptions options;
  // Once the grandchild's pid is in the file, the callback returns true and the run ends as
  // stopped by request.
  options.stop = [&pid_file] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; };
  SpawnResult result = SpawnAndWait(ShellWithGrandchild(pid_file), options);
  EXPECT_EQ(Describe(result), "stopped " + std::to_string(SpawnResult::kStoppedByRequest));
  const int grandchild = WrittenPid(pid_file);
  ASSERT_GT(grandchild, 0);
  // The grandchild shares the shell's process group, so it must also be gone.
  EXPECT_TRUE(Gone(grandchild));
}

TEST(Spawn, AnEndingSignalStopsTheChild) {
  ChildResult run = RunInChild([] {
    TempTree tree;
    const std::string pid_file = tree.Path("pid");
    // With the end signals held, the SIGTERM the shell sends to its parent ends the run as stopped
    // by an end signal instead of killing the process.
    ScopedEndSignals held;
    // The shell sends QIM the signal, then waits for its grandchild.
    SpawnResult result = SpawnAndWait(
        {"sh", "-c", "sleep 60 & echo $! > '" + pid_file + "'; kill -TERM $PPID; wait"}, {});
    CHILD_CHECK(result.outcome == SpawnResult::Outcome::kStopped);
    CHILD_CHECK(result.code == SpawnResult::kStoppedByEndSignal);
    const int grandchild = WrittenPid(pid_file);
    CHILD_CHECK(grandchild > 0);
    CHILD_CHECK(Gone(grandchild));
    return 0;
  });
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST(Spawn, ACrashTakesTheChildWithIt) {
  TempTree tree;
  const std::string pid_file = tree.Path("pid");
  ChildResult run = RunInChild([&pid_file] {
    ScopedEndSignals held;
    SpawnOptions options;
    // Crashes while the child runs, once it started its grandchild.
    options.stop = [&pid_file] {
      // The crash comes from inside the stop callback, in the spawning process, while the child
      // and its grandchild are alive.
      if (WrittenPid(pid_file) > 0) ::raise(SIGSEGV);
      return false;
    };
    SpawnAndWait(ShellWithGrandchild(pid_file), options);
    return 0;
  });
  // RunInChild reports the signal that ended the spawning process.
  EXPECT_EQ(run.signal, SIGSEGV) << run.err;
  // The pid file is read from the test process after the crashed process is gone, so the
  // grandchild's end is checked from outside.
  const int grandchild = WrittenPid(pid_file);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(Gone(grandchild));
}

}  // namespace spawn_test

/*
 * Checks the program runner. MRunShowI and MRunProgramI start a command and capture its stdout and
 * stderr together in one file. MRunShowI puts up a Running notice and takes it down again, shows
 * the captured output only when the program fails, and sends start failures to ReportRecorder.
 * MRunProgramI hands back the exit status through its last argument. Hooks for the output view,
 * the notice and the shell console are replaced by recorders writing to global vectors. They are
 * installed in SetUp and removed in TearDown, so no test sees another test's calls.
 */
#include "files/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/lru_heap.h"
#include "files/local_file.h"
#include "files/path_services.h"
#include "files/program_paths.h"
#include "files/runner_notices.h"
#include "files/temp_files.h"
#include "files_fixture.h"
#include "platform/diagnostic.h"
#include "platform/dos_drives.h"
#include "support/child_process.h"

namespace program_runner_test {

// One call of the output view: the DOS path of the captured file, the title and heading passed,
// and the file's text as read during the call.
struct ShownOutput {
  std::string path;
  std::string title;
  std::string heading;
  std::string text;
};
std::vector<ShownOutput> shown_outputs;
std::vector<std::string> running_notices;  // "<down>" when taken down

// Reads the whole captured file; when it cannot be opened, the text is "<cannot open>".
void RecordOutput(PathName* output, const char* title, const char* heading) {
  Ref<OpenFile> file = MOpenUOpenFile(output, 0);
  std::string text = "<cannot open>";
  if (file) {
    FileReader reader(file.get());
    text = ReadForward(reader);
  }
  shown_outputs.push_back({output->DosText(), title, heading, text});
}

void RecordNotice(const char* text) {
  running_notices.push_back(text != nullptr ? text : "<down>");
}

// Reads the capture file by its DOS path, so the text reflects the most recent run that wrote to
// it.
std::string Captured(LocalFile* file) {
  Ref<OpenFile> open = MOpenUOpenFile(Path(file->path_text()).get(), 0);
  if (!open) return "<cannot open>";
  FileReader reader(open.get());
  return ReadForward(reader);
}

class ProgramRunnerTest : public FilesTest {
 protected:
  void SetUp() override {
    shown_outputs.clear();
    running_notices.clear();
    SetProgramOutputView(RecordOutput);
    SetRunningNotice(RecordNotice);
    tree_.Dir("work");
    // An executable script under T:\BIN that echoes its arguments, used by the program lookup
    // tests.
    tree_.File("bin/prog", "#!/bin/sh\necho \"prog $*\"\n", 0755);
    // One capture file per test, rewritten by each run, as the loop in the lookup test relies on.
    output_ = MMakeTempULocalFile();
    ASSERT_TRUE(output_);
  }
  void TearDown() override {
    SetProgramOutputView(nullptr);
    SetRunningNotice(nullptr);
  }

  Ref<LocalFile> output_;
};

TEST_F(ProgramRunnerTest, AFailingProgramShowsItsCapturedOutput) {
  // The heading joins the command words with spaces and names the exit code. The text holds both
  // streams in the order they were written.
  std::vector<std::string> command = {"sh", "-c", "echo to out; echo to err >&2; exit 1"};
  EXPECT_EQ(MRunShowI(&command, output_.get(), nullptr, 0), kRunStarted);
  ASSERT_EQ(shown_outputs.size(), 1u);
  EXPECT_EQ(shown_outputs[0].path, output_->path_text());
  EXPECT_EQ(shown_outputs[0].title, "Error returned from program.");
  EXPECT_EQ(shown_outputs[0].heading,
            "sh -c echo to out; echo to err >&2; exit 1\nproduced exit error code 1 and\n"
            "the following output to stdout:\n ");
  EXPECT_EQ(shown_outputs[0].text, "to out\nto err\n");
  EXPECT_EQ(
      running_notices,
      (std::vector<std::string>{"Running:\nsh -c echo to out; echo to err >&2; exit 1", "<down>"}));
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

// A success is captured but not shown, and a failure without a capture file shows nothing either.
// A death by signal is given as 128 plus the signal number, so SIGTERM (15) gives 143.
TEST_F(ProgramRunnerTest, SuccessOrNoCaptureShowsNoOutput) {
  std::vector<std::string> ok = {"sh", "-c", "echo fine"};
  EXPECT_EQ(MRunShowI(&ok, output_.get(), nullptr, 0), kRunStarted);
  EXPECT_EQ(Captured(output_.get()), "fine\n");
  std::vector<std::string> failing = {"sh", "-c", "exit 3"};
  EXPECT_EQ(MRunShowI(&failing, nullptr, nullptr, 0), kRunStarted);
  EXPECT_TRUE(shown_outputs.empty());
  int code = -1;
  EXPECT_EQ(MRunProgramI(failing, nullptr, nullptr, 0, code), kRunStarted);
  EXPECT_EQ(code, 3);
  std::vector<std::string> killed = {"sh", "-c", "kill -TERM $$"};
  EXPECT_EQ(MRunProgramI(killed, nullptr, nullptr, 0, code), kRunStarted);
  EXPECT_EQ(code, 128 + SIGTERM);
}

// A command that cannot start gives kRunNotStarted and one report carrying the Running text and
// ENOENT. An empty command also fails to start and leaves ENOENT in code.
TEST_F(ProgramRunnerTest, AProgramThatCannotStartIsReported) {
  std::vector<std::string> command = {"NO-SUCH-PROGRAM.EXE", "-v", "C:\\X.ZIP"};
  EXPECT_EQ(MRunShowI(&command, output_.get(), nullptr, 0), kRunNotStarted);
  ASSERT_EQ(ReportRecorder::reports().size(), 1u);
  EXPECT_EQ(ReportRecorder::reports()[0].message, "Running:\nNO-SUCH-PROGRAM.EXE -v C:\\X.ZIP");
  EXPECT_EQ(ReportRecorder::reports()[0].code, ENOENT);
  EXPECT_TRUE(shown_outputs.empty());
  int code = 0;
  EXPECT_EQ(MRunProgramI({}, nullptr, nullptr, 0, code), kRunNotStarted);
  EXPECT_EQ(code, ENOENT);
}

// With T:\BIN current, a bare prog is not found, even when PATH holds . and an empty entry. A word
// with a drive letter, backslash or .. is taken as a DOS path and resolved as a full path would
// be.
TEST_F(ProgramRunnerTest, ProgramsComeFromPathOrADosPathButNeverTheCurrentDirectory) {
  ASSERT_EQ(DosChangeDirectory("T:\\BIN"), 0);
  int code = -1;
  {
    // The current directory, even listed on PATH as "." or "", is not searched.
    ScopedEnv path("PATH", ".::/usr/bin:/bin");
    EXPECT_EQ(MRunProgramI({"prog"}, nullptr, nullptr, 0, code), kRunNotStarted);
    EXPECT_EQ(code, ENOENT);
    // A DOS path is run as it names, relative to the current directory too.
    for (const char* word : {"T:\\BIN\\PROG", "t:prog", "..\\BIN\\PROG"}) {
      EXPECT_EQ(MRunProgramI({word, "a b"}, output_.get(), nullptr, 0, code), kRunStarted);
      EXPECT_EQ(code, 0);
      EXPECT_EQ(Captured(output_.get()), "prog a b\n") << word;
    }
  }
  // Once the host bin directory is on PATH, a bare prog runs.
  ScopedEnv path("PATH", (tree_.Path("bin") + ":/usr/bin:/bin").c_str());
  EXPECT_EQ(MRunProgramI({"prog", "x"}, output_.get(), nullptr, 0, code), kRunStarted);
  EXPECT_EQ(Captured(output_.get()), "prog x\n");
}

// With C: current and T: at \BIN, the run in T:\WORK starts the child in the host work directory.
// Afterwards the current drive and T:'s directory are as they were before.
TEST_F(ProgramRunnerTest, TheWorkingDirectoryIsUsedAndTheDefaultsComeBack) {
  ASSERT_EQ(DosChangeDirectory("T:\\BIN"), 0);
  ASSERT_EQ(MSetDefaultDirI("C:\\"), 0);
  int code = -1;
  // The child prints its directory and then QIM_DOS_VIEW, of which only the cur=T and tmp= entries
  // are checked.
  EXPECT_EQ(MRunProgramI({"sh", "-c", "pwd; printf '%s' \"$QIM_DOS_VIEW\""}, output_.get(),
                         "T:\\WORK", 0, code),
            kRunStarted);
  std::string out = Captured(output_.get());
  EXPECT_EQ(out.substr(0, out.find('\n')), tree_.Path("work"));
  // The child sees the DOS view as it was during the run: T: current, in WORK.
  EXPECT_NE(out.find("cur=T"), std::string::npos) << out;
  EXPECT_NE(out.find("tmp="), std::string::npos) << out;
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(MCurrentDirPChar("T:"), "T:\\BIN");

  // A working directory that cannot be made the default: reported, and nothing runs.
  EXPECT_EQ(MRunProgramI({"sh", "-c", "exit 0"}, nullptr, "T:\\MISSING", 0, code), kRunNotStarted);
  // The working-directory failure returns MSetDefaultDirI's errno and reuses its report text.
  EXPECT_EQ(code, ENOENT);
  ASSERT_EQ(ReportRecorder::reports().size(), 1u);
  EXPECT_EQ(ReportRecorder::reports()[0].message, "setting default directory to T:\\MISSING");
  EXPECT_EQ(DosCurrentDrive(), 'C');
}

// The archivers built with QIM take up the DOS view from their environment: a DOS path
// that leads nowhere fails there, with its message captured.
TEST_F(ProgramRunnerTest, AnArchiverThatFailsShowsItsMessage) {
  // The build tree is taken as two directory levels above the running test binary.
  std::string build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  std::string archivers = ArchiverDirectoryFor(build);
  ASSERT_TRUE(std::filesystem::exists(archivers + "/PKUNZIP.EXE")) << archivers;
  ScopedEnv path("PATH", (archivers + ":/usr/bin:/bin").c_str());
  std::vector<std::string> command = {"PKUNZIP.EXE", "-v", "T:\\X.ZIP"};
  EXPECT_EQ(MRunShowI(&command, output_.get(), nullptr, 0), kRunStarted);
  ASSERT_EQ(shown_outputs.size(), 1u);
  EXPECT_EQ(shown_outputs[0].heading,
            "PKUNZIP.EXE -v T:\\X.ZIP\nproduced exit error code 1 and\n"
            "the following output to stdout:\n ");
  EXPECT_NE(shown_outputs[0].text.find("X.ZIP"), std::string::npos) << shown_outputs[0].text;
}

// With no viewer installed, the title, heading, command and output still reach the diagnostic log.
// The log is unset before it is read.
TEST_F(ProgramRunnerTest, WithoutAViewerTheOutputGoesToTheDiagnosticStream) {
  SetProgramOutputView(nullptr);
  std::string log = tree_.Path("diagnostics.log");
  SetDiagnosticLog(log);
  std::vector<std::string> command = {"sh", "-c", "echo oops; exit 2"};
  EXPECT_EQ(MRunShowI(&command, output_.get(), nullptr, 0), kRunStarted);
  SetDiagnosticLog("");
  std::string text = tree_.Read("diagnostics.log");
  EXPECT_NE(text.find("Error returned from program."), std::string::npos) << text;
  EXPECT_NE(text.find("sh -c echo oops; exit 2"), std::string::npos) << text;
  EXPECT_NE(text.find("produced exit error code 2 and"), std::string::npos) << text;
  EXPECT_NE(text.find("oops"), std::string::npos) << text;
}

// A program that asks its standard input gets the end of it at once, so it cannot hang
// QIM: here the process's own standard input holds an answer, which the child never sees.
TEST_F(ProgramRunnerTest, AProgramReadsNothingFromQimsInput) {
  // This runs in a child process because it replaces fd 0 with a pipe holding "yes\n". The script
  // exits 7 if its read succeeds, so code 0 shows it got end of input.
  ChildResult result = RunInChild([&]() -> int {
    int pipe_fds[2];
    CHILD_CHECK(::pipe(pipe_fds) == 0);
    CHILD_CHECK(::write(pipe_fds[1], "yes\n", 4) == 4);
    CHILD_CHECK(::dup2(pipe_fds[0], 0) == 0);
    int code = -1;
    CHILD_CHECK(MRunProgramI({"sh", "-c", "if read answer; then exit 7; fi; exit 0"}, nullptr,
                             nullptr, 0, code) == kRunStarted);
    CHILD_CHECK(code == 0);
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// 0 reserves none, a positive count is granted in full when handles allow, and -1 gives 64.
TEST_F(ProgramRunnerTest, ReservingHandles) {
  EXPECT_EQ(MReserveHandlesI(0), 0);
  EXPECT_EQ(MReserveHandlesI(4), 4);
  EXPECT_EQ(MReserveHandlesI(-1), 64);
  EXPECT_TRUE(ReportRecorder::reports().empty());
  ChildResult result = RunInChild([&]() -> int {
    // Two handles to spare, and an open file in the cache holding a third; nothing else
    // cached holds one.
    LRUHeap::Program().MDiscardAllV();
    tree_.File("held.txt", "x");
    // dup returns the lowest free descriptor, so a limit of probe + 3 leaves exactly three free:
    // probe, probe+1 and probe+2. Opening HELD.TXT takes one of them. Reserving 3 still succeeds,
    // because the cached file's handle is counted as one that can be freed.
    int probe = ::dup(0);
    CHILD_CHECK(probe >= 0);
    ::close(probe);
    struct rlimit limit = {static_cast<rlim_t>(probe + 3), static_cast<rlim_t>(probe + 3)};
    CHILD_CHECK(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    CHILD_CHECK(Open("T:\\HELD.TXT"));
    CHILD_CHECK(MReserveHandlesI(3) == 3);
    CHILD_CHECK(ReportRecorder::reports().empty());
    // Asking for 5 gives the 3 available plus one report. -1 then gives 3 without adding a report.
    CHILD_CHECK(MReserveHandlesI(5) == 3);
    CHILD_CHECK(ReportRecorder::reports().size() == 1);
    CHILD_CHECK(ReportRecorder::reports()[0].message == "reserving file handles");
    CHILD_CHECK(MReserveHandlesI(-1) == 3);
    CHILD_CHECK(ReportRecorder::reports().size() == 1);
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// The shell: COMSPEC runs on the terminal, with the console handed over around it.
std::vector<std::string> console_calls;
// Stores the suspend flag followed by the banner, or the flag alone when the banner is null.
void RecordConsole(int suspend, const char* banner) {
  console_calls.push_back(std::to_string(suspend) + (banner != nullptr ? banner : ""));
}

// The shell comes from COMSPEC and runs in the host directory of the current DOS directory. Its
// exit code 5 brings no notice, report or shown output. The console is suspended with the banner
// before the shell and resumed with no banner after.
TEST_F(ProgramRunnerTest, TheShellRunsWithTheConsoleHandedOver) {
  console_calls.clear();
  SetShellConsole(RecordConsole);
  std::string marker = tree_.Path("marker");
  tree_.File("bin/myshell", "#!/bin/sh\npwd > " + marker + "\nexit 5\n", 0755);
  ScopedEnv comspec("COMSPEC", tree_.Path("bin/myshell").c_str());
  ASSERT_EQ(DosChangeDirectory("T:\\WORK"), 0);
  EXPECT_EQ(MShellToDosI(), kRunStarted);
  SetShellConsole(nullptr);
  EXPECT_EQ(console_calls,
            (std::vector<std::string>{"1\nType \"exit<Enter>\" to return to QIM.\n", "0"}));
  EXPECT_EQ(tree_.Read("marker"), tree_.Path("work") + "\n");
  // No notice, no report, no output shown for the shell's own exit code.
  EXPECT_TRUE(running_notices.empty());
  EXPECT_TRUE(ReportRecorder::reports().empty());
  EXPECT_TRUE(shown_outputs.empty());

  ScopedEnv missing("COMSPEC", tree_.Path("bin/none").c_str());
  // A null command with last argument 1 takes the shell from COMSPEC. A missing program there
  // gives kRunNotStarted and an ENOENT report.
  EXPECT_EQ(MRunShowI(nullptr, nullptr, nullptr, 1), kRunNotStarted);
  ASSERT_EQ(ReportRecorder::reports().size(), 1u);
  EXPECT_EQ(ReportRecorder::reports()[0].code, ENOENT);
}

}  // namespace program_runner_test

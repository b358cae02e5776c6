#include "files/program_runner.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/errors.h"
#include "core/lru_heap.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/local_file.h"
#include "files/path_services.h"
#include "files/runner_notices.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/spawn.h"
#include "ui/screen.h"
#include "ui/work_progress.h"

namespace {

constexpr int kMaxReservedHandles = 64;

// The host path to run for a program word: a word with a drive or a separator is a DOS
// path; any other is searched on PATH by the spawn.
int ProgramPath(const std::string& word, std::string& program) {
  if (word.find_first_of(":\\/") == std::string::npos) {
    program = word;
    return 0;
  }
  return DosPathToHost(word, program);
}

// Puts the default directories back as they were, whatever the run did.
class DefaultDirectories {
 public:
  DefaultDirectories(const char* working_directory)
      : old_current_(MCurrentDirPChar(nullptr)),
        old_working_drive_(MCurrentDirPChar(working_directory)) {}
  ~DefaultDirectories() {
    MSetDefaultDirI(old_working_drive_);
    MSetDefaultDirI(old_current_);
  }
  DefaultDirectories(const DefaultDirectories&) = delete;
  DefaultDirectories& operator=(const DefaultDirectories&) = delete;

 private:
  std::string old_current_;
  std::string old_working_drive_;
};

int RunI(const std::vector<std::string>& command, LocalFile* output, const char* working_directory,
         bool interactive, int& code) {
  code = 0;
  if (command.empty() || command[0].empty()) {
    code = ENOENT;
    return kRunNotStarted;
  }
  std::optional<DefaultDirectories> restore;
  if (working_directory != nullptr) {
    restore.emplace(working_directory);
    if (int error = MSetDefaultDirI(working_directory)) {
      code = error;
      return kRunNotStarted;
    }
  }
  MReserveHandlesI(4);

  SpawnOptions options;
  options.interactive = interactive;
  std::vector<std::string> argv = command;
  int error = ProgramPath(command[0], argv[0]);
  if (error == 0) error = DosPathToHost(MCurrentDirPChar(nullptr), options.working_dir);
  if (error == 0 && output != nullptr) {
    error = DosPathToHost(output->path_text(), options.output_path);
  }
  if (error != 0) {
    code = error;
    return kRunNotStarted;
  }
  // Programs that link the platform layer (the archivers, a QIM in the shell) take up
  // the same drives and directories.
  for (const auto& [name, value] : ExportDosView()) options.extra_env.push_back(name + "=" + value);

  std::optional<InterruptibleWork> interruptible;
  // Esc stops it while the screen is up; without the screen (a report) Ctrl-C does.
  if (!interactive && ScreenPaneP() != nullptr) {
    interruptible.emplace();
    options.stop = [] { return InterruptRequestedI(); };
  }
  SpawnResult result = SpawnAndWait(argv, options);
  switch (result.outcome) {
    case SpawnResult::Outcome::kStopped:
      // The caller says so once its notice is down.
      code = result.code;
      return kRunStopped;
    case SpawnResult::Outcome::kExited:
      code = result.code;
      return kRunStarted;
    case SpawnResult::Outcome::kSignalled:
      code = 128 + result.code;
      return kRunStarted;
    case SpawnResult::Outcome::kNotStarted:
      break;
  }
  code = result.code;
  return kRunNotStarted;
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

namespace {

// Says what was stopped; `code` becomes 0.
void SayStopped(const std::vector<std::string>& command, int& code) {
  ShowRunStoppedV(CommandLineText(command).c_str(), code == SpawnResult::kStoppedByEndSignal);
  code = 0;
}

}  // namespace

int MRunProgramI(const std::vector<std::string>& command, LocalFile* output,
                 const char* working_directory, int /*swap*/, int& code) {
  const int status = RunI(command, output, working_directory, false, code);
  if (status == kRunStopped) SayStopped(command, code);
  return status;
}

int MRunShowI(const std::vector<std::string>* command, LocalFile* output,
              const char* working_directory, int swap) {
  int code = 0;
  return MRunShowI(command, output, working_directory, swap, code);
}

int MRunShowI(const std::vector<std::string>* command, LocalFile* output,
              const char* working_directory, int /*swap*/, int& code) {
  bool shell = command == nullptr;
  std::vector<std::string> argv = shell ? std::vector<std::string>{ShellProgram()} : *command;
  std::string line = CommandLineText(argv);
  std::string text = shell ? std::string() : "Running:\n" + MarkedName(line);
  if (shell) {
    ShellConsoleV(1, "\nType \"exit<Enter>\" to return to QIM.\n");
  } else {
    ShowRunningNoticeV(text.c_str());
  }
  code = 0;
  int status = RunI(argv, output, working_directory, shell, code);
  // The screen comes back before anything is shown on it.
  if (shell) ShellConsoleV(0, nullptr);
  if (status == kRunStopped) {
    ShowRunningNoticeV(nullptr);
    SayStopped(argv, code);
  } else if (status == kRunNotStarted) {
    // The shell too is named, so the user sees which program could not start.
    MReportErrorI(("Running:\n" + MarkedName(line)).c_str(), code);
  } else if (code != 0 && output != nullptr) {
    std::string heading = line + "\nproduced exit error code " + std::to_string(code) +
                          " and\nthe following output to stdout:\n ";
    Ref<PathName> path = PathName::ParseU(output->path_text());
    ViewProgramOutputV(path.get(), "Error returned from program.", heading.c_str());
  }
  if (!shell) ShowRunningNoticeV(nullptr);
  return status;
}

int MReserveHandlesI(int n) {
  if (n == 0) return 0;
  int wanted = n < 0 ? kMaxReservedHandles : std::min(n, kMaxReservedHandles);
  std::vector<int> held;
  int error = 0;
  // Each duplicate that finds no free handle discards cache entries until one is free
  // or the cache is empty.
  while (static_cast<int>(held.size()) < wanted) {
    int handle = -1;
    if ((error = DosDuplicate(1, handle)) != 0) break;
    held.push_back(handle);
  }
  for (int handle : held) DosClose(handle);
  if (error != 0 && n > 0) MReportErrorI("reserving file handles", error);
  return static_cast<int>(held.size());
}

int MShellToDosI(const char* directory) {
  MReserveHandlesI(-1);
  int status = MRunShowI(nullptr, nullptr, directory, 1);
  LRUHeap::Program().MDiscardAllV();
  return status;
}

#pragma once

#include <functional>
#include <string>
#include <vector>

// Running other programs: a spawn that waits, from an argument vector (never through
// a shell, never split at blanks), and the interactive shell.

struct SpawnOptions {
  // Host directory the child starts in; empty: the parent's current directory.
  std::string working_dir;
  // Standard output and standard error of the child both go into this file (standard
  // error not when capture_errors reads it apart), created or truncated; empty: no
  // capture by path.
  std::string output_path;
  // Or into this open file (the caller keeps it); -1: no capture by handle. A path
  // takes precedence.
  int output_fd = -1;
  // Without a path or handle, standard output is read into SpawnResult::output.
  bool capture_output = false;
  // Standard error is read into SpawnResult::errors, apart from standard output;
  // otherwise it goes wherever standard output goes.
  bool capture_errors = false;
  // NAME=VALUE entries added to the child's environment, replacing the parent's
  // value of the same name.
  std::vector<std::string> extra_env;
  // The child shares the terminal (standard input included) and, while it runs,
  // the parent ignores SIGINT and SIGQUIT, which the child gets at their default,
  // as system(3) does. Otherwise the child's standard input is /dev/null, so it can
  // never stop the run with a question.
  bool interactive = false;
  // While the ending signals are held (platform/end_signals.h) or with a `stop`, a child
  // that is not interactive runs in a process group of its own, so that ending it ends
  // whatever it started too; an ending signal that came (EndSignalled) or `stop` saying
  // so ends that group at once: SIGTERM, then SIGKILL after a short grace. Both are
  // looked at a few times a second. Otherwise the child stays in the parent's group,
  // where a Ctrl-C at the terminal reaches both.
  std::function<bool()> stop;
};

struct SpawnResult {
  enum class Outcome {
    kExited,      // code is the exit status
    kSignalled,   // code is the signal that ended the child
    kNotStarted,  // code is the errno: not found, not executable, bad directory,
                  // no handle, ... (or no status could be waited for)
    kStopped,     // ended by us: code is kStoppedByRequest or kStoppedByEndSignal
  };
  static constexpr int kStoppedByRequest = 0;
  static constexpr int kStoppedByEndSignal = 1;
  Outcome outcome = Outcome::kNotStarted;
  int code = 0;
  // What the child wrote, when SpawnOptions asked for it to be read.
  std::string output;
  std::string errors;

  bool Started() const { return outcome != Outcome::kNotStarted; }
  bool Succeeded() const { return outcome == Outcome::kExited && code == 0; }
};

// Runs argv[0] with the arguments argv and waits for it. A program name without a
// '/' is searched on PATH (see FindProgramOnPath); one with a '/' is used as given,
// relative to the child's working directory. The child receives only the handles
// 0, 1 and 2; the parent's own handles never change.
SpawnResult SpawnAndWait(const std::vector<std::string>& argv, const SpawnOptions& options);

// The command shell: COMSPEC when set and not empty, else SHELL, else /bin/sh.
std::string ShellProgram();

// Runs the command shell interactively in the host directory (empty: the current
// one) and waits for it.
SpawnResult RunShell(const std::string& working_dir);

// The host path of a program: a name with a '/' as given; otherwise the first
// executable regular file of that name in the absolute elements of PATH (empty and
// relative elements are skipped, so the current directory is never searched; an
// unset PATH means the system's default). Returns 0, or ENOENT, or EACCES when only
// files without execute permission were found.
int FindProgramOnPath(const std::string& name, std::string* path);

// Puts an absolute host directory at the front of the process's PATH, where every
// later search and every child sees it (an unset PATH becomes the directory and the
// system's default list). Returns 0, or EINVAL for a relative directory or one
// containing ':', or the errno of setenv.
int PrependToPath(const std::string& dir);

// A spawn that finds no free handle (EMFILE, ENFILE) recycles cached ones through
// the recycler of platform/handle_recycling.h and retries while it frees something.

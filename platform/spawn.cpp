#include "platform/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "platform/end_signals.h"
#include "platform/fault_injection.h"
#include "platform/handle_recycling.h"

extern char** environ;

namespace {

// After a handle shortage, frees one cached handle; false when retrying cannot help.
bool RecycledAfter(int error) {
  return (error == EMFILE || error == ENFILE) && RecycleHandle();
}

std::string SearchList() {
  if (const char* path = ::getenv("PATH")) return path;
  std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return {};
  std::string fallback(size, '\0');
  ::confstr(_CS_PATH, fallback.data(), size);
  fallback.resize(size - 1);
  return fallback;
}

std::string_view EnvName(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// The parent's environment with the extra entries in place of same-named ones; the
// pointers stay valid as long as environ and extra are unchanged.
bool BuildEnvironment(const std::vector<std::string>& extra, std::vector<char*>* envp) {
  for (const std::string& entry : extra) {
    if (entry.find('=') == std::string::npos || entry.front() == '=') return false;
  }
  auto overridden = [&](std::string_view name, std::size_t from) {
    for (std::size_t i = from; i < extra.size(); ++i) {
      if (EnvName(extra[i]) == name) return true;
    }
    return false;
  };
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!overridden(EnvName(*entry), 0)) envp->push_back(*entry);
  }
  for (std::size_t i = 0; i < extra.size(); ++i) {
    // A later entry of the same name wins.
    if (!overridden(EnvName(extra[i]), i + 1)) envp->push_back(const_cast<char*>(extra[i].c_str()));
  }
  envp->push_back(nullptr);
  return true;
}

// An owned handle at 3 or above, so that placing it on 1 and 2 in the child never
// collides with the slot it already holds.
class CaptureHandle {
 public:
  CaptureHandle() = default;
  ~CaptureHandle() {
    if (owned_) ::close(fd_);
  }
  CaptureHandle(const CaptureHandle&) = delete;
  CaptureHandle& operator=(const CaptureHandle&) = delete;

  // 0, or the errno of the open.
  int Open(const SpawnOptions& options) {
    int fd = options.output_fd;
    bool owned = false;
    if (!options.output_path.empty()) {
      if (int error = InjectedFault(PlatformCall::kOpen)) return error;
      while ((fd = ::open(options.output_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0666)) < 0) {
        if (!RecycledAfter(errno)) return errno;
      }
      owned = true;
    }
    if (fd >= 0 && fd < 3) {
      int high;
      while ((high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3)) < 0) {
        if (!RecycledAfter(errno)) {
          int error = errno;
          if (owned) ::close(fd);
          return error;
        }
      }
      if (owned) ::close(fd);
      fd = high;
      owned = true;
    }
    fd_ = fd;
    owned_ = owned;
    return 0;
  }

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// Moves a handle below 3 to a slot of 3 or above, closing the old one; 0 or the errno.
int RaiseHandle(int& fd) {
  if (fd >= 3) return 0;
  int high;
  while ((high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3)) < 0) {
    if (!RecycledAfter(errno)) return errno;
  }
  ::close(fd);
  fd = high;
  return 0;
}

// A pipe the child writes into and the parent reads into a text, both ends at 3 or
// above and closed with the object.
class CapturePipe {
 public:
  CapturePipe() = default;
  ~CapturePipe() {
    CloseWriteEnd();
    CloseReadEnd();
  }
  CapturePipe(const CapturePipe&) = delete;
  CapturePipe& operator=(const CapturePipe&) = delete;

  // 0, or the errno of the pipe.
  int Open() {
    int ends[2];
    while (::pipe2(ends, O_CLOEXEC) != 0) {
      if (!RecycledAfter(errno)) return errno;
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
    if (int error = RaiseHandle(read_end_)) return error;
    return RaiseHandle(write_end_);
  }

  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  void CloseWriteEnd() { Close(write_end_); }
  void CloseReadEnd() { Close(read_end_); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int read_end_ = -1;
  int write_end_ = -1;
};

// How often a running child's stop is looked at.
constexpr int kStopCheckMs = 50;
// How long a stopped child's group has to end on SIGTERM before it gets SIGKILL.
constexpr int kStopGraceMs = 1000;

// Why the wait ended early: -1 it did not, else SpawnResult's kStoppedBy... code.
int StopReason(const std::function<bool()>& stop) {
  if (EndSignalled()) return SpawnResult::kStoppedByEndSignal;
  if (stop && stop()) return SpawnResult::kStoppedByRequest;
  return -1;
}

// Ends the child's process group and reaps the child: SIGTERM, SIGKILL when the child
// is still there after the grace, and SIGKILL for whatever of its group is left.
void EndChildGroup(pid_t pid, int& status) {
  ::kill(-pid, SIGTERM);
  pid_t waited = 0;
  for (int ms = 0; ms < kStopGraceMs && waited == 0; ms += 10) {
    waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == 0) ::poll(nullptr, 0, 10);
  }
  if (waited == 0) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::kill(-pid, SIGKILL);
}

// Reads the open pipes into their texts together until each is at its end, so a
// child that fills one never blocks on it while the parent waits on the other; then
// waits for the child. With `checked`, looks at StopReason meanwhile: -1 when the
// child ended by itself (its status in `status`), else the reason it was ended.
int WaitForChild(pid_t pid, bool checked, const std::function<bool()>& stop, CapturePipe& output,
                 std::string& output_text, CapturePipe& errors, std::string& error_text,
                 int& status) {
  struct pollfd fds[2] = {{output.read_end(), POLLIN, 0}, {errors.read_end(), POLLIN, 0}};
  CapturePipe* pipes[2] = {&output, &errors};
  std::string* texts[2] = {&output_text, &error_text};
  char buffer[65536];
  const int timeout = checked ? kStopCheckMs : -1;
  // Readable once the child has ended, so that a checked wait notices its end at once;
  // without it (an old kernel) the end is seen at the next check.
  const int pid_fd = checked ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  struct PidFd {
    int fd;
    ~PidFd() {
      if (fd >= 0) ::close(fd);
    }
  } close_pid_fd{pid_fd};
  for (;;) {
    int open = 0;
    for (const pollfd& p : fds) open += p.fd >= 0 ? 1 : 0;
    if (open == 0) {
      pid_t waited = ::waitpid(pid, &status, checked ? WNOHANG : 0);
      if (waited == pid) return -1;
      if (waited < 0 && errno != EINTR) return -2;
      if (checked) {
        pollfd ended{pid_fd, POLLIN, 0};
        ::poll(&ended, 1, timeout);
      }
    } else if (::poll(fds, 2, timeout) < 0) {
      if (errno != EINTR) {
        for (int i = 0; i < 2; ++i) {
          pipes[i]->CloseReadEnd();
          fds[i].fd = -1;
        }
      }
    } else {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          texts[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          pipes[i]->CloseReadEnd();
          fds[i].fd = -1;
        }
      }
    }
    if (!checked) continue;
    if (int reason = StopReason(stop); reason >= 0) {
      for (CapturePipe* pipe : pipes) pipe->CloseReadEnd();
      EndChildGroup(pid, status);
      return reason;
    }
  }
}

// Starts the child with its standard output and standard error on the given handles
// (-1: the parent's); 0 with its pid, or the errno of whatever kept it from starting
// (a file action or the exec itself, which glibc reports to the parent).
int StartChild(const std::string& program, char* const* argv, char* const* envp,
               const SpawnOptions& options, bool own_group, int output_fd, int error_fd,
               const sigset_t& child_mask, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int error = ::posix_spawn_file_actions_init(&actions);
  if (error != 0) return error;
  error = ::posix_spawnattr_init(&attr);
  if (error != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  if (!options.interactive) {
    error = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (error == 0 && output_fd >= 0) {
    error = ::posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
  }
  if (error == 0 && error_fd >= 0) {
    error = ::posix_spawn_file_actions_adddup2(&actions, error_fd, 2);
  }
  if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0 && !options.working_dir.empty()) {
    error = ::posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
  }
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attr, &child_mask);
  if (error == 0 && own_group) {
    // A group of its own: ending it ends what the child started too.
    flags |= POSIX_SPAWN_SETPGROUP;
    error = ::posix_spawnattr_setpgroup(&attr, 0);
  }
  if (error == 0 && options.interactive) {
    // The parent ignores these while it waits; the child must get them back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    flags |= POSIX_SPAWN_SETSIGDEF;
    error = ::posix_spawnattr_setsigdefault(&attr, &defaults);
  }
  if (error == 0) error = ::posix_spawnattr_setflags(&attr, flags);
  if (error == 0) error = ::posix_spawn(pid, program.c_str(), &actions, &attr, argv, envp);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Ignores SIGINT and SIGQUIT (for a child that shares the terminal) and blocks
// SIGCHLD for as long as it lives, then puts everything back.
class WaitSignals {
 public:
  explicit WaitSignals(bool ignore_interrupts) : ignoring_(ignore_interrupts) {
    if (ignoring_) {
      struct sigaction ignore = {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGINT, &ignore, &old_int_);
      ::sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &chld, &old_mask_);
  }
  ~WaitSignals() {
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    if (ignoring_) {
      ::sigaction(SIGINT, &old_int_, nullptr);
      ::sigaction(SIGQUIT, &old_quit_, nullptr);
    }
  }
  WaitSignals(const WaitSignals&) = delete;
  WaitSignals& operator=(const WaitSignals&) = delete;

  // The mask the child starts with: the parent's as it was before.
  const sigset_t& old_mask() const { return old_mask_; }

 private:
  bool ignoring_;
  struct sigaction old_int_ = {};
  struct sigaction old_quit_ = {};
  sigset_t old_mask_;
};

SpawnResult NotStarted(int error) {
  SpawnResult result;
  result.code = error;
  return result;
}

}  // namespace

int FindProgramOnPath(const std::string& name, std::string* path) {
  if (name.empty()) return ENOENT;
  if (name.find('/') != std::string::npos) {
    *path = name;
    return 0;
  }
  int error = ENOENT;
  std::string list = SearchList();
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string_view dir(list.data() + start, end - start);
    start = end + 1;
    // Empty and relative elements would search the current directory.
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
      *path = std::move(candidate);
      return 0;
    }
    error = EACCES;
  }
  return error;
}

int PrependToPath(const std::string& dir) {
  if (dir.empty() || dir.front() != '/' || dir.find(':') != std::string::npos) return EINVAL;
  std::string value = dir;
  std::string rest = SearchList();
  if (!rest.empty()) value += ':' + rest;
  return ::setenv("PATH", value.c_str(), 1) == 0 ? 0 : errno;
}

SpawnResult SpawnAndWait(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) return NotStarted(ENOENT);
  std::string program;
  if (int error = FindProgramOnPath(argv[0], &program); error != 0) return NotStarted(error);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (!BuildEnvironment(options.extra_env, &envp)) return NotStarted(EINVAL);

  CaptureHandle capture;
  if (int error = capture.Open(options); error != 0) return NotStarted(error);
  CapturePipe output_pipe;
  CapturePipe error_pipe;
  int output_fd = capture.fd();
  if (output_fd < 0 && options.capture_output) {
    if (int error = output_pipe.Open(); error != 0) return NotStarted(error);
    output_fd = output_pipe.write_end();
  }
  int error_fd = output_fd;
  if (options.capture_errors) {
    if (int error = error_pipe.Open(); error != 0) return NotStarted(error);
    error_fd = error_pipe.write_end();
  }

  // Stopped by us, in a group of its own.
  const bool checked = !options.interactive && (EndSignalsHeld() || options.stop);
  WaitSignals signals(options.interactive);
  pid_t pid = 0;
  int error;
  while ((error = StartChild(program, args.data(), envp.data(), options, checked, output_fd,
                             error_fd, signals.old_mask(), &pid)) != 0) {
    if (!RecycledAfter(error)) return NotStarted(error);
  }
  // Only the child writes into the pipes now, so they end when it (and whatever it
  // handed them to) is done.
  output_pipe.CloseWriteEnd();
  error_pipe.CloseWriteEnd();
  SpawnResult result;
  // The fatal path ends the group too, so that a crash takes the child with it.
  if (checked) SetRunningChildGroup(pid);
  int status = 0;
  const int reason = WaitForChild(pid, checked, options.stop, output_pipe, result.output,
                                  error_pipe, result.errors, status);
  if (checked) SetRunningChildGroup(0);
  if (reason >= 0) {
    result.outcome = SpawnResult::Outcome::kStopped;
    result.code = reason;
    return result;
  }
  // Without a status (SIGCHLD set to be ignored reaps the child) the run cannot be
  // called a success.
  if (reason == -2) return NotStarted(errno);
  if (WIFSIGNALED(status)) {
    result.outcome = SpawnResult::Outcome::kSignalled;
    result.code = WTERMSIG(status);
  } else {
    result.outcome = SpawnResult::Outcome::kExited;
    result.code = WEXITSTATUS(status);
  }
  return result;
}

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = ::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

SpawnResult RunShell(const std::string& working_dir) {
  SpawnOptions options;
  options.working_dir = working_dir;
  options.interactive = true;
  return SpawnAndWait({ShellProgram()}, options);
}

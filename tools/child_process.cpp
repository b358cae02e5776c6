/*
 * Runs a program from an argument vector and collects its output. RunChild resolves argv[0] with
 * FindProgramOnPath and builds the argument and environment arrays before forking. It then opens
 * close-on-exec pipes for standard error, for a start status, and for standard output unless
 * stdout_fd was given. The child redirects its descriptors and calls execve, writing errno to the
 * status pipe if anything fails; a successful exec closes that pipe with nothing in it. The parent
 * drains the output pipes, reads the status pipe, then reaps the child.
 */
#include "tools/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// True only for a regular file the caller may execute; a directory with search permission fails.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The inherited environment with each "NAME=value" of set_env added or replacing.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set_env) {
  // The name part before the first '=': "PATH=/bin" gives "PATH", and a text without '=' is its
  // own name.
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    // An inherited entry whose name matches any assignment is dropped, so the assignment appended
    // below stands alone.
    for (const auto& assignment : set_env) replaced |= name_of(assignment) == name_of(text);
    if (!replaced) env.emplace_back(text);
  }
  env.insert(env.end(), set_env.begin(), set_env.end());
  return env;
}

// The pointers point into the strings of texts, so texts must stay alive and unchanged until
// execve; the trailing nullptr ends the array.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child after fork: only async-signal-safe calls. Reports errno through
// the status pipe when anything fails.
[[noreturn]] void ExecChild(const ChildRun& run, const std::string& path, char** argv, char** envp,
                            int out_write, int err_write, int status_write) {
  int null_fd = open("/dev/null", O_RDONLY);
  bool ok = null_fd >= 0 && dup2(null_fd, 0) == 0;
  int out = run.stdout_fd >= 0 ? run.stdout_fd : out_write;
  ok = ok && dup2(out, 1) == 1 && dup2(err_write, 2) == 2;
  if (ok && !run.working_directory.empty()) ok = chdir(run.working_directory.c_str()) == 0;
  if (ok) execve(path.c_str(), argv, envp);
  int error = errno;
  [[maybe_unused]] auto written = write(status_write, &error, sizeof error);
  // _exit skips the atexit handlers and the stdio buffers copied from the parent; 127 marks the
  // failure.
  _exit(127);
}

}  // namespace

std::string FindProgramOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path_env = std::getenv("PATH");
  std::string search = path_env ? path_env : "/usr/bin:/bin";
  std::size_t start = 0;
  // Using <= visits the element after a trailing ':'. In "/usr/bin:" that element is the empty
  // one, which is then skipped.
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string dir = search.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;  // never the working directory
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

ChildResult RunChild(const ChildRun& run) {
  ChildResult result;
  std::string path = run.argv.empty() ? std::string() : FindProgramOnPath(run.argv[0]);
  if (path.empty()) {
    result.start_error =
        (run.argv.empty() ? std::string("(none)") : run.argv[0]) + ": program not found on PATH";
    return result;
  }
  std::vector<std::string> args = run.argv;
  std::vector<std::string> env = ChildEnvironment(run.set_env);
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);

  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, status_pipe[2] = {-1, -1};
  // Short-circuit: when stdout_fd is given no output pipe is made, and out_pipe stays -1.
  // Close-on-exec keeps these ends out of the started program.
  bool piped = (run.stdout_fd >= 0 || pipe2(out_pipe, O_CLOEXEC) == 0) &&
               pipe2(err_pipe, O_CLOEXEC) == 0 && pipe2(status_pipe, O_CLOEXEC) == 0;
  pid_t pid = piped ? fork() : -1;
  if (pid == 0)
    ExecChild(run, path, argv.data(), envp.data(), out_pipe[1], err_pipe[1], status_pipe[1]);
  // Saved before the closes below can change errno.
  int start_errno = errno;
  // The parent's write ends must close, or the reads below would never see end of file.
  for (int* fd : {&out_pipe[1], &err_pipe[1], &status_pipe[1]}) CloseIfOpen(*fd);
  if (pid < 0) {
    result.start_error = path + ": " + std::strerror(start_errno);
    for (int* fd : {&out_pipe[0], &err_pipe[0], &status_pipe[0]}) CloseIfOpen(*fd);
    return result;
  }

  // Drain both pipes together, so a child filling one never blocks on it.
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  // Standard error always counts; standard output counts only when piped. poll ignores the entry
  // whose descriptor is -1.
  int open_count = (out_pipe[0] >= 0) + 1;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds) CloseIfOpen(fd.fd);

  int exec_errno = 0;
  // This runs after the drain. Reading 0 bytes means execve succeeded and closed the write end; a
  // full int carries the child's errno.
  ssize_t got = read(status_pipe[0], &exec_errno, sizeof exec_errno);
  CloseIfOpen(status_pipe[0]);
  int status = 0;
  // Retried on EINTR; the child is reaped even when its start failed.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    result.start_error = path + ": " + std::strerror(exec_errno);
    return result;
  }
  result.started = true;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

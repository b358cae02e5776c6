#include "platform/end_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

#include "platform/console.h"
#include "platform/temp_dir.h"

namespace {

constexpr int kCleanEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = std::size(kCleanEndSignals) + std::size(kCrashSignals);

int holders = 0;
struct sigaction previous[kSignalCount];
volatile sig_atomic_t end_signalled = 0;
std::atomic<int> wake_fd{-1};
std::atomic<pid_t> child_group{0};

// A stack of its own for the last step, so that it runs after a stack overflow too.
alignas(16) char last_step_stack[128 * 1024];
stack_t previous_stack{};
bool stack_installed = false;

// Noted partial files. A note is filled before its handle is published and the handle
// withdrawn before the note is reused, so the handler never sees half a name.
struct PartialFile {
  std::atomic<int> dir_fd{-1};
  pid_t owner = 0;  // a forked child that crashes leaves its parent's files alone
  char name[NAME_MAX + 1];
};
constexpr int kMaxPartialFiles = 8;
PartialFile partial_files[kMaxPartialFiles];

extern "C" void OnCleanEndSignal(int) {
  int saved = errno;
  end_signalled = 1;
  int fd = wake_fd.load();
  if (fd >= 0) {
    char byte = 0;
    ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

extern "C" void OnCrashSignal(int signal) {
  EndRunningChildGroup();
  ConsoleEmergencyRestore();
  RemovePartialFiles();
  RemoveRunTempDir();
  // SA_RESETHAND put the default action back: dying by the same signal tells the
  // parent (and a core dump) what happened.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void Install() {
  stack_t stack{};
  stack.ss_sp = last_step_stack;
  stack.ss_size = sizeof last_step_stack;
  stack_installed = ::sigaltstack(&stack, &previous_stack) == 0;

  int slot = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnCleanEndSignal;
  for (int signal : kCleanEndSignals) ::sigaction(signal, &action, &previous[slot++]);

  // The last step runs once; a fault inside it ends the process by the default action.
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  action.sa_handler = OnCrashSignal;
  // No clean-end handler may run in the middle of it.
  for (int signal : kCleanEndSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kCrashSignals) ::sigaction(signal, &action, &previous[slot++]);
}

void Uninstall() {
  int slot = 0;
  for (int signal : kCleanEndSignals) ::sigaction(signal, &previous[slot++], nullptr);
  for (int signal : kCrashSignals) ::sigaction(signal, &previous[slot++], nullptr);
  if (stack_installed) ::sigaltstack(&previous_stack, nullptr);
  stack_installed = false;
}

}  // namespace

void HoldEndSignals() {
  if (holders++ == 0) Install();
}

void ReleaseEndSignals() {
  if (holders == 0) return;
  if (--holders == 0) Uninstall();
}

bool EndSignalsHeld() {
  return holders > 0;
}

bool EndSignalled() {
  return end_signalled != 0;
}

void ForgetEndSignal() {
  end_signalled = 0;
}

void SetEndSignalWakeFd(int fd) {
  wake_fd.store(fd);
}

void SetRunningChildGroup(int pgid) {
  child_group.store(pgid);
}

void EndRunningChildGroup() {
  const pid_t group = child_group.exchange(0);
  if (group > 0) ::kill(-group, SIGKILL);
}

int NotePartialFile(int dir_fd, const char* name) {
  size_t length = strnlen(name, NAME_MAX + 1);
  if (dir_fd < 0 || length == 0 || length > NAME_MAX) return -1;
  for (int note = 0; note < kMaxPartialFiles; ++note) {
    PartialFile& file = partial_files[note];
    if (file.dir_fd.load() >= 0) continue;
    memcpy(file.name, name, length);
    file.name[length] = '\0';
    file.owner = ::getpid();
    file.dir_fd.store(dir_fd);
    return note;
  }
  return -1;
}

void ForgetPartialFile(int note) {
  if (note < 0 || note >= kMaxPartialFiles) return;
  partial_files[note].dir_fd.store(-1);
}

void RemovePartialFiles() {
  for (PartialFile& file : partial_files) {
    int fd = file.dir_fd.exchange(-1);
    if (fd >= 0 && file.owner == ::getpid()) ::unlinkat(fd, file.name, 0);
  }
}

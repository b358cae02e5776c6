/*
 * Keeps a fixed table of copied temporary-file paths that a signal handler unlinks before the
 * program ends by that signal. RemoveTempFilesOnSignals installs the handler for SIGTERM, SIGINT,
 * SIGHUP and SIGQUIT. CreateNotedTempFile makes the file with those signals blocked and records
 * its path in a free slot. ForgetTempFile clears and frees that slot. Slots are atomics that are
 * claimed and cleared by compare-exchange, so the handler reads either a whole path or null.
 */
#include "tools/temp_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Few files are pending at once (one per member being written): a fixed table that a
// signal handler can walk without allocating.
constexpr int kSlots = 64;
std::atomic<char*> slots[kSlots];

// The handler restores the default action and raises the signal again, so the process ends with
// that signal's own status. The signal stays blocked while the handler runs, so it arrives only
// once the handler returns.
void OnSignal(int signal) {
  for (auto& slot : slots) {
    if (char* path = slot.load()) unlink(path);
  }
  // Ended as by the signal itself.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}

}  // namespace

void RemoveTempFilesOnSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // All four signals are masked while the handler runs, so a second signal cannot cut the
  // unlinking short.
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

namespace {

void NoteTempFile(const std::string& path) {
  // The copy is made here because the handler must not allocate.
  char* copy = strdup(path.c_str());
  if (copy == nullptr) return;
  for (auto& slot : slots) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  // When every slot is taken, the copy is freed and the file is not noted, so a signal leaves that
  // file behind.
  std::free(copy);
}

}  // namespace

int CreateNotedTempFile(std::string* name_template) {
  sigset_t held, previous;
  sigemptyset(&held);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &previous);
  int fd = mkostemp(name_template->data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  const int error = errno;
  if (fd >= 0) NoteTempFile(*name_template);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  // This keeps mkostemp's errno for the caller, whatever the mask calls did to errno.
  errno = error;
  return fd;
}

void ForgetTempFile(const std::string& path) {
  for (auto& slot : slots) {
    char* held = slot.load();
    // The slot is cleared before the string is freed, so a handler that interrupts never reads
    // freed memory.
    if (held != nullptr && path == held && slot.compare_exchange_strong(held, nullptr)) {
      std::free(held);
      return;
    }
  }
}

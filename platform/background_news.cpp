/*
 * Counts ended background tasks in an atomic and signals an eventfd after each increment, so a
 * poll on the descriptor wakes; until MakeBackgroundWake creates it, the descriptor is -1 and
 * notes only move the counter.
 */
#include "platform/background_news.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<std::uint64_t> background_news{0};
std::atomic<int> wake_fd{-1};
std::once_flag wake_fd_made;

}  // namespace

std::uint64_t BackgroundNews() {
  return background_news.load();
}

void NoteBackgroundNews() {
  background_news.fetch_add(1);
  const int fd = wake_fd.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  ssize_t ignored = ::write(fd, &one, sizeof one);
  (void)ignored;
}

void MakeBackgroundWake() {
  std::call_once(wake_fd_made, [] { wake_fd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); });
}

int BackgroundWakeFd() {
  return wake_fd.load();
}

void DrainBackgroundWake() {
  const int fd = wake_fd.load();
  if (fd < 0) return;
  std::uint64_t count = 0;
  // One eventfd read takes the whole pending count and resets it to zero.
  ssize_t ignored = ::read(fd, &count, sizeof count);
  (void)ignored;
}

/*
 * Runs queued tasks in order on one thread that the first non-empty Replace starts, and signals
 * each task's end. The end of a task moves the counter and, if the eventfd exists, writes 1 to it,
 * which wakes whoever sleeps on it until DrainBackgroundWake reads it.
 */
#include "platform/work_thread.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace {

std::atomic<std::uint64_t> background_news{0};
std::atomic<int> wake_fd{-1};
std::once_flag wake_fd_made;

void MakeWakeFd() {
  // call_once lets the first Replace, on any thread, make the eventfd. A failed eventfd stores -1,
  // and then NoteNews only moves the counter.
  std::call_once(wake_fd_made, [] { wake_fd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); });
}

void NoteNews() {
  background_news.fetch_add(1);
  const int fd = wake_fd.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  ssize_t ignored = ::write(fd, &one, sizeof one);
  (void)ignored;
}

}  // namespace

std::uint64_t BackgroundNews() {
  return background_news.load();
}

int BackgroundWakeFd() {
  return wake_fd.load();
}

void DrainBackgroundWake() {
  const int fd = wake_fd.load();
  if (fd < 0) return;
  std::uint64_t count = 0;
  // A read takes the whole pending count at once and resets it to zero. With nothing pending, the
  // non-blocking read fails, and the failure is ignored.
  ssize_t ignored = ::read(fd, &count, sizeof count);
  (void)ignored;
}

WorkThread::~WorkThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    ending_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WorkThread::Replace(std::deque<Task> tasks) {
  MakeWakeFd();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_ = std::move(tasks);
    if (!thread_.joinable() && !queue_.empty()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

bool WorkThread::Busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ || !queue_.empty();
}

void WorkThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (ending_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    // The task runs unlocked so that Replace and Busy never wait on it. running_ keeps Busy true
    // until the news is noted.
    task();
    task = nullptr;
    lock.lock();
    running_ = false;
    NoteNews();
  }
}

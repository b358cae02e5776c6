#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One background thread that runs tasks in order while the user keeps working. A task
// holds plain data only (no counted items: those belong to the main thread) and hands its
// result back itself; once it ends, the key wait is woken so the main loop's idle work
// can pick the result up. Queued tasks can be replaced at any time: work nobody wants
// any more is dropped before it starts.
class WorkThread {
 public:
  using Task = std::function<void()>;

  WorkThread() = default;
  // Drops what is queued and waits for the running task.
  ~WorkThread();
  WorkThread(const WorkThread&) = delete;
  WorkThread& operator=(const WorkThread&) = delete;

  // Drops every queued task and queues these; the thread starts with the first one.
  void Replace(std::deque<Task> tasks);
  // True while a task runs or waits.
  bool Busy();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool running_ = false;
  bool ending_ = false;
  std::thread thread_;
};

// How many background tasks have ended: a key wait that sees it move returns
// key::kChanged.
std::uint64_t BackgroundNews();
// The descriptor a key wait sleeps on for that; -1 before the first task.
int BackgroundWakeFd();
// Takes what woke the descriptor, so that the next wait sleeps again.
void DrainBackgroundWake();

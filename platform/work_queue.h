#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/background_news.h"

// Background work where the latest request wins: one thread runs the asked work in
// order, each piece named by a key; a new request list drops what is still queued, and
// the piece running goes on only when the new list asks for its key again (and it was
// not cancelled), else it is told to stop. Its answer is then dropped, so an answer
// that arrives is always one the latest request wanted. Once a piece ends, the key wait
// is woken so that the main loop's idle work can collect the answers.
//
// Work holds plain data only (no counted items: those belong to the main thread). It
// looks at `cancel` now and then and ends early once it turns true; an empty answer
// means it has none (cut short, or nothing to say).
template <typename Result>
class WorkQueue {
 public:
  using Work = std::function<std::optional<Result>(const std::atomic<bool>& cancel)>;
  struct Request {
    std::string key;
    Work work;
  };
  using Answer = std::pair<std::string, Result>;

  WorkQueue() = default;
  // Drops what is queued, stops the running piece and waits for it.
  ~WorkQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
      CancelRunning();
      ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues these in order in place of what was queued. The running piece goes on when
  // its key is asked for again (no second run of it), else it is cancelled.
  void Ask(std::vector<Request> requests) {
    MakeBackgroundWake();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
      bool keep = false;
      for (Request& request : requests) {
        if (running_ != nullptr && !running_->cancel.load() && request.key == running_->key) {
          keep = true;
          continue;
        }
        queue_.push_back(std::move(request));
      }
      if (!keep) CancelRunning();
      if (!thread_.joinable() && !queue_.empty()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
  }

  // Drops the queued work, cancels the running piece and forgets the answers not yet
  // collected: what was asked no longer holds.
  void Restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    CancelRunning();
    arrived_.clear();
  }

  // The answers that arrived since the last call, in the order they came.
  std::vector<Answer> Collect() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Answer> answers;
    answers.swap(arrived_);
    return answers;
  }

  // True while work is queued or running.
  bool Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ != nullptr || !queue_.empty();
  }

 private:
  struct Running {
    std::string key;
    std::atomic<bool> cancel{false};
  };

  // Under mutex_.
  void CancelRunning() {
    if (running_ != nullptr) running_->cancel.store(true);
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (ending_) return;
      Request request = std::move(queue_.front());
      queue_.pop_front();
      Running running;
      running.key = std::move(request.key);
      running_ = &running;
      lock.unlock();
      std::optional<Result> answer = request.work(running.cancel);
      request.work = nullptr;
      lock.lock();
      running_ = nullptr;
      // Cancelled under the lock, so a cancelled piece's answer never lands after the
      // Restart or Ask that cancelled it.
      if (answer && !running.cancel.load()) {
        arrived_.emplace_back(std::move(running.key), std::move(*answer));
      }
      NoteBackgroundNews();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  Running* running_ = nullptr;  // the piece the thread runs, on its stack
  std::vector<Answer> arrived_;
  bool ending_ = false;
  std::thread thread_;  // last: started once the rest is made
};

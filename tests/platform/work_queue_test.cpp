#include "platform/work_queue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/background_news.h"
#include "platform/headless_console.h"

namespace work_queue_test {

// Work that records its runs and holds each until it is cancelled or let go, so that a
// test knows what runs when. Its answer is the key's length.
class HeldWork {
 public:
  WorkQueue<int>::Request For(const std::string& key) {
    return {key, [this, key](const std::atomic<bool>& cancel) -> std::optional<int> {
              std::unique_lock<std::mutex> lock(mutex_);
              started_.push_back(key);
              changed_.notify_all();
              const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!cancel.load() && !let_go_ && std::chrono::steady_clock::now() < give_up) {
                changed_.wait_for(lock, std::chrono::milliseconds(5));
              }
              if (cancel.load()) cancelled_.push_back(key);
              return static_cast<int>(key.size());
            }};
  }
  bool WaitStarted(const std::string& key, int times = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::count(started_.begin(), started_.end(), key) >= times;
    });
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  std::vector<std::string> cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::vector<std::string> cancelled_;
  bool let_go_ = false;
};

bool WaitIdle(WorkQueue<int>& queue) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (queue.Busy()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> Keys(const std::vector<WorkQueue<int>::Answer>& answers) {
  std::vector<std::string> keys;
  for (const auto& answer : answers) keys.push_back(answer.first);
  return keys;
}

TEST(WorkQueue, TheLatestRequestWins) {
  HeldWork held;
  WorkQueue<int> queue;
  queue.Ask({held.For("a"), held.For("b")});
  ASSERT_TRUE(held.WaitStarted("a"));
  // b was queued only: dropped. a is not asked for: cancelled.
  queue.Ask({held.For("cc")});
  held.LetGo();
  ASSERT_TRUE(WaitIdle(queue));
  EXPECT_EQ(held.started(), (std::vector<std::string>{"a", "cc"}));
  EXPECT_EQ(held.cancelled(), std::vector<std::string>{"a"});
  const auto answers = queue.Collect();
  ASSERT_EQ(Keys(answers), std::vector<std::string>{"cc"});
  EXPECT_EQ(answers[0].second, 2);
  EXPECT_TRUE(queue.Collect().empty());
}

TEST(WorkQueue, TheRunningPieceAskedForAgainGoesOnOnce) {
  HeldWork held;
  WorkQueue<int> queue;
  queue.Ask({held.For("one")});
  ASSERT_TRUE(held.WaitStarted("one"));
  queue.Ask({held.For("two"), held.For("one")});
  held.LetGo();
  ASSERT_TRUE(WaitIdle(queue));
  EXPECT_TRUE(held.cancelled().empty());
  EXPECT_EQ(held.started(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Keys(queue.Collect()), (std::vector<std::string>{"one", "two"}));
}

// A restart cancels the running piece; asking for its key again right after must run it
// again, not count on the cancelled run, whose answer is dropped.
TEST(WorkQueue, AKeyAskedForAfterARestartRunsAgain) {
  HeldWork held;
  WorkQueue<int> queue;
  queue.Ask({held.For("dir")});
  ASSERT_TRUE(held.WaitStarted("dir"));
  queue.Restart();
  queue.Ask({held.For("dir")});
  ASSERT_TRUE(held.WaitStarted("dir", 2));
  held.LetGo();
  ASSERT_TRUE(WaitIdle(queue));
  EXPECT_EQ(held.cancelled(), std::vector<std::string>{"dir"});
  EXPECT_EQ(Keys(queue.Collect()), std::vector<std::string>{"dir"});
}

TEST(WorkQueue, ARestartDropsAnswersNotCollected) {
  WorkQueue<int> queue;
  queue.Ask({{"x", [](const std::atomic<bool>&) { return std::optional<int>(1); }},
             {"none", [](const std::atomic<bool>&) { return std::optional<int>(); }}});
  ASSERT_TRUE(WaitIdle(queue));
  queue.Restart();
  EXPECT_TRUE(queue.Collect().empty());
  queue.Ask({{"y", [](const std::atomic<bool>&) { return std::optional<int>(2); }},
             {"none", [](const std::atomic<bool>&) { return std::optional<int>(); }}});
  ASSERT_TRUE(WaitIdle(queue));
  // An empty answer is none.
  EXPECT_EQ(Keys(queue.Collect()), std::vector<std::string>{"y"});
}

TEST(WorkQueue, DestroyingItStopsTheRunningPiece) {
  HeldWork held;
  {
    WorkQueue<int> queue;
    queue.Ask({held.For("long"), held.For("never")});
    ASSERT_TRUE(held.WaitStarted("long"));
  }
  EXPECT_EQ(held.cancelled(), std::vector<std::string>{"long"});
  EXPECT_EQ(held.started(), std::vector<std::string>{"long"});
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// The wake written after the key wait read the counter: the wait must drain it, else
// every later poll returns at once and the key wait spins.
TEST(WorkQueue, AWakeLandingAfterTheCountDoesNotKeepTheWaitAwake) {
  WorkQueue<int> queue;
  queue.Ask({{"x", [](const std::atomic<bool>&) { return std::optional<int>(1); }}});
  ASSERT_TRUE(WaitIdle(queue));
  HeadlessConsole console;
  console.Start();
  console.PushChangeWait(1000);
  EXPECT_EQ(console.WaitKey(), key::kChanged);
  // The late write of a piece whose count was already seen.
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(BackgroundWakeFd(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
  console.PushChangeWait(50);
  console.PushKey('x');
  EXPECT_EQ(console.WaitKey(), 'x');
  EXPECT_FALSE(Readable(BackgroundWakeFd()));
}

}  // namespace work_queue_test

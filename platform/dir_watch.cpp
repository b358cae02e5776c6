#include "platform/dir_watch.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "platform/diagnostic.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"

namespace {

// What changes a listing: entries coming, going or being renamed, and any write or
// change of attributes of an entry (or of a watched archive file itself).
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// After these the watch no longer follows what its path names.
constexpr std::uint32_t kWatchGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

constexpr char kLimitMessage[] =
    "QIM: no more directories can be watched for changes (system limit, see "
    "fs.inotify.max_user_watches); listings not watched are read again when entered.\n";

struct Watch {
  std::uint64_t serial = 0;
  std::uint64_t changes = 0;
  int users = 0;  // path texts that resolve to it
};

struct WatchState {
  int fd = -1;
  bool limit_logged = false;
  std::uint64_t next_serial = 1;
  std::uint64_t news = 0;
  std::unordered_map<std::string, int> wd_of;  // DOS path text -> watch descriptor
  std::unordered_map<int, Watch> watches;      // watch descriptor -> watch
  std::unordered_map<std::uint64_t, int> wd_by_serial;
};

WatchState& State() {
  static WatchState state;
  return state;
}

void LogLimitOnce() {
  WatchState& s = State();
  if (s.limit_logged) return;
  s.limit_logged = true;
  WriteDiagnostic(kLimitMessage);
}

// Forgets a watch and every path text that used it; the kernel's watch goes too unless it
// is gone already.
void DropWatch(int wd, bool remove_from_kernel) {
  WatchState& s = State();
  auto it = s.watches.find(wd);
  if (it == s.watches.end()) return;
  s.wd_by_serial.erase(it->second.serial);
  s.watches.erase(it);
  std::erase_if(s.wd_of, [wd](const auto& entry) { return entry.second == wd; });
  if (remove_from_kernel && s.fd >= 0) inotify_rm_watch(s.fd, wd);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

DirWatchMark DirWatchMarkNow(std::string_view dos_text) {
  WatchState& s = State();
  // What happened before the mark is in the read that follows it.
  DirWatchCollect();
  if (int error = InjectedFault(PlatformCall::kWatch)) {
    if (error == ENOSPC || error == EMFILE) LogLimitOnce();
    return {};
  }
  if (s.fd < 0) {
    s.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) LogLimitOnce();
      return {};
    }
  }
  std::string text(dos_text);
  std::string host;
  if (DosPathToHost(text, host) != 0) return {};
  // Added again each time: the kernel gives the watch of whatever the path names now,
  // the known one while it is the same directory.
  int wd = inotify_add_watch(s.fd, host.c_str(), kWatchMask);
  if (wd < 0) {
    if (errno == ENOSPC || errno == ENOMEM) LogLimitOnce();
    return {};
  }
  auto known = s.wd_of.find(text);
  const bool same = known != s.wd_of.end() && known->second == wd;
  if (known != s.wd_of.end() && !same) {
    // The path names another directory now: the old watch loses a user.
    int old = known->second;
    s.wd_of.erase(known);
    auto w = s.watches.find(old);
    if (w != s.watches.end() && --w->second.users <= 0) DropWatch(old, true);
  }
  auto [it, added] = s.watches.try_emplace(wd);
  Watch& w = it->second;
  if (added) {
    w.serial = s.next_serial++;
    s.wd_by_serial[w.serial] = wd;
  }
  if (!same) {
    ++w.users;
    s.wd_of[text] = wd;
  }
  return {w.serial, w.changes};
}

bool DirWatchUnchanged(const DirWatchMark& mark) {
  if (mark.serial == 0) return false;
  DirWatchCollect();
  WatchState& s = State();
  auto by_serial = s.wd_by_serial.find(mark.serial);
  if (by_serial == s.wd_by_serial.end()) return false;
  return s.watches.at(by_serial->second).changes == mark.changes;
}

void DirWatchKeepOnly(const std::vector<std::string>& dos_texts) {
  WatchState& s = State();
  std::unordered_set<std::string> keep(dos_texts.begin(), dos_texts.end());
  std::vector<std::string> unused;
  for (const auto& [text, wd] : s.wd_of) {
    if (!keep.contains(text)) unused.push_back(text);
  }
  for (const std::string& text : unused) {
    int wd = s.wd_of.at(text);
    s.wd_of.erase(text);
    Watch& w = s.watches.at(wd);
    if (--w.users <= 0) DropWatch(wd, true);
  }
}

void DirWatchReset() {
  WatchState& s = State();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.wd_of.clear();
  s.watches.clear();
  s.wd_by_serial.clear();
}

int DirWatchFd() {
  return State().fd;
}

bool DirWatchCollect() {
  WatchState& s = State();
  if (s.fd < 0) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = ::read(s.fd, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: anything may have changed.
        for (auto& [wd, w] : s.watches) ++w.changes;
        changed = true;
        continue;
      }
      auto it = s.watches.find(event->wd);
      if (it == s.watches.end()) continue;  // a watch already given up
      ++it->second.changes;
      changed = true;
      if (event->mask & kWatchGone) DropWatch(event->wd, (event->mask & IN_IGNORED) == 0);
    }
  }
  if (changed) ++s.news;
  return changed;
}

std::uint64_t DirWatchNews() {
  DirWatchCollect();
  return State().news;
}

int DirWatchCount() {
  return static_cast<int>(State().watches.size());
}

void ChangeDebounce::Note() {
  std::int64_t now = NowMs();
  if (!waiting_) {
    waiting_ = true;
    first_ms_ = now;
  }
  last_ms_ = now;
}

int ChangeDebounce::WaitMs() const {
  if (!waiting_) return -1;
  std::int64_t due = std::min(last_ms_ + kQuietMs, first_ms_ + kLongestMs);
  return static_cast<int>(std::max<std::int64_t>(0, due - NowMs()));
}

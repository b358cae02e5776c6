#include "platform/change_news.h"

#include "platform/work_thread.h"

void ChangeNews::Skip() {
  seen_watch_ = DirWatchNews();
}

int ChangeNews::DueInMs() {
  if (std::uint64_t news = DirWatchNews(); news != seen_watch_) {
    seen_watch_ = news;
    debounce_.Note();
  }
  // A finished task's result waits for the idle work, so it is reported at once.
  if (std::uint64_t background = BackgroundNews(); background != seen_background_) {
    seen_background_ = background;
    DrainBackgroundWake();
    return 0;
  }
  const int wait = debounce_.WaitMs();
  if (wait == 0) debounce_.Clear();
  return wait;
}

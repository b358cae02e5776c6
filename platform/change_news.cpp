#include "platform/change_news.h"

#include "platform/background_news.h"

void ChangeNews::Skip() {
  seen_watch_ = DirWatchNews();
}

int ChangeNews::DueInMs() {
  if (std::uint64_t news = DirWatchNews(); news != seen_watch_) {
    seen_watch_ = news;
    debounce_.Note();
  }
  // A finished task's result waits for the idle work, so it is reported at once. The
  // wake descriptor is drained by the key wait's poll, not here: its write may land
  // after this read of the counter.
  if (std::uint64_t background = BackgroundNews(); background != seen_background_) {
    seen_background_ = background;
    return 0;
  }
  const int wait = debounce_.WaitMs();
  if (wait == 0) debounce_.Clear();
  return wait;
}

/*
 * Tracks long work through file-scope state shared by scoped objects and free functions. A notice
 * appears only after a delay and refreshes at a limited rate. An entry counter reads the clock
 * only once per batch. Two nesting scopes poll the keyboard so the user can stop or interrupt the
 * work. Each scope keeps a depth count, so only the outermost one resets its flag and first check
 * time, and inner scopes share its answer. All pacing comes from one WorkTiming value that tests
 * may replace.
 */
#include "ui/work_progress.h"

#include <chrono>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "ui/confirm_pane.h"
#include "ui/keys.h"
#include "ui/notice_pane.h"
#include "ui/screen.h"

namespace {

WorkTiming timing;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The counting scope's notice and count.
ProgressNotice* counting_notice = nullptr;
std::int64_t entries_read = 0;

// The stoppable work going on.
int work_depth = 0;
const char* work_question = nullptr;
bool work_stopped = false;
std::int64_t next_check_ms = 0;

}  // namespace

std::string GroupedNumberText(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of digits left is a multiple of three: for
    // 1234567 (7 digits), commas go before i=1 and i=4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return n < 0 ? "-" + text : text;
}

// A total of 0 or less reports 100% without dividing; done 1024 of total 4096 gives 25%.
std::string BytesDoneText(std::int64_t done, std::int64_t total) {
  // A file that grew while it was copied is 100% done, not more.
  const std::int64_t percent =
      total > 0 ? (done >= total ? 100 : static_cast<std::int64_t>(done * 100.0 / total)) : 100;
  return GroupedNumberText(done) + " of " + GroupedNumberText(total) + " bytes (" +
         std::to_string(percent) + "%)";
}

void SetWorkTiming(const WorkTiming& new_timing) {
  timing = new_timing;
}

const WorkTiming& CurrentWorkTiming() {
  return timing;
}

ProgressNotice::ProgressNotice(std::string heading, bool at_once)
    : heading_(std::move(heading)), started_ms_(NowMs()) {
  // Without a screen no pane is made, and the later calls do nothing.
  if (at_once && ScreenPaneP() != nullptr) {
    pane_ = new NoticePane(nullptr, heading_.c_str());
    shown_ms_ = started_ms_;
  }
}

ProgressNotice::~ProgressNotice() {
  delete pane_;
}

bool ProgressNotice::MDueI() {
  if (ScreenPaneP() == nullptr) return false;
  const std::int64_t now = NowMs();
  // Before the first showing, the delay counts from construction; after it, from the last figures
  // shown.
  if (pane_ == nullptr) return now - started_ms_ >= timing.show_after_ms;
  return now - shown_ms_ >= timing.update_ms;
}

void ProgressNotice::MShowFiguresV(const std::string& figures) {
  if (ScreenPaneP() == nullptr) return;
  const std::string text = heading_ + "\n\n" + figures;
  if (pane_ == nullptr) {
    pane_ = new NoticePane(nullptr, text.c_str());
  } else {
    pane_->MSetTextV(text.c_str());
  }
  shown_ms_ = NowMs();
}

EntryCountScope::EntryCountScope(ProgressNotice* notice)
    : outer_notice_(counting_notice), outer_count_(entries_read) {
  counting_notice = notice;
  entries_read = 0;
}

EntryCountScope::~EntryCountScope() {
  counting_notice = outer_notice_;
  entries_read = outer_count_;
}

void CountEntryReadV() {
  ++entries_read;
  // The clock is read once per batch of entries: a read finds millions.
  if (counting_notice == nullptr || entries_read % 1024 != 0) return;
  if (counting_notice->MDueI()) {
    counting_notice->MShowFiguresV(GroupedNumberText(entries_read) + " entries read.");
  }
}

StoppableWork::StoppableWork(const char* question) {
  // The post-increment lets only the outermost scope set the question and clear the stop flag.
  if (work_depth++ > 0) return;
  work_question = question;
  work_stopped = false;
  next_check_ms = NowMs() + timing.first_check_ms;
}

StoppableWork::~StoppableWork() {
  if (--work_depth > 0) return;
  work_question = nullptr;
  work_stopped = false;
}

bool WorkStopRequestedI() {
  if (work_depth == 0) return false;
  if (work_stopped) return true;
  const std::int64_t now = NowMs();
  if (now < next_check_ms) return false;
  next_check_ms = now + timing.check_ms;
  if (ScreenPaneP() == nullptr) return false;
  // Keys are examined one at a time until none is waiting; every key but quit is taken, so keys
  // other than Esc and resize are dropped.
  while (const std::uint16_t key = LookKeyI()) {
    if (key == key::kQuit) {
      // Left for the loop that ends the program.
      work_stopped = true;
      return true;
    }
    TakeKeyI();
    if (key == key::kResize) {
      ScreenResizedV();
    } else if (key == key::kEsc) {
      // A No reply leaves the flag false, so the work goes on and a later Esc asks again.
      work_stopped = ConfirmYesNoI(work_question) == Reply::kAccepted;
      // Time spent on the question is not work.
      next_check_ms = NowMs() + timing.check_ms;
      return work_stopped;
    }
  }
  return false;
}

bool WorkStoppedI() {
  return work_depth > 0 && work_stopped;
}

namespace {
int interrupt_depth = 0;
bool interrupted = false;
std::int64_t next_interrupt_check_ms = 0;
}  // namespace

InterruptibleWork::InterruptibleWork() {
  if (interrupt_depth++ > 0) return;
  interrupted = false;
  next_interrupt_check_ms = NowMs() + timing.first_check_ms;
}

InterruptibleWork::~InterruptibleWork() {
  if (--interrupt_depth == 0) interrupted = false;
}

bool InterruptRequestedI() {
  if (interrupt_depth == 0) return false;
  if (interrupted) return true;
  const std::int64_t now = NowMs();
  if (now < next_interrupt_check_ms) return false;
  next_interrupt_check_ms = now + timing.check_ms;
  if (ScreenPaneP() == nullptr) return false;
  // Only one key is looked at per check, and only Esc is taken, so other typed keys stay queued.
  const std::uint16_t key = LookKeyI();
  if (key == key::kEsc) {
    TakeKeyI();
    interrupted = true;
  } else if (key == key::kQuit) {
    // Left for the loop that ends the program.
    interrupted = true;
  }
  return interrupted;
}

bool WorkInterruptedI() {
  return interrupt_depth > 0 && interrupted;
}

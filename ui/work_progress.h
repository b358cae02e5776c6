#pragma once

#include <cstdint>
#include <string>

class NoticePane;

// Long work shows how far it got and can be stopped: a notice whose figures are
// updated a few times a second, and a check for Esc that asks whether to stop.

// The digits grouped by thousands: 3000000000 -> "3,000,000,000".
std::string GroupedNumberText(std::int64_t n);
// "1,024 of 4,096 bytes (25%)".
std::string BytesDoneText(std::int64_t done, std::int64_t total);

// How often the work looks at the clock, the keyboard and the screen, in milliseconds.
struct WorkTiming {
  // A notice made to show late appears once the work has lasted this long, so that
  // quick work (one small file of many) paints nothing.
  int show_after_ms = 300;
  // New figures at most this often.
  int update_ms = 250;
  // The keyboard is first looked at after this long, then at most this often.
  int first_check_ms = 100;
  int check_ms = 50;
};
// Tests make the work look and show at once; the default timing is restored by
// passing a default WorkTiming.
void SetWorkTiming(const WorkTiming& timing);
const WorkTiming& CurrentWorkTiming();

// A notice over long work: the heading, an empty line and the latest figures. While
// the screen is down it shows nothing.
class ProgressNotice {
 public:
  // At once: shown now (with the heading alone); otherwise only when the first figures
  // come after show_after_ms.
  ProgressNotice(std::string heading, bool at_once);
  ~ProgressNotice();
  ProgressNotice(const ProgressNotice&) = delete;
  ProgressNotice& operator=(const ProgressNotice&) = delete;

  // True when new figures should be shown now. Cheap: callers ask often.
  bool MDueI();
  // Shows the figures below the heading.
  void MShowFiguresV(const std::string& figures);

 private:
  std::string heading_;
  NoticePane* pane_ = nullptr;
  std::int64_t started_ms_;
  std::int64_t shown_ms_ = -1;
};

// Counts the entries a directory read finds; the reading notice shows the count.
// The counter runs while a counting scope lives; a nested scope counts for its own
// notice and then gives the count back to the outer one.
class EntryCountScope {
 public:
  explicit EntryCountScope(ProgressNotice* notice);
  ~EntryCountScope();
  EntryCountScope(const EntryCountScope&) = delete;
  EntryCountScope& operator=(const EntryCountScope&) = delete;

 private:
  ProgressNotice* outer_notice_;
  std::int64_t outer_count_;
};
// One more entry read.
void CountEntryReadV();

// One operation the user may stop with Esc. Operations nest (a copy deletes the
// directory a copied one replaces): the outermost one holds the question and the
// answer.
class StoppableWork {
 public:
  // The question asked when Esc comes, for example "Stop copying?".
  explicit StoppableWork(const char* question);
  ~StoppableWork();
  StoppableWork(const StoppableWork&) = delete;
  StoppableWork& operator=(const StoppableWork&) = delete;
};

// True once the user chose to stop the work going on (or the program is asked to
// end). Looks at the keyboard at most every check_ms: Esc asks the question, and Yes
// stops; other keys typed meanwhile are dropped, a new terminal size is taken. Outside
// stoppable work always false.
bool WorkStopRequestedI();
// True once the work going on was stopped; does not look at the keyboard.
bool WorkStoppedI();

// Work that Esc simply ends (a search): no question is asked.
class InterruptibleWork {
 public:
  InterruptibleWork();
  ~InterruptibleWork();
  InterruptibleWork(const InterruptibleWork&) = delete;
  InterruptibleWork& operator=(const InterruptibleWork&) = delete;
};

// True once Esc came (taken) or the program is asked to end during interruptible work.
// Looks at the keyboard at most every check_ms, after first_check_ms; other keys stay
// for later (typed ahead into the search). Outside such work always false.
bool InterruptRequestedI();
// True once the interruptible work going on was interrupted; does not look.
bool WorkInterruptedI();

// The job side of Pane: delivery, handing jobs to children, the modal loop and
// follow-ups.
#include "core/errors.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "ui/keys.h"
#include "ui/notice_pane.h"
#include "ui/pane.h"
#include "ui/region.h"

namespace {

constexpr char kLowOnStack[] = "Low on stack.\nPress [Esc] key several times to quit some dialogs.";
// Bytes of stack a loop wants left before it handles a key.
constexpr int kStackWanted = 1000;

Pane* DefaultLoopNotice(const char* text) {
  return new NoticePane(nullptr, text);
}

LoopNoticeFn loop_notice = DefaultLoopNotice;
int loop_depth = 0;
Pane* idle_owner = nullptr;
IdleWorkFn idle_work = nullptr;

// Counts the display jobs panes handled: a job that drew nothing leaves this as it was.
long display_jobs = 0;

// Counts the loops on the stack.
class LoopDepth {
 public:
  LoopDepth() { ++loop_depth; }
  ~LoopDepth() { --loop_depth; }
  LoopDepth(const LoopDepth&) = delete;
  LoopDepth& operator=(const LoopDepth&) = delete;
};

// Shows the notice and waits for Esc, the only key it accepts. Returns Esc, or
// key::kQuit when the program is asked to end meanwhile.
std::uint16_t WaitForEscape() {
  Pane* notice = loop_notice(kLowOnStack);
  std::uint16_t key;
  for (;;) {
    key = WaitKeyI();
    if (key == key::kEsc || key == key::kQuit) break;
    if (key == key::kResize) ScreenResizedV();
  }
  delete notice;
  return key;
}

void ShowRequestedCursor() {
  const ScreenState& s = Screen();
  if (s.cursor_shape == CursorShape::kNone || s.cursor_x < 0 || s.cursor_y < 0) return;
  TheConsole().SetCursor(s.cursor_x, s.cursor_y, s.cursor_shape);
}

void HideCursor() {
  ScreenState& s = Screen();
  TheConsole().SetCursor(s.cursor_x < 0 ? 0 : s.cursor_x, s.cursor_y < 0 ? 0 : s.cursor_y,
                         CursorShape::kNone);
  s.cursor_x = s.cursor_y = -1;
}

}  // namespace

bool CoversCellI(const Pane* pane, int x, int y) {
  int ox, oy;
  pane->AbsoluteOriginV(ox, oy);
  return x >= ox && y >= oy && x < ox + pane->width() && y < oy + pane->height();
}

bool PressOutsideI(const Job* job, const Pane* pane) {
  if (!IsMouseJob(job)) return false;
  const MouseEvent mouse = MouseReport();
  return mouse.action == MouseAction::kPress && !CoversCellI(pane, mouse.x, mouse.y);
}

void SetLoopNoticeV(LoopNoticeFn notice) {
  loop_notice = notice != nullptr ? notice : DefaultLoopNotice;
}

void SetIdleWorkV(Pane* owner, IdleWorkFn work) {
  idle_owner = work != nullptr ? owner : nullptr;
  idle_work = work;
}

void ClearIdleWorkV(Pane* owner) {
  if (idle_owner == owner) SetIdleWorkV(nullptr, nullptr);
}

void Pane::MSetJobV(Job* job) {
  if (job == nullptr || job == job_.get()) return;
  job_ = ShareRef(job);
}

int Pane::MDeliverI() {
  if (!job_->pending()) return 0;
  switch (job_->kind()) {
    case JobKind::kDisplay:
      if (!visible()) return 0;
      ++display_jobs;
      return MHandleJobI();
    case JobKind::kKey:
    case JobKind::kMenuListing:
      return MHandleJobI();
    default:
      return 0;
  }
}

int Pane::MRunJobI(Ref<Job>& job) {
  Ref<Job> saved = job_;
  job_ = job;
  int result = MDeliverI();
  job = job_;
  job_ = std::move(saved);
  return result;
}

int Pane::MPassToI(Pane* child) {
  Ref<Job> saved = child->job_;
  child->job_ = job_;
  int result = 0;
  if (job_->pending()) {
    switch (job_->kind()) {
      case JobKind::kKey:
      case JobKind::kMenuListing:
        if (child->active_ != 0) result = child->MDeliverI();
        break;
      case JobKind::kDisplay: {
        if (!child->visible() || child->width() <= 0 || child->height() <= 0) break;
        if (!ClipToChildI(child->job_, child->bounds())) break;
        const int x = child->rect_.x1;
        const int y = child->rect_.y1;
        child->job_->region() = OffsetRegion(child->job_->region().get(), -x, -y);
        result = child->MDeliverI();
        child->job_->region() = OffsetRegion(child->job_->region().get(), x, y);
        RestoreAfterChildV(child->job_);
        break;
      }
      default:
        result = child->MDeliverI();
        break;
    }
  }
  job_ = child->job_;
  child->job_ = std::move(saved);
  return result;
}

int Pane::MLoopI(int self_contained) {
  LoopDepth depth;
  int result = 0;
  while (result == 0) {
    if (idle_owner == this) idle_work(this);
    ShowRequestedCursor();
    std::uint16_t key = WaitKeyI();
    if (key == key::kResize) {
      HideCursor();
      ScreenResizedV();
      continue;
    }
    // Changes on disk are the idle work's business, done at the loop's top.
    if (key == key::kChanged) continue;
    if (key == key::kQuit) {
      // The program is asked to end: every loop backs out as if abandoned.
      HideCursor();
      return 2;
    }
    if (loop_depth > kMaxLoopDepth || !StackRoomI(kStackWanted)) {
      key = WaitForEscape();
      if (key == key::kQuit) {
        HideCursor();
        return 2;
      }
    }
    if (key == key::kMouse) {
      // A press outside a popup closes it as Esc does; the rest of the mouse
      // outside it is nothing to it.
      const MouseEvent mouse = MouseReport();
      if (!CoversCellI(this, mouse.x, mouse.y)) {
        if (mouse.action != MouseAction::kPress) continue;
        key = key::kEsc;
      }
    }
    Ref<Job> job = Job::MakeKeyU(key);
    const int cursor_x = Screen().cursor_x, cursor_y = Screen().cursor_y;
    const CursorShape cursor_shape = Screen().cursor_shape;
    const long paints = display_jobs;
    HideCursor();
    result = MRunJobI(job);
    // A job that drew nothing (a release, a click on a frame) left the screen as it was:
    // the text cursor stays where it was instead of hiding until the next key.
    if (result == 0 && display_jobs == paints && Screen().cursor_x < 0) {
      ScreenState& s = Screen();
      s.cursor_x = cursor_x;
      s.cursor_y = cursor_y;
      s.cursor_shape = cursor_shape;
    }
    if (result == 0) result = MFollowUpI(job, self_contained);
  }
  return result;
}

int Pane::MFollowUpI(Ref<Job>& job, int self_contained) {
  int result = 0;
  for (;;) {
    Job* follow_up = job->follow_up();
    if (follow_up == nullptr || follow_up->state() == Job::kConsumed) break;
    if (follow_up->state() == Job::kPending) {
      job = ShareRef(follow_up);
      result = MRunJobI(job);
      continue;
    }
    if (self_contained == 0) {
      job_ = Job::WithFollowUpU(job_, Job::WithStateU(ShareRef(follow_up), follow_up->state() - 1));
    }
    result = 3;
    break;
  }
  return result;
}

int Pane::MRunI() {
  MFitV();
  MShowV();
  int result = MLoopI(1);
  MHideV();
  return result;
}

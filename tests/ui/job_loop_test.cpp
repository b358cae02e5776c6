/*
 * Tests how a pane's loop reads keys from the headless console and delivers each one as a job to
 * `on_key` handlers. `MLoopI` and `MRunI` keep reading while a handler returns 0, and end with the
 * first nonzero result. A handler can replace its pane's job with `MSetJobV`, adding a follow-up
 * whose state counts the loops it must leave before it is delivered. That is how a menu's choice
 * reaches the window only after the menu has closed. Further tests cover delivery to children,
 * quitting, the nesting limit, the cursor while waiting, and resizing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/key_decoder.h"
#include "ui/keys.h"
#include "ui/pane.h"
#include "ui_test_support.h"

namespace job_loop_test {

class JobLoopTest : public ScreenTest {
 protected:
  // Clears the key a previous test may have looked at, so it is not delivered here as this test's
  // first key.
  void SetUp() override { ClearPendingKeyV(); }
  void TearDown() override {
    // The deep-nesting test installs a notice factory that writes to a static vector; resetting it
    // keeps later tests from opening notice panes.
    SetLoopNoticeV(nullptr);
    ScreenTest::TearDown();
  }

  // A window over the whole screen whose handler ends the loop with 2 on Esc.
  std::unique_ptr<TestPane> Window() {
    auto window = std::make_unique<TestPane>(nullptr, 'w');
    window->MFillParentV();
    window->on_key = EndOnEsc;
    return window;
  }

  // Any other key returns 0 without consuming, so the loop keeps running; Esc is consumed and its
  // 2 becomes the loop's result, as every test expects from `MLoopI(1)`.
  static int EndOnEsc(TestPane& pane) {
    if (pane.job()->low() != key::kEsc) return 0;
    pane.Consume();
    return 2;
  }

  void Push(const std::string& keys) {
    // One key per character: the tests rely on '\r' arriving as `key::kEnter` and '\x1b' as
    // `key::kEsc`.
    for (char c : keys) console_.PushKey(static_cast<std::uint8_t>(c));
  }
};

// Opens a popup that runs a loop that is not self-contained, as a menu does,
// and takes its processed job over when it closes.
int RunMenu(TestPane& opener, std::function<int(TestPane&)> on_key) {
  auto* menu = new TestPane(nullptr, 'm');
  menu->on_key = std::move(on_key);
  menu->best_size = [](size_t, XY) { return XY(10, 3); };
  menu->MFitV();
  menu->MShowV();
  // The loop's result is returned to the caller, and its last job, which may carry a chosen
  // follow-up, is handed to the opener below.
  int result = menu->MLoopI(0);
  menu->MHideV();
  // This must happen before the delete, so that the opener's loop delivers any follow-up once the
  // menu is hidden and gone.
  opener.MSetJobV(menu->job());
  delete menu;
  return result;
}

// A menu handler: Enter chooses the command key with a follow-up for `loops`
// loops further out; Esc abandons.
std::function<int(TestPane&)> Chooser(std::uint16_t command, int loops) {
  return [command, loops](TestPane& menu) {
    if (menu.job()->low() == key::kEsc) {
      menu.Consume();
      return 2;
    }
    if (menu.job()->low() != key::kEnter) return 0;
    menu.Consume();
    // The state is the number of loops the chosen key must leave before delivery. For example, 1
    // from a top menu reaches the window's loop, and 2 from a submenu passes the menu's loop as
    // well.
    Ref<Job> chosen = Job::WithStateU(Job::MakeKeyU(command), loops);
    // The menu's own consumed job is kept and the choice rides on it as a follow-up; the loop that
    // sees it ends with 3, as the submenu test records.
    Ref<Job> with = Job::WithFollowUpU(ShareRef(menu.job()), chosen);
    menu.MSetJobV(with.get());
    return 0;
  };
}

TEST_F(JobLoopTest, UntakenKeysKeepTheLoopRunning) {
  auto window = Window();
  Push("xy\x1b");
  // 'x' and 'y' are not consumed and return 0, so the loop keeps running until Esc ends it; all
  // three keys are recorded.
  EXPECT_EQ(window->MLoopI(1), 2);
  EXPECT_EQ(window->keys, (std::vector<int>{'x', 'y', key::kEsc}));
}

TEST_F(JobLoopTest, RunFitsShowsLoopsAndHides) {
  auto window = Window();
  window->MShowV();
  auto popup = std::make_unique<TestPane>(nullptr, 'p');
  popup->best_size = [](size_t, XY) { return XY(10, 3); };
  std::string seen;
  popup->on_key = [&](TestPane& pane) {
    seen = Row(1, 0, 10);
    pane.Consume();
    return pane.job()->low() == key::kEnter ? 1 : 0;
  };
  Push("a\r");
  // The popup has no rectangle of its own: `MRunI` sizes it from `best_size` (10 by 3), shows it,
  // loops, and hides it; Enter ends the loop with 1.
  EXPECT_EQ(popup->MRunI(), 1);
  EXPECT_EQ(seen, "pppppppppp");           // shown while its loop ran
  EXPECT_EQ(Row(1, 0, 10), "wwwwwwwwww");  // hidden again: the window repainted it
  EXPECT_FALSE(popup->visible());
}

TEST_F(JobLoopTest, DeliveryFollowsKindStateActivityAndVisibility) {
  auto window = Window();
  auto* back = new TestPane(window.get(), 'a');
  auto* front = new TestPane(window.get(), 'b');
  window->MAddChildV(back);
  window->MAddChildV(front);
  // Both children cover the same area; `front` was added last, and only it is expected to get key
  // jobs.
  back->MSetRectV(0, 0, 9, 9);
  front->MSetRectV(0, 0, 9, 9);
  struct Case {
    Job* job;
    std::size_t back_keys, front_keys;
  };
  Ref<Job> key = Job::MakeKeyU('k');
  Ref<Job> consumed = Job::WithStateU(Job::MakeKeyU('c'), Job::kConsumed);
  Ref<Job> later = Job::WithStateU(Job::MakeKeyU('l'), 1);
  Ref<Job> group = Job::MakeGroupU(1, nullptr, 0, nullptr, nullptr);
  // These are a plain key, a key already consumed, a key whose state 1 is meant for a loop further
  // out, and a group job. Only 'k' reaches any handler.
  for (Job* job : {key.get(), consumed.get(), later.get(), group.get()}) {
    Ref<Job> run = ShareRef(job);
    window->MRunJobI(run);
  }
  EXPECT_TRUE(back->keys.empty());  // inactive: no key job
  EXPECT_EQ(front->keys, (std::vector<int>{'k'}));
  EXPECT_EQ(window->keys, (std::vector<int>{'k'}));

  // A hidden but active child still gets keys, and no display job.
  front->MHideV();
  // The paint count is taken while `front` is hidden; showing the window sends a display job that
  // must skip it, so row 0 shows `back`'s 'a'.
  int paints = front->paints;
  Ref<Job> again = Job::MakeKeyU('h');
  window->MRunJobI(again);
  EXPECT_EQ(front->keys, (std::vector<int>{'k', 'h'}));
  window->MShowV();
  EXPECT_EQ(front->paints, paints);
  EXPECT_EQ(Row(0, 0, 10), "aaaaaaaaaa");

  // A child that takes the job is seen by the parent and the children after it.
  front->on_key = [](TestPane& pane) {
    pane.Consume();
    return 4;
  };
  Ref<Job> taken = Job::MakeKeyU('t');
  // The child's result becomes the result of `MRunJobI`, and the job it consumed stays consumed.
  EXPECT_EQ(window->MRunJobI(taken), 4);
  EXPECT_EQ(taken->state(), Job::kConsumed);
  EXPECT_EQ(window->keys.back(), 'h');                // the window saw it consumed
  // After a run, the window holds the screen's idle job again instead of the job it delivered.
  EXPECT_EQ(window->job(), Screen().idle_job.get());  // its own job is back
}

TEST_F(JobLoopTest, MenuChoiceArrivesAfterTheMenuClosed) {
  auto window = Window();
  std::size_t panes_when_chosen = 0;
  window->on_key = [&](TestPane& pane) {
    switch (pane.job()->low()) {
      case 'm':
        pane.Consume();
        RunMenu(pane, Chooser('c', 1));
        return 0;
      case 'c':
        // When 'c' arrives, the screen pane has one child, the window: the menu was removed before
        // its choice was delivered.
        panes_when_chosen = ScreenPaneP()->children()->count();
        pane.Consume();
        return 0;
      default:
        return EndOnEsc(pane);
    }
  };
  // 'm' opens the menu; its loop reads '\r' and chooses; the window's loop gets the follow-up 'c'
  // and then Esc.
  Push("m\r\x1b");
  EXPECT_EQ(window->MLoopI(1), 2);
  EXPECT_EQ(window->keys, (std::vector<int>{'m', 'c', key::kEsc}));
  EXPECT_EQ(panes_when_chosen, 1u);
}

TEST_F(JobLoopTest, SubmenuChoiceTravelsOutThroughBothLoops) {
  auto window = Window();
  std::vector<std::string> events;
  window->on_key = [&](TestPane& pane) {
    switch (pane.job()->low()) {
      case 'm':
        pane.Consume();
        RunMenu(pane, [&](TestPane& menu) {
          if (menu.job()->low() == 's') {
            menu.Consume();
            // With 2 loops to leave, 'c' passes the submenu's loop, which returns 3, and then the
            // menu's loop before reaching the window.
            int inner = RunMenu(menu, Chooser('c', 2));
            events.push_back("submenu " + std::to_string(inner));
            return 0;
          }
          return Chooser('x', 1)(menu);
        });
        events.push_back("menu closed");
        return 0;
      case 'c':
        events.push_back("c");
        pane.Consume();
        return 0;
      default:
        return EndOnEsc(pane);
    }
  };
  Push("ms\r\x1b");
  EXPECT_EQ(window->MLoopI(1), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"submenu 3", "menu closed", "c"}));
}

TEST_F(JobLoopTest, SelfContainedLoopKeepsFollowUpsForFurtherOut) {
  auto window = Window();
  window->on_key = [&](TestPane& pane) {
    if (pane.job()->low() != 'm') return EndOnEsc(pane);
    pane.Consume();
    auto popup = std::make_unique<TestPane>(nullptr, 'p');
    popup->on_key = Chooser('c', 1);
    // Choosing ends `MRunI` with 3; the job handed over next still delivers no 'c' to the window,
    // as checked below.
    EXPECT_EQ(popup->MRunI(), 3);
    pane.MSetJobV(popup->job());
    return 0;
  };
  Push("m\r\x1b");
  EXPECT_EQ(window->MLoopI(1), 2);
  EXPECT_EQ(window->keys, (std::vector<int>{'m', key::kEsc}));  // no 'c'
}

TEST_F(JobLoopTest, FollowUpWithItsOwnFollowUp) {
  auto window = Window();
  Ref<Job> second = Job::MakeKeyU('2');
  // `first` carries its own follow-up, so delivering '1' is followed by '2' before the next
  // console key.
  Ref<Job> first = Job::WithFollowUpU(Job::MakeKeyU('1'), second);
  window->on_key = [&](TestPane& pane) {
    if (pane.job()->low() != 'g') return EndOnEsc(pane);
    Ref<Job> with =
        Job::WithFollowUpU(Job::WithStateU(ShareRef(pane.job()), Job::kConsumed), first);
    pane.MSetJobV(with.get());
    return 0;
  };
  Push("g\x1b");
  EXPECT_EQ(window->MLoopI(1), 2);
  EXPECT_EQ(window->keys, (std::vector<int>{'g', '1', '2', key::kEsc}));
}

TEST_F(JobLoopTest, QuitBacksOutOfEveryLoop) {
  auto window = Window();
  int inner = -1;
  window->on_key = [&](TestPane& pane) {
    if (pane.job()->low() != 'm') return 0;
    pane.Consume();
    inner = RunMenu(pane, Chooser('c', 1));
    return 0;
  };
  Push("m");
  // No Esc is pushed: the quit is read by the menu's loop, which returns 2, and the window's loop
  // then ends with 2 as well.
  console_.PushQuit();
  EXPECT_EQ(window->MLoopI(1), 2);
  EXPECT_EQ(inner, 2);
}

TEST_F(JobLoopTest, DeepNestingShowsTheNoticeAndAcceptsOnlyEsc) {
  // Static so that the lambda below, which captures nothing, can reach it; cleared because it
  // outlives each run.
  static std::vector<std::string> notices;
  notices.clear();
  SetLoopNoticeV([](const char* text) -> Pane* {
    notices.push_back(text);
    return new TestPane(nullptr, '!');
  });
  int deepest = 0;
  int opened = 0;
  std::function<int(TestPane&)> nest = [&](TestPane& pane) {
    if (pane.job()->low() != 'n') return EndOnEsc(pane);
    pane.Consume();
    ++opened;
    auto inner = std::make_unique<TestPane>(nullptr, 'i');
    inner->on_key = nest;
    // The window's loop counts as depth 1, so the pane opened by the nth nested 'n' runs loop n +
    // 1.
    int depth = opened + 1;
    deepest = std::max(deepest, depth);
    inner->MRunI();
    return 0;
  };
  auto window = Window();
  window->on_key = nest;
  Push(std::string(40, 'n') + "xy" + std::string(40, '\x1b'));
  EXPECT_EQ(window->MLoopI(1), 2);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Low on stack.\nPress [Esc] key several times to quit some dialogs.");
  // Loops 1 to 33 ran; in the 33rd every key waited for Esc.
  EXPECT_EQ(deepest, kMaxLoopDepth + 1);
  EXPECT_EQ(opened, kMaxLoopDepth);
  // Of the 82 keys, kMaxLoopDepth 'n's open loops. In loop 33, the next 'n', the remaining 'n's,
  // 'x' and 'y' wait for Esc. Then 33 Escs close the 33 loops, which leaves 40 - 33 = 7 Escs
  // unread.
  EXPECT_EQ(console_.PendingKeys(), 40u - (kMaxLoopDepth + 1));
}

TEST_F(JobLoopTest, CursorShowsOnlyWhileWaiting) {
  struct Field : TestPane {
    Field() : TestPane(nullptr, 'f') {}
    int MHandleJobI() override {
      if (job()->kind() == JobKind::kDisplay) {
        // The cursor is placed relative to the pane: (3, 1) in a pane whose corner is at (10, 10)
        // is screen cell (13, 11).
        MSetCursorV(3, 1, CursorShape::kUnderline, job()->region().get());
      }
      return TestPane::MHandleJobI();
    }
  };
  auto field = std::make_unique<Field>();
  field->on_key = EndOnEsc;
  field->MSetRectV(10, 10, 29, 12);
  field->MShowV();
  CursorShape shape_while_waiting = CursorShape::kNone;
  int x = -1, y = -1;
  // The fallback answers a wait on an empty script, so it samples the cursor at the moment the
  // loop is waiting for a key.
  console_.SetFallback([&] {
    shape_while_waiting = console_.Cursor();
    x = console_.CursorX();
    y = console_.CursorY();
    return key::kEsc;
  });
  EXPECT_EQ(field->MLoopI(1), 2);
  EXPECT_EQ(shape_while_waiting, CursorShape::kUnderline);
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, 11);
  // Once the loop ends, the cursor is hidden and the screen's cursor column is reset to -1.
  EXPECT_EQ(console_.Cursor(), CursorShape::kNone);
  EXPECT_EQ(Screen().cursor_x, -1);
}

// A popup that a small screen made as big as the screen is still a popup: when the screen
// grows again it takes its own size, not the whole screen.
TEST_F(JobLoopTest, APopupAsBigAsASmallScreenShrinksBackWhenTheScreenGrows) {
  auto window = Window();
  window->MShowV();
  Screen().anchor = Bounds::Of(5, 4, 14, 4);
  auto popup = std::make_unique<TestPane>(nullptr, 'p');
  popup->best_size = [](size_t, XY) { return XY(30, 12); };
  popup->MFitV();
  popup->MShowV();
  popup->on_key = EndOnEsc;
  // The 25 by 8 screen forces the 30 by 12 popup down to its own size; the return to 80 by 25 must
  // give back its best size rather than the whole screen.
  console_.PushResize(25, 8);
  console_.PushResize(80, 25);
  console_.PushKey(key::kEsc);
  EXPECT_EQ(popup->MLoopI(1), 2);
  EXPECT_EQ(popup->bounds().Width(), 30);
  EXPECT_EQ(popup->bounds().Height(), 12);
  EXPECT_EQ(window->bounds(), Bounds::Of(0, 0, 79, 24));
}

// The main window gets the whole new screen; a popup is fitted again next to the
// anchor it opened at, inside the new screen.
TEST_F(JobLoopTest, ResizeGivesTheMainWindowTheWholeScreenAndRefitsPopups) {
  struct Case {
    int columns, rows;
    Bounds popup;
  };
  // The anchor's row is 4. On 100 by 30 the popup fits below it, at rows 5 to 7. On 20 by 6 it
  // moves above, to rows 1 to 3. On 12 by 4 it also shifts left to columns 2 to 11, ending at the
  // screen's last column.
  for (Case c : {Case{100, 30, Bounds::Of(5, 5, 14, 7)}, Case{20, 6, Bounds::Of(5, 1, 14, 3)},
                 Case{12, 4, Bounds::Of(2, 0, 11, 2)}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    auto window = Window();
    window->MShowV();
    Screen().anchor = Bounds::Of(5, 4, 14, 4);
    auto popup = std::make_unique<TestPane>(nullptr, 'p');
    popup->best_size = [](size_t, XY) { return XY(10, 3); };
    popup->MFitV();
    EXPECT_EQ(popup->bounds(), Bounds::Of(5, 5, 14, 7));
    popup->MShowV();
    popup->on_key = EndOnEsc;
    console_.PushResize(c.columns, c.rows);
    console_.PushKey(key::kEsc);
    EXPECT_EQ(popup->MLoopI(1), 2);
    EXPECT_EQ(popup->keys, (std::vector<int>{key::kEsc}));  // the resize is no key
    const Bounds whole = Bounds::Of(0, 0, c.columns - 1, c.rows - 1);
    EXPECT_EQ(ScreenPaneP()->bounds(), whole);
    EXPECT_EQ(window->bounds(), whole);
    EXPECT_EQ(popup->bounds(), c.popup);
    EXPECT_EQ(Row(c.rows - 1), std::string(c.columns, 'w'));
    EXPECT_EQ(Row(c.popup.y1, c.popup.x1, 10), std::string(10, 'p'));
    popup.reset();
    window.reset();
    // This restores 80 by 25 and runs an idle window's loop to read the resize, so the next case
    // starts from the full screen.
    console_.PushResize(80, 25);
    console_.PushKey(key::kEsc);
    auto idle = Window();
    idle->on_key = EndOnEsc;
    idle->MShowV();
    EXPECT_EQ(idle->MLoopI(1), 2);
  }
}

TEST_F(JobLoopTest, SetJobIgnoresNullAndTheSameJob) {
  auto window = Window();
  Job* idle = window->job();
  window->MSetJobV(nullptr);
  EXPECT_EQ(window->job(), idle);
  // Setting the job a pane already holds leaves that job's reference count unchanged.
  std::int32_t refs = idle->ExtraRefs();
  window->MSetJobV(idle);
  EXPECT_EQ(idle->ExtraRefs(), refs);
}

}  // namespace job_loop_test

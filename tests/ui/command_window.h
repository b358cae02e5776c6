#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/lru_heap.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/keys.h"
#include "ui/pane.h"
#include "ui_test_support.h"

// A window as the program builds them: content that offers commands, then its
// box. `offers` runs for every key and menu-listing job.
class CommandWindow : public Pane {
 public:
  explicit CommandWindow(Pane* parent = nullptr, const char* title = "File Lists Viewer",
                         BoxPane::Style style = BoxPane::Style::kWindow)
      : Pane(parent), box_(new BoxPane(this, title, nullptr, style)) {}
  ~CommandWindow() override { delete box_; }

  void MSetRectV(int x1, int y1, int x2, int y2) override {
    Pane::MSetRectV(x1, y1, x2, y2);
    box_->MSetRectV(0, 0, width() - 1, height() - 1);
  }

  int MHandleJobI() override {
    int result = 0;
    if (offers && job()->kind() != JobKind::kDisplay) result = offers(*this);
    result |= MPassToI(box_);
    MPaintBackgroundV();
    return result;
  }

  BoxPane* box() const { return box_; }
  std::function<int(CommandWindow&)> offers;

 private:
  BoxPane* box_;
};

// Keys given one at a time once the script runs dry, each after its check ran:
// a test looks at the screen exactly when a key is about to be read.
class KeySteps {
 public:
  explicit KeySteps(HeadlessConsole& console) {
    console.SetFallback([this, &console] {
      if (next_ >= steps_.size()) {
        ADD_FAILURE() << "more keys read than scripted";
        // Esc backs out of dialogs; a program that keeps reading (Esc opening and
        // closing a confirmation) is told to quit, so the test fails instead of hanging.
        return ++extra_ > HeadlessConsole::kMaxFallbacks ? key::kQuit : key::kEsc;
      }
      Step& step = steps_[next_++];
      if (step.check) step.check();
      if (step.key == key::kText) {
        console.PushText(step.text);
        return console.WaitKey();
      }
      if (step.key != key::kMouse) return step.key;
      // Through the script, so that the console holds the report as its last.
      console.PushMouse(step.mouse);
      return console.WaitKey();
    });
  }
  void Then(std::uint16_t key, std::function<void()> check = nullptr) {
    steps_.push_back({std::move(check), key, {}});
  }
  // A mouse report (key::kMouse) after the check.
  void ThenMouse(const MouseEvent& mouse, std::function<void()> check = nullptr) {
    steps_.push_back({std::move(check), key::kMouse, mouse});
  }
  // A typed character beyond ASCII (key::kText) after the check.
  void ThenText(char32_t ch, std::function<void()> check = nullptr) {
    steps_.push_back({std::move(check), key::kText, {}, ch});
  }
  size_t used() const { return next_; }
  size_t size() const { return steps_.size(); }

 private:
  struct Step {
    std::function<void()> check;
    std::uint16_t key;
    MouseEvent mouse;
    char32_t text = 0;
  };
  std::vector<Step> steps_;
  size_t next_ = 0;
  int extra_ = 0;  // keys read after the script ended
};

// The number of top-level panes on the screen (windows, menus, notices).
inline int TopLevelPanes() {
  ContainerPane* screen = ScreenPaneP();
  return screen != nullptr ? static_cast<int>(screen->children()->count()) : 0;
}

// A headless screen for windows, menus and messages; the layouts they cached go
// at the end, so no later test finds their sizes still held.
class CommandScreenTest : public ScreenTest {
 protected:
  void SetUp() override { ClearPendingKeyV(); }
  void TearDown() override {
    EXPECT_EQ(InvalidKeyNoticeOpenI(), 0);
    LRUHeap::Program().MDiscardAllV();
    ScreenTest::TearDown();
  }
};

// With a command window behind, so the screen stays up between the panes a test opens.
class WindowScreenTest : public CommandScreenTest {
 protected:
  void SetUp() override {
    CommandScreenTest::SetUp();
    window_ = new CommandWindow;
    window_->MFillParentV();
    window_->MShowV();
  }
  void TearDown() override {
    delete window_;
    CommandScreenTest::TearDown();
  }

  CommandWindow* window_ = nullptr;
};

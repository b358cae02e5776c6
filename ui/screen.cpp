#include "ui/screen.h"

#include <string>

#include "core/errors.h"
#include "ui/confirm_pane.h"
#include "ui/container_pane.h"
#include "ui/job.h"
#include "ui/keys.h"
#include "ui/layout.h"

namespace {
PanePackage* pane_package = nullptr;
}

PanePackage::PanePackage() {
  pane_package = this;
  InstallLayoutComputerV();
  InstallErrorNoticeV();
}

PanePackage::~PanePackage() {
  SetErrorNotice(nullptr);
  pane_package = nullptr;
}

PanePackage& PanePackage::Program() {
  if (pane_package == nullptr) FatalError("Package not ready!\n");
  pane_package->MCheckReadyV();
  return *pane_package;
}

const ColourPairs& Colours() {
  return PanePackage::Program().colours();
}

ScreenState& Screen() {
  return PanePackage::Program().screen();
}

ContainerPane* ScreenPaneP() {
  return pane_package != nullptr ? pane_package->screen().screen_pane : nullptr;
}

void StartScreenV() {
  ScreenState& s = Screen();
  Console& console = TheConsole();
  if (!console.Started() && !console.Start()) {
    RefuseToStart((std::string("cannot start the screen: ") + console.StartFailure()).c_str());
  }
  // A fatal error from here on first puts the terminal back.
  AddFatalHook(ConsoleEmergencyRestore);
  s.colour = Colours().default_pair.Attribute();
  console.Clear(s.colour);
  console.SetCursor(0, 0, CursorShape::kNone);
  s.idle_job = Job::WithStateU(Job::MakeKeyU(0), Job::kConsumed);
  s.spare = AdoptRef(new Rect(0, 0, 0, 0));
  s.cells.assign(static_cast<std::size_t>(console.Columns()) * console.Rows(), Cell{});
  s.anchor = Bounds::Of(0, 0, 0, 0);
  s.cursor_x = s.cursor_y = -1;
  s.cursor_shape = CursorShape::kNone;
  ClearPendingKeyV();

  // Its construction finds the pane count raised already and starts nothing.
  auto* screen_pane = new ContainerPane(nullptr);
  s.screen_pane = screen_pane;
  screen_pane->MSetRectV(0, 0, console.Columns() - 1, console.Rows() - 1);
  screen_pane->active_ = 1;
}

void StopScreenV() {
  ScreenState& s = Screen();
  ContainerPane* screen_pane = s.screen_pane;
  s.screen_pane = nullptr;
  delete screen_pane;
  s.cells.clear();
  s.cells.shrink_to_fit();
  s.spare.Reset();
  s.idle_job.Reset();
  s.cursor_x = s.cursor_y = -1;
  s.cursor_shape = CursorShape::kNone;
  ClearPendingKeyV();
  // The console shows the normal cursor again and leaves the prompt on a clean
  // last line.
  TheConsole().Stop();
  RemoveFatalHook(ConsoleEmergencyRestore);
}

void ScreenResizedV() {
  ContainerPane* screen_pane = ScreenPaneP();
  if (screen_pane == nullptr) return;
  Console& console = TheConsole();
  const Bounds old_whole = screen_pane->bounds();
  const Bounds new_whole = Bounds::Of(0, 0, console.Columns() - 1, console.Rows() - 1);
  if (old_whole != new_whole) {
    screen_pane->MSetRectV(new_whole.x1, new_whole.y1, new_whole.x2, new_whole.y2);
    // The main window covers the screen: it gets the new screen. Popups (menus,
    // messages, dialogs) are fitted again, next to their anchors and inside the
    // new screen.
    Ref<List> children = ShareRef(screen_pane->children());
    ListWalk walk(children.get());
    while (HashItem* item = walk.NextP()) {
      auto* child = static_cast<Pane*>(item);
      if (child->bounds() == old_whole && !child->placed_at_anchor()) {
        child->MFillParentV();
      } else {
        child->MFitV();
      }
    }
  }
  screen_pane->MRepaintScreenV();
}

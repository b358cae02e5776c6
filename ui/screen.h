#pragma once

#include <cstdint>
#include <vector>

#include "core/package.h"
#include "core/ref.h"
#include "platform/console.h"
#include "ui/rect.h"

class ContainerPane;
class Job;

// A foreground and a background colour of the 16-colour text palette.
struct ColourPair {
  std::int16_t foreground;
  std::int16_t background;

  std::uint8_t Attribute() const { return static_cast<std::uint8_t>(background * 16 + foreground); }
  bool operator==(const ColourPair&) const = default;
};

// The screen-wide colour pairs.
struct ColourPairs {
  ColourPair default_pair{0, 7};        // black on light grey: what every pane starts with
  ColourPair highlight{15, 7};          // white on light grey: the frame of an active box
  ColourPair inactive_selection{7, 1};  // light grey on blue
  ColourPair active_selection{15, 1};   // white on blue
  ColourPair stripe{0, 2};              // black on green: every second item of a list
  ColourPair list{0, 3};                // black on cyan: list items
};

// What the screen keeps while it is up: from the construction of the first pane
// to the destruction of the last one.
struct ScreenState {
  // The attribute every drawing primitive writes with.
  std::uint8_t colour = 0x70;
  // Scratch cells: a run of cells is built here and written in one block.
  std::vector<Cell> cells;
  // The root of the pane tree; null while the screen is down.
  ContainerPane* screen_pane = nullptr;
  // Live panes, the screen pane included.
  int live_panes = 0;
  // Where the next popup is placed, in screen coordinates.
  Bounds anchor = Bounds::Of(0, 0, 0, 0);
  // The text cursor requested during the last repaint (screen coordinates; -1:
  // none) and its shape.
  int cursor_x = -1;
  int cursor_y = -1;
  CursorShape cursor_shape = CursorShape::kNone;
  // The job every pane holds while it handles nothing: key 0, consumed.
  Ref<Job> idle_job;
  // Held while the screen is up, so the rectangle pool is not torn down and
  // rebuilt whenever the number of live Rects touches zero.
  Ref<Rect> spare;
};

// The pane package: the colour pairs and the screen's state.
class PanePackage : public Package {
 public:
  PanePackage();
  ~PanePackage();
  static PanePackage& Program();

  const ColourPairs& colours() const { return colours_; }
  ScreenState& screen() { return screen_; }

 private:
  ColourPairs colours_;
  ScreenState screen_;
};

const ColourPairs& Colours();
ScreenState& Screen();
// The root pane, or null while the screen is down.
ContainerPane* ScreenPaneP();

// Brings the screen up: the console, the idle job, the cell buffer and the
// screen pane. The first pane's construction calls it.
void StartScreenV();
// Takes the screen down again and leaves the terminal ready for the shell's
// prompt. The destruction of the last pane calls it.
void StopScreenV();
// After the terminal changed size: the screen pane and every top-level pane that
// covered the whole screen take the new size, and everything is repainted.
void ScreenResizedV();

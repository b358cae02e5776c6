#pragma once

#include <cstdint>

#include "platform/mouse.h"

// What a cell is part of: a character one cell wide, or the left or right half of a
// wide one (East Asian characters take two cells).
enum class CellPart : uint8_t { kWhole, kWideLeft, kWideRight };

// One screen cell: a Unicode character (a code page 437 byte is stored as its glyph),
// up to two combining marks drawn over it, and an attribute byte, background × 16 +
// foreground (foreground 0-15, background 0-7: 0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms). The right half
// of a wide character holds no character of its own.
struct Cell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;
  CellPart part = CellPart::kWhole;
  char32_t marks[2] = {0, 0};

  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { kNone, kUnderline, kBlock };

// Codes the key wait returns besides PC key codes (key_decoder.h) and
// key::kMouse (mouse.h). None can be a PC key: those have a zero high byte or a
// zero low byte.
namespace key {
// A typed character outside ASCII (any script): the console's LastText() holds it.
inline constexpr uint16_t kText = 0xFFFB;
// Something a listing was read from changed on disk (dir_watch.h): one report per
// burst of changes, from the key wait only, never from the look-ahead poll.
inline constexpr uint16_t kChanged = 0xFFFD;
// The screen changed size: Columns() and Rows() hold the new size, the cells are
// kept where they still fit, and everything should be painted again.
inline constexpr uint16_t kResize = 0xFFFE;
// SIGTERM, SIGHUP, SIGINT or SIGQUIT came (or the terminal went away): the program
// should end.
// Once returned, every later wait and poll returns it again at once.
inline constexpr uint16_t kQuit = 0xFFFF;
}  // namespace key

// The text console: the only way the program reaches the screen and keyboard.
// Coordinates are 0-based cells, x to the right, y downwards. Drawing outside the
// screen is clipped.
class Console {
 public:
  virtual ~Console() = default;

  // Brings the screen up in the terminal's current size; false when there is no
  // terminal to use. Stop() puts the terminal back; it is safe to call twice.
  virtual bool Start() = 0;
  // Why the last Start() failed, for the user.
  virtual const char* StartFailure() const { return "no terminal"; }
  virtual void Stop() = 0;
  virtual bool Started() const = 0;

  virtual int Columns() const = 0;
  virtual int Rows() const = 0;

  // Writes a width × height block of cells, row after row, with its top-left
  // cell at (x, y).
  virtual void WriteBlock(int x, int y, int width, int height, const Cell* cells) = 0;
  // Copies the block at (x, y) so that its top-left cell lands at (to_x, to_y);
  // the blocks may overlap.
  virtual void MoveBlock(int x, int y, int width, int height, int to_x, int to_y) = 0;
  // Fills the whole screen with blanks of the attribute.
  virtual void Clear(uint8_t attr) = 0;
  // Where the cursor shows and how; shown at the next Flush().
  virtual void SetCursor(int x, int y, CursorShape shape) = 0;
  // Makes the screen show what was written. The key wait flushes first.
  virtual void Flush() = 0;

  // Around a child program that uses the terminal: Suspend() hands the terminal
  // back in its normal modes, Resume() takes it again and redraws every cell.
  // The caller repaints after Resume() as well, since the child may have changed
  // the terminal's size (a kResize then follows).
  virtual void Suspend() = 0;
  virtual void Resume() = 0;

  // Flushes, then returns the next key, waiting as long as it takes (asleep in
  // the kernel, never polling): a PC key code, key::kResize, key::kQuit, or
  // key::kChanged once a burst of watched changes has settled.
  virtual uint16_t WaitKey() = 0;
  // The next key (kResize and kQuit included) if one is waiting, else 0; never
  // waits. A key it returns is taken: keeping it for later is the caller's job.
  virtual uint16_t PollKey() = 0;

  // Set once SIGTERM, SIGHUP, SIGINT or SIGQUIT came, or the headless key script ran
  // dry for good.
  virtual bool QuitRequested() const = 0;

  // The report behind the last key::kMouse that WaitKey() or PollKey() returned.
  virtual MouseEvent LastMouse() const = 0;
  // The character behind the last key::kText that WaitKey() or PollKey() returned.
  virtual char32_t LastText() const = 0;
  // Whether Start() and Resume() turn the terminal's mouse reporting on (they do
  // unless told otherwise); off, the terminal keeps its own selection. Takes
  // effect at the next Start().
  void SetMouseWanted(bool wanted) { mouse_wanted_ = wanted; }
  bool MouseWanted() const { return mouse_wanted_; }

  void PutChar(int x, int y, char32_t ch, uint8_t attr) {
    Cell cell{ch, attr};
    WriteBlock(x, y, 1, 1, &cell);
  }

 private:
  bool mouse_wanted_ = true;
};

// The program-wide console. Until one is installed it is the terminal console.
Console& TheConsole();
// Installs a console (not owned; nullptr goes back to the terminal) and returns
// the one installed before.
Console* InstallConsole(Console* console);

// Installs a console for the life of a scope, then puts the previous one back.
class ScopedConsole {
 public:
  explicit ScopedConsole(Console& console) : previous_(InstallConsole(&console)) {}
  ~ScopedConsole() { InstallConsole(previous_); }
  ScopedConsole(const ScopedConsole&) = delete;
  ScopedConsole& operator=(const ScopedConsole&) = delete;

 private:
  Console* previous_;
};

// Puts the terminal back into its normal modes (leaves the alternate screen,
// shows the cursor, restores the tty settings) and sends diagnostics to stderr
// again. For the fatal path: it only writes prepared bytes and calls
// async-signal-safe functions, allocates nothing and does nothing the second time
// or when the terminal screen is not up.
void ConsoleEmergencyRestore();

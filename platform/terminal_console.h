#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/cell_grid.h"
#include "platform/change_news.h"
#include "platform/console.h"
#include "platform/dir_watch.h"
#include "platform/key_decoder.h"

// The console on a real terminal, drawn through ncursesw. Every cell byte is
// drawn as its code page 437 glyph, so no byte reaches the terminal as a control
// sequence; keys are read from the tty and decoded by KeyDecoder.
//
// The key wait sleeps in poll() on the tty, on a pipe that the SIGWINCH handler and
// the clean-end handlers (end_signals.h) write to (the handlers only set a flag and
// wake it), and on the directory watch.
class TerminalConsole final : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool Start() override;
  void Stop() override;
  bool Started() const override { return started_; }
  const char* StartFailure() const override { return start_failure_.c_str(); }
  int Columns() const override { return grid_.columns(); }
  int Rows() const override { return grid_.rows(); }
  void WriteBlock(int x, int y, int width, int height, const Cell* cells) override;
  void MoveBlock(int x, int y, int width, int height, int to_x, int to_y) override;
  void Clear(uint8_t attr) override;
  void SetCursor(int x, int y, CursorShape shape) override;
  void Flush() override;
  void Suspend() override;
  void Resume() override;
  uint16_t WaitKey() override;
  uint16_t PollKey() override;
  bool QuitRequested() const override;
  MouseEvent LastMouse() const override { return last_mouse_; }
  char32_t LastText() const override { return last_text_; }

 private:
  // Whether TERM names a terminal that can address the cursor; else the failure is set.
  bool CheckTerminalType();
  // A key, kResize or kQuit that is ready without reading, else 0.
  uint16_t ReadyKey();
  // Reads what the tty holds now, without waiting, into the decoder.
  void ReadInput();
  // How long a partial sequence may wait for its next byte: -1 when none is
  // partial, 0 when its time is up.
  int EscapeWaitMs() const;
  // Takes the tty's current size; true when it changed.
  bool TakeTerminalSize();
  // Turns the terminal's mouse reporting on (when wanted) or off. The only place
  // that does; Stop(), Suspend() and the emergency restore turn it off.
  void SetMouseReporting(bool on);
  void PrepareEmergencyRestore();
  // After SIGTSTP: the terminal as on exit, the process stopped, and set up again.
  void StopForJobControl();
  void DrawSpan(const CellGrid::Span& span);
  void DrawAll();

  CellGrid grid_;
  KeyDecoder decoder_;
  struct Curses;  // the ncurses screen and the tables that draw on it
  std::unique_ptr<Curses> curses_;
  int tty_fd_ = -1;
  bool own_tty_fd_ = false;
  bool started_ = false;
  std::string start_failure_ = "no terminal";
  bool suspended_ = false;
  bool quit_ = false;
  bool resized_ = false;  // a size change not yet reported as kResize
  bool has_alternate_screen_ = false;
  std::string
      cursor_shape_on_[3];  // sequences that set each cursor shape, if the terminal has them
  std::string cursor_shape_off_;
  int cursor_x_ = 0, cursor_y_ = 0;
  CursorShape cursor_shape_ = CursorShape::kNone;
  CursorShape shown_shape_ = CursorShape::kNone;
  bool cursor_shape_changed_ = false;
  timespec last_byte_{};
  bool mouse_on_ = false;
  char32_t last_text_ = 0;
  MouseEvent last_mouse_{};
  ClickCounter clicks_;
  ChangeNews change_news_;
};

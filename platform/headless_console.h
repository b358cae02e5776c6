#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/cell_grid.h"
#include "platform/change_news.h"
#include "platform/console.h"
#include "platform/dir_watch.h"

// A console without a terminal, for tests: the screen is a grid of cells in
// memory and the keys come from a script.
//
// When the script is empty, WaitKey() asks the fallback. The default fallback
// answers Esc, so a program that waits for more keys than its script holds backs
// out of its dialogs instead of hanging; after kMaxFallbacks answers in a row it
// requests quit and returns key::kQuit from then on. Tests that want an empty
// script to be an error set a fallback that records a failure. A fallback that
// answers 0 has added to the script, which is read again.
class HeadlessConsole final : public Console {
 public:
  static constexpr int kMaxFallbacks = 64;

  explicit HeadlessConsole(int columns = 80, int rows = 25);

  bool Start() override;
  void Stop() override;
  bool Started() const override { return started_; }
  int Columns() const override { return grid_.columns(); }
  int Rows() const override { return grid_.rows(); }
  void WriteBlock(int x, int y, int width, int height, const Cell* cells) override;
  void MoveBlock(int x, int y, int width, int height, int to_x, int to_y) override;
  void Clear(uint8_t attr) override;
  void SetCursor(int x, int y, CursorShape shape) override;
  void Flush() override {
    ++flushes_;
    if (flush_hook_) flush_hook_();
  }
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }
  uint16_t WaitKey() override;
  uint16_t PollKey() override;
  bool QuitRequested() const override { return quit_; }
  MouseEvent LastMouse() const override { return last_mouse_; }
  char32_t LastText() const override { return last_text_; }

  // --- The key script ---
  void PushKey(uint16_t key);
  // A typed character (any script): ASCII as its key, others as key::kText.
  void PushText(char32_t ch);
  // A mouse report, as key::kMouse; its clicks (2: a double click) are kept.
  void PushMouse(const MouseEvent& event);
  // A left press and release at the cell; a double click is two of them, the
  // second press with clicks 2.
  void PushClick(int x, int y, int clicks = 1);
  void PushWheel(int x, int y, int notches);  // negative: up
  // Raw terminal bytes, decoded as the terminal console decodes them (mouse
  // reports included, each a single click); the end of the text counts as a
  // pause in typing (a trailing lone Esc is Esc).
  void PushBytes(std::string_view bytes);
  // The terminal takes a new size when the script reaches this point.
  void PushResize(int columns, int rows);
  // As if SIGTERM came when the script reaches this point.
  void PushQuit();
  // When the script reaches this point the wait sleeps on the directory watch, as
  // the terminal's does, for up to the milliseconds given: key::kChanged once a
  // burst of changes has settled, else the script goes on.
  void PushChangeWait(int milliseconds);
  size_t PendingKeys() const { return script_.size(); }
  void SetFallback(std::function<uint16_t()> fallback) { fallback_ = std::move(fallback); }
  // Called at every flush: what the screen shows then is what a terminal would show.
  void SetFlushHook(std::function<void()> hook) { flush_hook_ = std::move(hook); }
  int FallbacksUsed() const { return fallbacks_used_; }

  // --- The screen ---
  // The character as a code page 437 byte ('?' when the code page lacks it).
  uint8_t CharAt(int x, int y) const;
  const Cell& CellAt(int x, int y) const { return grid_.at(x, y); }
  uint8_t AttrAt(int x, int y) const { return grid_.at(x, y).attr; }
  // A row's characters as code page 437 bytes ('?' for others), or as UTF-8 text.
  std::string RowBytes(int y) const;
  std::string RowText(int y) const;
  int CursorX() const { return cursor_x_; }
  int CursorY() const { return cursor_y_; }
  CursorShape Cursor() const { return cursor_shape_; }

  // --- Counts of console calls ---
  int WriteCalls() const { return writes_; }
  int MoveCalls() const { return moves_; }
  int Flushes() const { return flushes_; }
  int Suspends() const { return suspends_; }
  int Resumes() const { return resumes_; }
  void ResetCounts() { writes_ = moves_ = flushes_ = suspends_ = resumes_ = 0; }

 private:
  struct Event {
    enum Kind : uint8_t { kKey, kResize, kQuit, kChangeWait, kMouse, kText } kind;
    uint16_t key;
    int columns, rows;  // for kChangeWait, columns holds the milliseconds
    MouseEvent mouse{};
  };

  // Sleeps on the directory watch up to the time: key::kChanged, or 0 when nothing
  // was reported.
  uint16_t WaitForChange(int milliseconds);

  // The next scripted event as a key, or 0 when the script is empty; only a key
  // wait (waiting) takes a change wait.
  uint16_t Next(bool waiting);

  CellGrid grid_;
  bool started_ = false;
  bool quit_ = false;
  char32_t last_text_ = 0;
  MouseEvent last_mouse_{};
  std::deque<Event> script_;
  std::function<uint16_t()> fallback_;
  std::function<void()> flush_hook_;
  int fallbacks_used_ = 0;
  int fallbacks_in_row_ = 0;
  ChangeNews change_news_;
  int cursor_x_ = 0, cursor_y_ = 0;
  CursorShape cursor_shape_ = CursorShape::kNone;
  int writes_ = 0, moves_ = 0, flushes_ = 0, suspends_ = 0, resumes_ = 0;
};

/*
 * Implements the scripted test console: drawing calls go into an in-memory cell grid and are
 * counted, and keys come from a deque of events. WaitKey flushes, then takes events through Next;
 * when the script is empty it asks the fallback or, without one, answers Esc until more than
 * kMaxFallbacks empty waits in a row turn into a quit. PollKey uses the same Next but leaves a
 * change wait for the key wait. A change wait polls the directory watch and the background wake
 * descriptors and asks change_news_ when a burst is due.
 */
#include "platform/headless_console.h"

#include <poll.h>

#include <chrono>

#include "platform/background_news.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"

HeadlessConsole::HeadlessConsole(int columns, int rows) : grid_(columns, rows) {}

bool HeadlessConsole::Start() {
  started_ = true;
  change_news_.Skip();
  grid_.Fill(Cell{});
  return true;
}

void HeadlessConsole::Stop() {
  started_ = false;
}

void HeadlessConsole::WriteBlock(int x, int y, int width, int height, const Cell* cells) {
  ++writes_;
  grid_.Write(x, y, width, height, cells);
}

void HeadlessConsole::MoveBlock(int x, int y, int width, int height, int to_x, int to_y) {
  ++moves_;
  grid_.Move(x, y, width, height, to_x, to_y);
}

void HeadlessConsole::Clear(uint8_t attr) {
  grid_.Fill(Cell{' ', attr});
}

void HeadlessConsole::SetCursor(int x, int y, CursorShape shape) {
  cursor_x_ = x;
  cursor_y_ = y;
  cursor_shape_ = shape;
}

void HeadlessConsole::PushKey(uint16_t key) {
  // Key 0 is dropped, since Next and WaitKey read 0 as an empty script.
  if (key != 0) script_.push_back({Event::kKey, key, 0, 0});  // 0 is no key
}

void HeadlessConsole::PushText(char32_t ch) {
  if (ch < 0x80) {
    PushKey(static_cast<uint16_t>(ch));
  } else {
    // The code point travels in the columns field and becomes LastText when Next takes the event.
    script_.push_back({Event::kText, key::kText, static_cast<int>(ch), 0});
  }
}

void HeadlessConsole::PushMouse(const MouseEvent& event) {
  script_.push_back({Event::kMouse, key::kMouse, 0, 0, event});
}

void HeadlessConsole::PushClick(int x, int y, int clicks) {
  for (int i = 1; i <= clicks; ++i) {
    // The second press carries clicks 2 and any other press 1: three clicks give presses with 1,
    // 2, 1.
    PushMouse({MouseAction::kPress, 0, x, y, static_cast<uint8_t>(i == 2 ? 2 : 1)});
    PushMouse({MouseAction::kRelease, 0, x, y, 1});
  }
}

void HeadlessConsole::PushWheel(int x, int y, int notches) {
  const MouseAction action = notches < 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
  // notches -3 pushes three wheel-up reports; 0 pushes none.
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) PushMouse({action, 0, x, y, 1});
}

void HeadlessConsole::PushBytes(std::string_view bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c));
  decoder.Idle();
  while (decoder.HasKey()) {
    const uint16_t key = decoder.TakeKey();
    if (key == key::kMouse)
      PushMouse(decoder.Mouse());
    else if (key == key::kText)
      PushText(decoder.Text());
    else
      PushKey(key);
  }
}

void HeadlessConsole::PushResize(int columns, int rows) {
  script_.push_back({Event::kResize, 0, columns, rows});
}

void HeadlessConsole::PushQuit() {
  script_.push_back({Event::kQuit, 0, 0, 0});
}

void HeadlessConsole::PushChangeWait(int milliseconds) {
  script_.push_back({Event::kChangeWait, 0, milliseconds, 0});
}

uint16_t HeadlessConsole::WaitForChange(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const int wait = change_news_.DueInMs();
    if (wait == 0) return key::kChanged;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // A burst that began in time is still reported.
    if (wait < 0 && left <= 0) return 0;
    // With no burst pending, poll sleeps for what is left of the deadline: 200 ms given and 50
    // gone leaves 150.
    int timeout = wait >= 0 ? wait : static_cast<int>(left);
    pollfd fds[2] = {{DirWatchFd(), POLLIN, 0}, {BackgroundWakeFd(), POLLIN, 0}};
    ::poll(fds, 2, timeout);
    // Drained whenever readable: the counter the loop checks moved before the write.
    if (fds[1].revents & POLLIN) DrainBackgroundWake();
  }
}

uint16_t HeadlessConsole::Next(bool waiting) {
  for (;;) {
    // Once quit_ is set, every call returns kQuit whatever the script still holds.
    if (quit_) return key::kQuit;
    if (script_.empty()) return 0;
    Event event = script_.front();
    // The look-ahead poll never waits: a change wait stays for the key wait.
    if (event.kind == Event::kChangeWait && !waiting) return 0;
    script_.pop_front();
    // Any event taken ends a run of empty waits, so only empty waits in a row count toward
    // kMaxFallbacks.
    fallbacks_in_row_ = 0;
    switch (event.kind) {
      case Event::kResize:
        grid_.Resize(event.columns, event.rows);
        return key::kResize;
      case Event::kQuit:
        quit_ = true;
        return key::kQuit;
      case Event::kChangeWait:
        // A change wait that times out gives 0, and the loop goes on to the next scripted event.
        if (uint16_t k = WaitForChange(event.columns)) return k;
        continue;
      case Event::kMouse:
        last_mouse_ = event.mouse;
        break;
      case Event::kText:
        last_text_ = static_cast<char32_t>(event.columns);
        break;
      case Event::kKey:
        break;
    }
    return event.key;
  }
}

uint16_t HeadlessConsole::WaitKey() {
  Flush();
  for (;;) {
    if (uint16_t k = Next(true)) return k;
    ++fallbacks_used_;
    if (fallback_) {
      if (uint16_t k = fallback_()) return k;
      // A fallback that answered 0 but pushed events is read again through Next.
      if (!script_.empty()) continue;
      return key::kEsc;  // 0 that added nothing
    }
    // Without a fallback, the 65th empty wait in a row sets quit_, so later calls return kQuit.
    if (++fallbacks_in_row_ > kMaxFallbacks) {
      quit_ = true;
      return key::kQuit;
    }
    return key::kEsc;
  }
}

uint16_t HeadlessConsole::PollKey() {
  return Next(false);
}

uint8_t HeadlessConsole::CharAt(int x, int y) const {
  const int byte = UnicodeToCp437(grid_.at(x, y).ch);
  return byte >= 0 ? static_cast<uint8_t>(byte) : '?';
}

std::string HeadlessConsole::RowBytes(int y) const {
  std::string out;
  for (int x = 0; x < grid_.columns(); ++x) out += static_cast<char>(CharAt(x, y));
  return out;
}

std::string HeadlessConsole::RowText(int y) const {
  return CellsToUtf8(grid_.row(y), static_cast<size_t>(grid_.columns()));
}

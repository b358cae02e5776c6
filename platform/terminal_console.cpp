#include "platform/terminal_console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>
// term.h names every terminfo variable as a macro; these two clash with ours.
#undef columns
#undef lines

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/background_news.h"
#include "platform/cp437.h"
#include "platform/diagnostic.h"
#include "platform/end_signals.h"

namespace {

// How long a partial escape sequence waits for its next byte. A lone Esc waits
// less: the terminal sends Alt-letter and every key sequence in one write, so a
// byte that comes later was typed later.
constexpr int kLoneEscWaitMs = 25;
constexpr int kSequenceWaitMs = 100;
// Mouse reporting: clicks and drags (xterm 1000, 1002) in the SGR form (1006),
// which carries any cell number; off in the reverse order.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

volatile sig_atomic_t resize_signalled = 0;
volatile sig_atomic_t stop_signalled = 0;
int wake_pipe[2] = {-1, -1};

struct sigaction old_winch;
struct sigaction old_tstp;

void Wake() {
  if (wake_pipe[1] < 0) return;
  char byte = 0;
  ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

extern "C" void OnResizeSignal(int) {
  int saved = errno;
  resize_signalled = 1;
  Wake();
  errno = saved;
}

// A stop from outside (kill -TSTP; Ctrl-Z is a key in raw mode): the key wait puts the
// terminal back as on exit, stops, and sets it up again when continued.
extern "C" void OnStopSignal(int) {
  int saved = errno;
  stop_signalled = 1;
  Wake();
  errno = saved;
}

void InstallSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnResizeSignal;
  sigaction(SIGWINCH, &sa, &old_winch);
  // Ours before curses starts, so that curses installs no handler of its own, which
  // would leave mouse reporting on at the shell prompt. An ignored stop stays ignored.
  sigaction(SIGTSTP, nullptr, &old_tstp);
  if (old_tstp.sa_handler != SIG_IGN) {
    sa.sa_handler = OnStopSignal;
    sigaction(SIGTSTP, &sa, nullptr);
  }
  // The ending signals stay handled until the last holder lets go: the program holds
  // them until its temporary files are gone, after the screen.
  HoldEndSignals();
  SetEndSignalWakeFd(wake_pipe[1]);
}

void RestoreSignals() {
  sigaction(SIGWINCH, &old_winch, nullptr);
  sigaction(SIGTSTP, &old_tstp, nullptr);
  SetEndSignalWakeFd(-1);
  ReleaseEndSignals();
}

void DrainWakePipe() {
  char buffer[64];
  while (::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

// What the fatal path needs to put the terminal back, prepared while the screen
// is up so that restoring takes no allocation and no library call.
struct EmergencyState {
  std::atomic<bool> armed{false};
  int out_fd = 1;
  int tty_fd = -1;
  bool have_termios = false;
  termios saved{};
  char bytes[512] = {};
  size_t length = 0;
};
EmergencyState emergency;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// A terminfo string capability, or empty when the terminal lacks it.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// The log file that takes diagnostics while the screen is up: under
// $XDG_STATE_HOME/qim, else ~/.local/state/qim; kNoDiagnosticLog when neither is known
// or the directory cannot be had.
std::string DiagnosticLogPath() {
  std::string dir;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state != nullptr && state[0] == '/') {
    dir = std::string(state) + "/qim";
  } else if (home != nullptr && home[0] == '/') {
    dir = std::string(home) + "/.local/state/qim";
  } else {
    return std::string(kNoDiagnosticLog);
  }
  // Only the log's own directory is made, inside one that exists: a missing home or
  // state directory means no log, never new directories elsewhere.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string(kNoDiagnosticLog);
  return dir + "/qim.log";
}

// PC colour numbers in curses' order (PC: blue 1, red 4; curses: red 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

}  // namespace

struct TerminalConsole::Curses {
  SCREEN* screen = nullptr;
  // Per attribute byte: the curses attributes and colour pair that draw it.
  attr_t attrs[256] = {};
  short pairs[256] = {};
  std::vector<cchar_t> line;

  void SetUpColours();
};

void TerminalConsole::Curses::SetUpColours() {
  bool colour = has_colors() && start_color() == OK && COLORS >= 8;
  // How the 16-colour palette maps onto what the terminal offers.
  enum class Palette { kNone, kEightWithPairZero, kEight, kSixteen };
  Palette mode;
  if (!colour || COLOR_PAIRS < 64) {
    mode = Palette::kNone;
  } else if (COLORS >= 16 && COLOR_PAIRS > 128) {
    mode = Palette::kSixteen;
  } else if (COLOR_PAIRS > 64) {
    mode = Palette::kEight;
  } else {
    mode = Palette::kEightWithPairZero;
  }
  for (int a = 0; a < 256; ++a) {
    int fg = a & 15, bg = (a >> 4) & 7;
    attr_t attr = A_NORMAL;
    short pair = 0;
    switch (mode) {
      case Palette::kNone:
        // No colours: a light background shows reversed, bright text bold.
        if (bg != 0) attr |= A_REVERSE;
        if (fg & 8) attr |= A_BOLD;
        break;
      case Palette::kEightWithPairZero:
        // 64 pairs hold the 64 combinations only if one of them is pair 0, the
        // terminal's own colours: light grey on black, the PC's normal attribute.
        pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
        if (fg & 8) attr |= A_BOLD;
        if (pair != 0) init_pair(pair, kCursesColour[fg & 7], kCursesColour[bg]);
        break;
      case Palette::kEight:
        pair = static_cast<short>(1 + bg * 8 + (fg & 7));
        if (fg & 8) attr |= A_BOLD;
        init_pair(pair, kCursesColour[fg & 7], kCursesColour[bg]);
        break;
      case Palette::kSixteen:
        pair = static_cast<short>(1 + bg * 16 + fg);
        init_pair(pair, static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
        break;
    }
    attrs[a] = attr;
    pairs[a] = pair;
  }
}

TerminalConsole::TerminalConsole() : grid_(80, 25) {}

TerminalConsole::~TerminalConsole() {
  Stop();
}

bool TerminalConsole::CheckTerminalType() {
  // Asked of the terminal database before anything reaches the terminal, so that a
  // refusal leaves the screen as it was.
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    start_failure_ = "TERM is not set";
    return false;
  }
  const std::string quoted = std::string("\"") + type + "\"";
  int error = 0;
  TERMINAL* before = cur_term;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    start_failure_ =
        error == 0 ? "unknown terminal type " + quoted : "no terminal database entry for " + quoted;
    set_curterm(before);
    return false;
  }
  const char* address = tigetstr("cup");
  const bool addressable =
      address != nullptr && address != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  set_curterm(before);
  if (!addressable) {
    start_failure_ = "terminal type " + quoted + " cannot move the cursor";
    return false;
  }
  return true;
}

bool TerminalConsole::Start() {
  if (started_) return true;
  if (!isatty(STDOUT_FILENO)) {
    start_failure_ = "standard output is not a terminal";
    return false;
  }
  if (!CheckTerminalType()) return false;

  // Keys come from our own descriptor of the terminal, so that it can be
  // non-blocking without changing the flags of the standard input we share with
  // the shell. Without a controlling terminal, standard input will do.
  struct stat out_stat {
  }, tty_stat{};
  fstat(STDOUT_FILENO, &out_stat);
  tty_fd_ = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  own_tty_fd_ = tty_fd_ >= 0;
  if (tty_fd_ >= 0 && (fstat(tty_fd_, &tty_stat) != 0 || tty_stat.st_rdev != out_stat.st_rdev)) {
    ::close(tty_fd_);
    tty_fd_ = -1;
    own_tty_fd_ = false;
  }
  if (tty_fd_ < 0) {
    if (!isatty(STDIN_FILENO)) {
      start_failure_ = "no terminal to read keys from";
      return false;
    }
    tty_fd_ = STDIN_FILENO;
  }

  // The glyphs are Unicode: curses needs a UTF-8 character type to draw them.
  std::setlocale(LC_CTYPE, "");
  if (!IsUtf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");

  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  emergency.have_termios = tcgetattr(tty_fd_, &emergency.saved) == 0;
  emergency.tty_fd = tty_fd_;
  // Ours before curses starts, so that curses installs none of its own for them.
  resize_signalled = 0;
  stop_signalled = 0;
  InstallSignals();

  curses_ = std::make_unique<Curses>();
  curses_->screen = newterm(nullptr, stdout, stdin);
  if (curses_->screen == nullptr) {
    start_failure_ = "the terminal library could not start the screen";
    RestoreSignals();
    curses_.reset();
    if (own_tty_fd_) ::close(tty_fd_);
    tty_fd_ = -1;
    return false;
  }
  set_term(curses_->screen);
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  // Keys wait in the tty until we read them; curses must not cut an update short
  // because of them.
  typeahead(-1);
  curs_set(0);
  curses_->SetUpColours();
  SetMouseReporting(true);

  has_alternate_screen_ = !Capability("smcup").empty() && !Capability("rmcup").empty();
  std::string shape_set = Capability("Ss");
  cursor_shape_off_ = Capability("Se");
  for (auto& s : cursor_shape_on_) s.clear();
  if (!shape_set.empty() && !cursor_shape_off_.empty()) {
    // DECSCUSR: 3 blinking underline, 1 blinking block, as on the PC.
    cursor_shape_on_[static_cast<int>(CursorShape::kUnderline)] = tiparm(shape_set.c_str(), 3);
    cursor_shape_on_[static_cast<int>(CursorShape::kBlock)] = tiparm(shape_set.c_str(), 1);
  }
  shown_shape_ = CursorShape::kNone;
  cursor_shape_ = CursorShape::kNone;
  cursor_shape_changed_ = false;

  grid_.Resize(COLS, LINES);
  TakeTerminalSize();
  resized_ = false;
  grid_.Fill(Cell{});
  decoder_.Reset();
  started_ = true;
  suspended_ = false;
  DrawAll();
  PrepareEmergencyRestore();
  emergency.armed = true;
  SetDiagnosticLog(DiagnosticLogPath());
  return true;
}

void TerminalConsole::PrepareEmergencyRestore() {
  std::string bytes = Capability("sgr0");
  if (mouse_on_) bytes += kMouseOff;
  if (!cursor_shape_off_.empty()) bytes += cursor_shape_off_;
  bytes += Capability("cnorm");
  if (has_alternate_screen_) {
    bytes += Capability("rmcup");
  } else {
    // Without an alternate screen, the text that follows starts on the last row.
    std::string cup = Capability("cup");
    if (!cup.empty()) bytes += tiparm(cup.c_str(), grid_.rows() - 1, 0);
  }
  size_t n = std::min(bytes.size(), sizeof emergency.bytes);
  std::memcpy(emergency.bytes, bytes.data(), n);
  emergency.length = n;
  emergency.out_fd = STDOUT_FILENO;
}

void TerminalConsole::Stop() {
  if (!started_) return;
  bool restore = emergency.armed.exchange(false);
  if (restore && !suspended_) {
    SetMouseReporting(false);
    if (!cursor_shape_off_.empty() && shown_shape_ != CursorShape::kNone)
      putp(cursor_shape_off_.c_str());
    curs_set(1);
    // Leaves the alternate screen; without one, it moves to the bottom-left cell
    // and clears that line, so the prompt starts on a clean last line either way.
    endwin();
  }
  mouse_on_ = false;
  delscreen(curses_->screen);
  curses_.reset();
  RestoreSignals();
  SetDiagnosticLog({});
  if (own_tty_fd_) ::close(tty_fd_);
  tty_fd_ = -1;
  own_tty_fd_ = false;
  decoder_.Reset();
  started_ = false;
  suspended_ = false;
}

void TerminalConsole::Suspend() {
  if (!started_ || suspended_) return;
  emergency.armed = false;
  SetMouseReporting(false);
  if (!cursor_shape_off_.empty() && shown_shape_ != CursorShape::kNone)
    putp(cursor_shape_off_.c_str());
  shown_shape_ = CursorShape::kNone;
  cursor_shape_changed_ = true;
  curs_set(1);
  def_prog_mode();
  endwin();
  SetDiagnosticLog({});
  decoder_.Reset();
  suspended_ = true;
}

void TerminalConsole::StopForJobControl() {
  Suspend();
  // Stops by the default action; the next line runs once continued.
  struct sigaction stop {};
  struct sigaction ours {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  Resume();
  // The window may have changed meanwhile: the program lays its screen out again.
  resized_ = true;
}

void TerminalConsole::Resume() {
  if (!started_ || !suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  SetMouseReporting(true);
  if (TakeTerminalSize()) resized_ = true;
  clearok(curscr, TRUE);
  DrawAll();
  Flush();
  PrepareEmergencyRestore();
  emergency.armed = true;
  SetDiagnosticLog(DiagnosticLogPath());
}

void TerminalConsole::SetMouseReporting(bool on) {
  if (on == mouse_on_ || (on && !MouseWanted())) return;
  putp(on ? kMouseOn : kMouseOff);
  // putp() goes through the standard output's buffer, which curses' own
  // updates do not flush.
  std::fflush(stdout);
  mouse_on_ = on;
}

bool TerminalConsole::TakeTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  if (size.ws_col == grid_.columns() && size.ws_row == grid_.rows() && size.ws_col == COLS &&
      size.ws_row == LINES) {
    return false;
  }
  resize_term(size.ws_row, size.ws_col);
  grid_.Resize(size.ws_col, size.ws_row);
  clearok(curscr, TRUE);
  DrawAll();
  return true;
}

void TerminalConsole::DrawSpan(const CellGrid::Span& span) {
  if (span.empty() || !curses_) return;
  curses_->line.resize(static_cast<size_t>(span.width));
  for (int y = span.y; y < span.y + span.height; ++y) {
    // A wide character is one entry that covers two columns: its right half has none.
    int x = span.x;
    if (grid_.at(x, y).part == CellPart::kWideRight && x > 0) --x;
    int count = 0;
    for (; x < span.x + span.width; ++x) {
      const Cell& cell = grid_.at(x, y);
      if (cell.part == CellPart::kWideRight) continue;
      wchar_t glyph[4] = {static_cast<wchar_t>(cell.ch == 0 ? U' ' : cell.ch),
                          static_cast<wchar_t>(cell.marks[0]), static_cast<wchar_t>(cell.marks[1]),
                          0};
      if (curses_->line.size() <= static_cast<size_t>(count)) curses_->line.resize(count + 1);
      setcchar(&curses_->line[count++], glyph, curses_->attrs[cell.attr], curses_->pairs[cell.attr],
               nullptr);
    }
    const int start =
        grid_.at(span.x, y).part == CellPart::kWideRight && span.x > 0 ? span.x - 1 : span.x;
    mvadd_wchnstr(y, start, curses_->line.data(), count);
  }
}

void TerminalConsole::DrawAll() {
  DrawSpan({0, 0, grid_.columns(), grid_.rows()});
}

void TerminalConsole::WriteBlock(int x, int y, int width, int height, const Cell* cells) {
  CellGrid::Span span = grid_.Write(x, y, width, height, cells);
  if (started_) DrawSpan(span);
}

void TerminalConsole::MoveBlock(int x, int y, int width, int height, int to_x, int to_y) {
  CellGrid::Span span = grid_.Move(x, y, width, height, to_x, to_y);
  if (started_) DrawSpan(span);
}

void TerminalConsole::Clear(uint8_t attr) {
  grid_.Fill(Cell{' ', attr});
  if (started_) DrawAll();
}

void TerminalConsole::SetCursor(int x, int y, CursorShape shape) {
  cursor_x_ = x;
  cursor_y_ = y;
  if (shape != cursor_shape_) cursor_shape_changed_ = true;
  cursor_shape_ = shape;
}

void TerminalConsole::Flush() {
  if (!started_ || suspended_) return;
  bool visible = cursor_shape_ != CursorShape::kNone && cursor_x_ >= 0 && cursor_y_ >= 0 &&
                 cursor_x_ < grid_.columns() && cursor_y_ < grid_.rows();
  CursorShape want = visible ? cursor_shape_ : CursorShape::kNone;
  if (visible) move(cursor_y_, cursor_x_);
  if (want != shown_shape_ || cursor_shape_changed_) {
    curs_set(want == CursorShape::kNone ? 0 : want == CursorShape::kUnderline ? 1 : 2);
    const std::string& sequence = cursor_shape_on_[static_cast<int>(want)];
    if (!sequence.empty()) putp(sequence.c_str());
    shown_shape_ = want;
    cursor_shape_changed_ = false;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

bool TerminalConsole::QuitRequested() const {
  return quit_ || EndSignalled();
}

uint16_t TerminalConsole::ReadyKey() {
  if (EndSignalled()) quit_ = true;
  if (quit_) return key::kQuit;
  if (stop_signalled) {
    stop_signalled = 0;
    StopForJobControl();
  }
  if (resize_signalled) {
    resize_signalled = 0;
    if (TakeTerminalSize()) resized_ = true;
  }
  if (resized_) {
    resized_ = false;
    PrepareEmergencyRestore();
    return key::kResize;
  }
  uint16_t k = decoder_.TakeKey();
  if (k == key::kText) last_text_ = decoder_.Text();
  if (k == key::kMouse) {
    last_mouse_ = decoder_.Mouse();
    timespec now = Now();
    clicks_.Count(last_mouse_, now.tv_sec * 1000LL + now.tv_nsec / 1000000);
  }
  return k;
}

void TerminalConsole::ReadInput() {
  unsigned char buffer[1024];
  pollfd fd{tty_fd_, POLLIN, 0};
  // Standard input may block; our own descriptor does not, but a poll costs little.
  if (::poll(&fd, 1, 0) <= 0) return;
  if (!(fd.revents & POLLIN)) {
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) quit_ = true;  // the terminal is gone
    return;
  }
  ssize_t n = ::read(tty_fd_, buffer, sizeof buffer);
  if (n == 0) {
    quit_ = true;
    return;
  }
  if (n < 0) {
    if (errno != EINTR && errno != EAGAIN) quit_ = true;
    return;
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buffer[i]);
  last_byte_ = Now();
}

int TerminalConsole::EscapeWaitMs() const {
  if (!decoder_.Pending()) return -1;
  int limit = decoder_.PendingEsc() ? kLoneEscWaitMs : kSequenceWaitMs;
  timespec now = Now();
  long long elapsed =
      (now.tv_sec - last_byte_.tv_sec) * 1000LL + (now.tv_nsec - last_byte_.tv_nsec) / 1000000;
  return static_cast<int>(std::clamp<long long>(limit - elapsed, 0, limit));
}

uint16_t TerminalConsole::WaitKey() {
  if (!started_ || suspended_) return key::kQuit;
  Flush();
  for (;;) {
    if (uint16_t k = ReadyKey()) return k;
    int timeout = EscapeWaitMs();
    if (timeout == 0) {
      decoder_.Idle();
      continue;
    }
    // Watched changes and finished background tasks wake the wait too.
    const int change_wait = change_news_.DueInMs();
    if (change_wait == 0) return key::kChanged;
    if (change_wait > 0 && (timeout < 0 || change_wait < timeout)) timeout = change_wait;
    // Negative descriptors (no pipe, nothing watched) are skipped by poll().
    pollfd fds[4] = {{tty_fd_, POLLIN, 0},
                     {wake_pipe[0], POLLIN, 0},
                     {DirWatchFd(), POLLIN, 0},
                     {BackgroundWakeFd(), POLLIN, 0}};
    int n = ::poll(fds, 4, timeout);
    if (n < 0) {
      if (errno != EINTR) quit_ = true;
      continue;
    }
    // Timed out: the loop's checks see whether an escape or a report is due.
    if (n == 0) continue;
    if (fds[1].revents & POLLIN) DrainWakePipe();
    // Drained whenever readable: the counter the loop checks moved before the write.
    if (fds[3].revents & POLLIN) DrainBackgroundWake();
    if (fds[0].revents) ReadInput();
  }
}

uint16_t TerminalConsole::PollKey() {
  if (!started_ || suspended_) return 0;
  if (uint16_t k = ReadyKey()) return k;
  ReadInput();
  if (EscapeWaitMs() == 0) decoder_.Idle();
  return ReadyKey();
}

void ConsoleEmergencyRestore() {
  if (!emergency.armed.exchange(false)) return;
  WriteAll(emergency.out_fd, emergency.bytes, emergency.length);
  if (emergency.have_termios) tcsetattr(emergency.tty_fd, TCSADRAIN, &emergency.saved);
  SetDiagnosticLog({});
}

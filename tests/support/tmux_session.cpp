/*
 * Drives a private tmux server for terminal tests. Start creates a temporary HOME with its own
 * configuration, starts the server on a per-process, per-session socket name, and stores the
 * command prefix in tmux_. Every later call runs tmux through ShellOutput, where a nonzero exit
 * counts as failure. WaitFor and WaitWhile poll capture-pane output, and ParseCellColours turns
 * its SGR escapes into one colour state per character cell. Start must succeed before the other
 * members are used.
 */
#include "support/tmux_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// Each quote closes, is escaped and reopens: "it's" becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::optional<std::string> ShellOutput(const std::string& command) {
  // Standard error is discarded, so only standard output is returned.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // A nonzero exit status yields nullopt even when output was read.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Advances `current` through each escape and records a copy of it for every character.
std::vector<CellColour> ParseCellColours(const std::string& line, CellColour* state) {
  std::vector<CellColour> cells;
  CellColour own;
  // With a caller's state, colours set on one line still apply on the next.
  CellColour& current = state != nullptr ? *state : own;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      // Parsing stops at an escape that has no terminating 'm'.
      size_t end = line.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::istringstream in(line.substr(i + 2, end - i - 2));
      // An empty parameter counts as 0, so "\x1b[;1m" resets and then sets bold.
      for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
      // A bare "\x1b[m" resets.
      if (params.empty()) params.push_back(0);
      for (size_t k = 0; k < params.size(); ++k) {
        int p = params[k];
        if (p == 0)
          current = {};
        else if (p == 1)
          current.bold = true;
        else if (p == 22)
          current.bold = false;
        else if (p >= 30 && p <= 37)
          current.fg = p - 30;
        else if (p == 39)
          current.fg = -1;
        else if (p >= 40 && p <= 47)
          current.bg = p - 40;
        else if (p == 49)
          current.bg = -1;
        else if (p >= 90 && p <= 97)
          current.fg = p - 90 + 8;
        else if (p >= 100 && p <= 107)
          current.bg = p - 100 + 8;
        else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? current.fg : current.bg) = params[k + 2];
          // Skips the 5 and the index, so "38;5;208" sets fg to 208. Bright codes map to 8 to 15,
          // e.g. 91 gives fg 9.
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    auto c = static_cast<unsigned char>(line[i]);
    // One cell per UTF-8 sequence, with its length taken from the lead byte.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cells.push_back(current);
  }
  return cells;
}

std::vector<std::vector<CellColour>> ParseScreenColours(const std::string& capture) {
  std::vector<std::vector<CellColour>> screen;
  // Shared across lines.
  CellColour state;
  for (const std::string& line : SplitLines(capture))
    screen.push_back(ParseCellColours(line, &state));
  return screen;
}

bool TmuxSession::Available() {
  return ShellOutput("command -v tmux").has_value();
}

bool TmuxSession::Start(const std::string& terminal, std::string* why) {
  // The counter plus the pid make socket names unique within and across test processes.
  static int serial = 0;
  std::string dir_template = (fs::temp_directory_path() / "qim-tmux-XXXXXX").string();
  if (mkdtemp(dir_template.data()) == nullptr) {
    *why = "no temporary directory";
    return false;
  }
  dir_ = dir_template;
  std::string socket = "qim-tmux-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  std::ofstream(dir_ / "tmux.conf") << "set -g default-terminal " << terminal << "\n"
                                    << "set -g status off\n";
  // The server and the shell in it inherit this environment.
  std::string env = "env -u TMUX LC_ALL=C.UTF-8 HOME=" + ShellQuote(dir_) +
                    " XDG_STATE_HOME=" + ShellQuote(dir_ / "state") + " ";
  tmux_ = env + "tmux -L " + socket + " -f " + ShellQuote(dir_ / "tmux.conf") + " ";
  // A detached 80-by-25 session named probe running /bin/sh.
  if (!ShellOutput(tmux_ + "new-session -d -x 80 -y 25 -s probe /bin/sh")) {
    *why = "tmux did not start";
    return false;
  }
  // Set before the shell check, so the destructor kills the server even if Start fails after this
  // point.
  started_ = true;
  // The screen shows "shell-2" only once the shell has expanded the arithmetic, because the echoed
  // command line still reads $((1+1)).
  if (!Type("echo shell-$((1+1))") || !WaitFor("shell-2")) {
    *why = "the shell did not answer";
    return false;
  }
  return true;
}

TmuxSession::~TmuxSession() {
  if (started_) ShellOutput(tmux_ + "kill-server");
  if (!dir_.empty()) fs::remove_all(dir_);
}

std::string TmuxSession::Capture(bool colours) {
  // A failed capture gives an empty screen.
  return ShellOutput(tmux_ + "capture-pane -p " + (colours ? "-e " : "") + "-t probe").value_or("");
}

std::string TmuxSession::Display(const std::string& format) {
  std::string out = ShellOutput(tmux_ + "display -p -t probe " + ShellQuote(format)).value_or("");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxSession::Keys(const std::string& keys) {
  // Keys go unquoted, so the shell splits tmux key names such as Enter into separate arguments.
  return ShellOutput(tmux_ + "send-keys -t probe " + keys).has_value();
}

bool TmuxSession::Type(const std::string& text) {
  // -l sends the text literally, then Enter is sent as a key.
  return ShellOutput(tmux_ + "send-keys -t probe -l " + ShellQuote(text)).has_value() &&
         Keys("Enter");
}

bool TmuxSession::WaitFor(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string screen;
  // Polls every 20 ms for up to 15 seconds; on timeout, the last screen is included in the
  // failure.
  while (std::chrono::steady_clock::now() < deadline) {
    screen = Capture();
    if (screen.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << screen;
  return false;
}

bool TmuxSession::WaitWhile(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string screen;
  while (std::chrono::steady_clock::now() < deadline) {
    screen = Capture();
    if (screen.find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the screen kept showing \"" << text << "\":\n" << screen;
  return false;
}

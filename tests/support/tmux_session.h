#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A detached tmux server with one 80 × 25 session running /bin/sh, for tests that
// run a full-screen program on a real terminal and read the screen back.
class TmuxSession {
 public:
  TmuxSession() = default;
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();
  // Starts the server with the terminal type; false (with a reason) on failure.
  bool Start(const std::string& terminal, std::string* why);

  // The visible screen, with -e colour sequences when asked.
  std::string Capture(bool colours = false);
  // A tmux format of the pane, such as "#{alternate_on}".
  std::string Display(const std::string& format);
  // tmux key names ("Escape", "F10", "q").
  bool Keys(const std::string& keys);
  // Types the text literally, then Enter.
  bool Type(const std::string& text);
  // Waits up to 15 s until the screen shows the text; a failure is recorded with
  // the last screen.
  bool WaitFor(const std::string& text);
  // Waits up to 15 s until the text has gone from the screen.
  bool WaitWhile(const std::string& text);

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string tmux_;
  bool started_ = false;
};

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> ShellOutput(const std::string& command);
std::string ShellQuote(const std::string& text);
std::vector<std::string> SplitLines(const std::string& text);

// The colours of the cells of a capture-pane -e line, as the terminal's colour
// numbers (-1 for the terminal's default), one entry per character cell.
struct CellColour {
  int fg = -1, bg = -1;
  bool bold = false;
};
std::vector<CellColour> ParseCellColours(const std::string& line, CellColour* state = nullptr);
// Every line of a capture-pane -e screen: tmux leaves out what does not change,
// also from one line to the next, so the colours carry on across lines.
std::vector<std::vector<CellColour>> ParseScreenColours(const std::string& capture);

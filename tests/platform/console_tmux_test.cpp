// Runs the terminal console for real: a small probe program inside a detached
// tmux session, read back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"

namespace console_tmux_test {

namespace fs = std::filesystem;

// Single-quotes text for /bin/sh; each quote inside becomes '\'' (close, escaped quote, reopen),
// so it's turns into 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> Shell(const std::string& command) {
  // popen runs the command through the shell; standard error is discarded so only standard output
  // is read.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // Any nonzero status from pclose counts as failure, even when output was read.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The colours of one cell of a capture-pane -e line, as the terminal's colour
// numbers (-1 for the terminal's default).
struct CellColour {
  int fg = -1, bg = -1;
  bool bold = false;
};

// Walks a capture-pane -e line, applying each SGR escape (ESC [ params m) to the current colours
// and storing a copy of them for every UTF-8 character in between, so cells[k] holds the colours
// of the k-th character.
std::vector<CellColour> ParseColours(const std::string& line) {
  std::vector<CellColour> cells;
  CellColour current;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = line.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::istringstream in(line.substr(i + 2, end - i - 2));
      // An empty parameter counts as 0, and ESC [ m with no parameters at all is a reset.
      for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
      if (params.empty()) params.push_back(0);
      for (size_t k = 0; k < params.size(); ++k) {
        // Each parameter updates the running state: 31 gives foreground 1, 93 gives bright
        // foreground 11, and 0 resets everything to the terminal default.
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
          // In 38;5;N or 48;5;N, N is a 256-colour index; skipping two parameters passes over the
          // 5 and N, so 38;5;11 sets the foreground to 11.
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    // One cell per UTF-8 character.
    auto c = static_cast<unsigned char>(line[i]);
    // The lead byte gives the character's length: under 0x80 one byte, under 0xE0 two, under 0xF0
    // three, otherwise four.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cells.push_back(current);
  }
  return cells;
}

// Each test runs its own tmux server on a private socket, with its own temporary HOME,
// configuration and state directory; TearDown kills that server and deletes the directory.
class TmuxConsole : public testing::Test {
 protected:
  void SetUp() override { StartTmux("tmux-256color"); }

  void StartTmux(const std::string& terminal) {
    // GTEST_SKIP returns from this helper and marks the test skipped, so the test body is not run.
    if (!Shell("command -v tmux")) GTEST_SKIP() << "tmux is not installed";
    static int serial = 0;
    std::string dir_template = (fs::temp_directory_path() / "qim-console-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
    dir_ = dir_template;
    socket_ = "qim-console-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::ofstream(dir_ / "tmux.conf") << "set -g default-terminal " << terminal << "\n"
                                      << "set -g status off\n";
    // The log's own directory is made inside an existing state directory, never more.
    fs::create_directory(dir_ / "state");
    // The server and the shell in it inherit this environment.
    std::string env = "env -u TMUX LC_ALL=C.UTF-8 HOME=" + Quote(dir_) +
                      " XDG_STATE_HOME=" + Quote(dir_ / "state") + " ";
    tmux_ = env + "tmux -L " + socket_ + " -f " + Quote(dir_ / "tmux.conf") + " ";
    // An 80 by 25 detached session running a plain shell; the probe's screen rows checked later
    // assume this size.
    ASSERT_TRUE(Shell(tmux_ + "new-session -d -x 80 -y 25 -s probe /bin/sh"))
        << "tmux did not start";
    // Set only once the server has started, so TearDown does not try to kill one that never ran.
    started_ = true;
    // The pane echoes the typed $((1+1)), but only the shell prints shell-2, so seeing it proves
    // the shell is reading input.
    Type("echo shell-$((1+1))");
    ASSERT_TRUE(WaitFor("shell-2"));
  }

  void TearDown() override {
    if (started_) Shell(tmux_ + "kill-server");
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Capture(bool colours = false) {
    return Shell(tmux_ + "capture-pane -p " + (colours ? "-e " : "") + "-t probe").value_or("");
  }
  std::string Display(const std::string& format) {
    std::string out = Shell(tmux_ + "display -p -t probe " + Quote(format)).value_or("");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // keys is not quoted, so tmux takes it as key names such as Enter, Up or M-x.
  void Keys(const std::string& keys) { ASSERT_TRUE(Shell(tmux_ + "send-keys -t probe " + keys)); }
  void Type(const std::string& text) {
    ASSERT_TRUE(Shell(tmux_ + "send-keys -t probe -l " + Quote(text)));
    Keys("Enter");
  }

  // Waits until the screen shows the text; a failure shows the last screen.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::string screen;
    while (std::chrono::steady_clock::now() < deadline) {
      screen = Capture();
      if (screen.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << screen;
    return false;
  }

  void StartProbe() {
    Type("clear; " + std::string(QIM_CONSOLE_PROBE));
    // The test treats pid= on the screen as the sign that the probe has started.
    ASSERT_TRUE(WaitFor("pid="));
    // Clicks and drags reported in the SGR form.
    EXPECT_EQ(Display("#{mouse_button_flag}#{mouse_sgr_flag}"), "11");
  }

  int ProbePid() {
    std::string screen = Capture();
    size_t at = screen.find("pid=");
    return at == std::string::npos ? -1 : std::atoi(screen.c_str() + at + 4);
  }

  // After the probe has ended: the shell reads lines in its normal modes again.
  void ExpectShellUsable(int status) {
    // $? carries the probe's exit status, and the expansion to 42 shows that the shell, not the
    // echoed line, answered.
    Type("echo rc=$? usable-$((6*7))");
    EXPECT_TRUE(WaitFor("rc=" + std::to_string(status) + " usable-42"));
    EXPECT_EQ(Display("#{alternate_on}"), "0");
    EXPECT_EQ(Display("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
  }

  fs::path dir_;
  std::string socket_;
  std::string tmux_;
  bool started_ = false;
};

// The frame, the text and every byte of code page 437, in the right cells and
// colours, on terminals with 16 colours, with 8, and without an alternate screen.
class TmuxConsoleTerminal : public TmuxConsole, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { StartTmux(GetParam()); }
};

TEST_P(TmuxConsoleTerminal, DrawsGlyphsAndColours) {
  const std::string terminal = GetParam();
  // Only tmux-256color is treated as having 16 colours, and only linux as lacking an alternate
  // screen.
  const bool sixteen_colours = terminal == "tmux-256color";
  const bool alternate_screen = terminal != "linux";
  StartProbe();
  std::vector<std::string> lines = Lines(Capture());
  ASSERT_GE(lines.size(), 24u);
  // Each box-drawing character is three bytes of UTF-8, so 40 characters take 120 bytes; row 1
  // likewise takes one 3-byte bar plus 10 ASCII bytes.
  EXPECT_EQ(lines[0].substr(0, 40 * 3), "┌" + Repeat("─", 38) + "┐");
  EXPECT_EQ(lines[1].substr(0, 3 + 10), "│ Hello QIM");
  EXPECT_EQ(lines[5].substr(0, 40 * 3), "└" + Repeat("─", 38) + "┘");
  EXPECT_EQ(lines[6], "┌" + Repeat("─", 19));  // the moved block
  EXPECT_EQ(lines[7], "  中 Z|e\xCC\x81|←[31m|");
  // Rows 8 to 23 show all 256 bytes, 16 per row after two spaces; byte 0 is drawn as a blank, and
  // trailing blanks are dropped to match the captured row.
  for (int row = 0; row < 16; ++row) {
    std::string expected = "  ";
    for (int b = row * 16; b < row * 16 + 16; ++b) {
      if (b == 0)
        expected += ' ';
      else
        AppendCp437AsUtf8(expected, static_cast<uint8_t>(b));
    }
    while (expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(lines[8 + row], expected) << "bytes from " << row * 16;
  }
  EXPECT_EQ(Display("#{alternate_on}"), alternate_screen ? "1" : "0");

  std::vector<std::string> coloured = Lines(Capture(true));
  ASSERT_GE(coloured.size(), 4u);
  // Cell 0 of row 0 is the frame's corner, cell 2 of row 1 the first letter after the bar and
  // space, and cell 2 of row 3 the text checked for red.
  CellColour frame = ParseColours(coloured[0]).at(0);
  CellColour hello = ParseColours(coloured[1]).at(2);
  CellColour red = ParseColours(coloured[3]).at(2);
  EXPECT_EQ(frame.fg, 0);  // black on light grey
  EXPECT_EQ(frame.bg, 7);
  EXPECT_EQ(hello.bg, 4);  // blue: curses numbers red 1, blue 4
  if (sixteen_colours) {
    // With 16 colours yellow is bright colour 11 without bold; with 8 it falls back to colour 3
    // plus bold.
    EXPECT_EQ(hello.fg, 11);  // yellow is bright brown
    EXPECT_FALSE(hello.bold);
  } else {
    EXPECT_EQ(hello.fg, 3);
    EXPECT_TRUE(hello.bold);
  }
  EXPECT_EQ(red.fg, 1);
  EXPECT_FALSE(red.bold);
  EXPECT_TRUE(red.bg == 0 || red.bg == -1);

  // Diagnostics went to the log, escaped, and not onto the screen.
  EXPECT_EQ(Capture().find("probe diagnostic"), std::string::npos);

  // q ends the probe, which then prints the keys it received after keys=.
  Keys("q");
  ASSERT_TRUE(WaitFor("keys="));
  std::string screen = Capture();
  if (alternate_screen) {
    EXPECT_EQ(screen.find("┌"), std::string::npos) << screen;
  } else {
    // The screen stays; the shell's next line starts below it.
    std::vector<std::string> after = Lines(screen);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2], "keys=");
  }
  ExpectShellUsable(0);

  std::ifstream log(dir_ / "state" / "qim" / "qim.log");
  std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The escape byte reaches the log as the four printable characters \x1b.
  EXPECT_EQ(logged, "probe diagnostic \\x1b[31m\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxConsoleTerminal,
                         testing::Values("tmux-256color", "screen", "linux"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names keep the part before the first dash: tmux-256color becomes
                           // tmux, while screen and linux stay as they are.
                           std::string name = info.param;
                           return name.substr(0, name.find('-'));
                         });

TEST_F(TmuxConsole, KeysArriveDecodedAndResizeIsReported) {
  StartProbe();
  struct Sent {
    std::string keys;
    bool literal;
    const char* code;
  };
  // Each entry is a key, whether it goes as literal text, and the code the probe should report;
  // the last entry is a raw SGR mouse click.
  const Sent sent[] = {
      {"Up", false, "4800"},          {"M-x", false, "2d00"},  {"é", true, "fffb+00e9"},
      {"F1", false, "3b00"},          {"F10", false, "4400"},  {"Escape", false, "001b"},
      {"BSpace", false, "0008"},      {"Home", false, "4700"}, {"PPage", false, "4900"},
      {"DC", false, "5300"},          {"C-c", false, "0003"},  {"BTab", false, "0f00"},
      {"\x1b[<0;3;4M", true, "fffc"},
  };
  std::string expected;
  int n = 0;
  for (const Sent& s : sent) {
    if (s.literal)
      ASSERT_TRUE(Shell(tmux_ + "send-keys -t probe -l " + Quote(s.keys)));
    else
      Keys(s.keys);
    // n counts every report, so each wait matches only the newest one even when two keys share a
    // code.
    ASSERT_TRUE(WaitFor("last=" + std::string(s.code) + " n=" + std::to_string(++n))) << s.keys;
    const std::string code(s.code);
    // Only the part before + joins the expected list, so fffb+00e9 contributes fffb.
    expected += (expected.empty() ? "" : ",") + code.substr(0, code.find('+'));
  }

  ASSERT_TRUE(Shell(tmux_ + "resize-window -t probe -x 100 -y 30"));
  ASSERT_TRUE(WaitFor("size=100x30"));
  EXPECT_EQ(Lines(Capture()).at(0).substr(0, 3), "┌");

  Keys("q");
  // The newline after the list makes the whole list match, not just a prefix of it.
  EXPECT_TRUE(WaitFor("keys=" + expected + "\n"));
}

// The key wait sleeps on the directory watch as well: a burst of changes made by
// another program wakes it once.
TEST_F(TmuxConsole, ABurstOfChangesWakesTheKeyWaitOnce) {
  fs::create_directory(dir_ / "watched");
  Type("clear; QIM_PROBE_WATCH=" + Quote(dir_ / "watched") + " " + std::string(QIM_CONSOLE_PROBE));
  ASSERT_TRUE(WaitFor("pid="));
  // One program makes them all, well inside the longest a report waits.
  ASSERT_TRUE(Shell("cd " + Quote(dir_ / "watched") + " && seq 1 500 | xargs touch"));
  // n=1 shows that the whole burst produced a single change report, fffd.
  ASSERT_TRUE(WaitFor("last=fffd n=1"));
  Keys("a");
  ASSERT_TRUE(WaitFor("last=0061 n=2"));
  Keys("q");
  EXPECT_TRUE(WaitFor("keys=fffd,0061\n"));
}

TEST_F(TmuxConsole, FatalExitLeavesTerminalUsable) {
  StartProbe();
  Keys("f");
  ASSERT_TRUE(WaitFor("Fatal Error: probe"));
  EXPECT_EQ(Capture().find("┌"), std::string::npos);
  // The fatal path ends the probe with exit status 3 and must still leave the normal screen modes
  // behind.
  ExpectShellUsable(3);
}

TEST_F(TmuxConsole, TermAndHangupSignalsEndTheKeyWait) {
  for (int signal : {SIGTERM, SIGHUP}) {
    StartProbe();
    int pid = ProbePid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(WaitFor("quit keys=")) << signal;
    ExpectShellUsable(0);
  }
}

TEST_F(TmuxConsole, SuspendHandsTheTerminalToAChildAndRepaints) {
  StartProbe();
  Keys("s");
  ASSERT_TRUE(WaitFor("last=0073"));
  std::vector<std::string> lines = Lines(Capture());
  EXPECT_EQ(lines.at(0).substr(0, 3), "┌");
  // While the probe's screen is back, the child's output is hidden; it shows once the probe has
  // left the alternate screen.
  EXPECT_EQ(Capture().find("child-ran"), std::string::npos);
  EXPECT_EQ(Display("#{alternate_on}"), "1");
  EXPECT_EQ(Display("#{mouse_sgr_flag}"), "1");  // on again after the child
  Keys("q");
  ASSERT_TRUE(WaitFor("keys=0073"));
  EXPECT_NE(Capture().find("child-ran"), std::string::npos);  // written on the normal screen
  ExpectShellUsable(0);
}

}  // namespace console_tmux_test

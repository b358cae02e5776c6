// Drives the terminal console for the tmux test: draws a frame, coloured text and
// all 256 character bytes, then shows each key it gets on the status row.
//   q  stop and print the keys to stdout
//   f  end as the fatal path does: restore the terminal, write to stderr, _exit(3)
//   s  suspend, run a child that writes to the terminal, resume
// SIGTERM ends it through the key wait with "quit" on stdout. With QIM_PROBE_WATCH
// naming a host directory, changes there come as key::kChanged (fffd).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/diagnostic.h"
#include "platform/dir_watch.h"
#include "platform/dos_path.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"

namespace {

void Text(Console& console, int x, int y, const std::string& text, uint8_t attr) {
  std::vector<Cell> cells = TextCells(text, attr);
  console.WriteBlock(x, y, static_cast<int>(cells.size()), 1, cells.data());
}

void Draw(Console& console) {
  console.Clear(0x07);
  // A 40 × 6 frame, attribute 0x70 (black on light grey).
  constexpr int kW = 40, kH = 6;
  std::vector<Cell> frame(kW * kH, Cell{' ', 0x70});
  for (int x = 0; x < kW; ++x) frame[x] = frame[(kH - 1) * kW + x] = Cp437Cell(0xC4, 0x70);
  for (int y = 0; y < kH; ++y) frame[y * kW] = frame[y * kW + kW - 1] = Cp437Cell(0xB3, 0x70);
  frame[0] = Cp437Cell(0xDA, 0x70), frame[kW - 1] = Cp437Cell(0xBF, 0x70);
  frame[(kH - 1) * kW] = Cp437Cell(0xC0, 0x70), frame[kH * kW - 1] = Cp437Cell(0xD9, 0x70);
  console.WriteBlock(0, 0, kW, kH, frame.data());
  Text(console, 2, 1, "Hello QIM", 0x1E);  // yellow on blue
  Text(console, 2, 2, "plain", 0x07);
  Text(console, 2, 3, "red", 0x04);
  // Every byte, 16 per row, from row 8 on at column 2.
  std::vector<Cell> table(256);
  for (int b = 0; b < 256; ++b) table[b] = Cp437Cell(static_cast<uint8_t>(b));
  console.WriteBlock(2, 8, 16, 16, table.data());
  Text(console, 50, 0, "pid=" + std::to_string(getpid()) + " ", 0x07);
  // Moved copy of the first frame row's left half, to row 6.
  console.MoveBlock(0, 0, 20, 1, 0, 6);
  // Wide characters, a combining mark, and an escape byte shown as its picture; then a
  // character over the right half of the second wide one, which blanks its left half.
  Text(console, 2, 7, "\xE4\xB8\xAD\xE6\x96\x87|e\xCC\x81|\x1b[31m|", 0x07);
  Text(console, 5, 7, "Z", 0x07);
}

void Status(Console& console, const std::string& text) {
  Text(console, 50, 2, text + std::string(28 - text.size(), ' '), 0x07);
}

std::string Hex(uint16_t key) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04x", key);
  return buffer;
}

}  // namespace

int main() {
  Console& console = TheConsole();
  if (!console.Start()) {
    std::fprintf(stderr, "start failed\n");
    return 2;
  }
  Draw(console);
  if (const char* watched = std::getenv("QIM_PROBE_WATCH")) {
    std::string dos_text;
    if (HostPathToDosText(watched, dos_text) != 0 || DirWatchMarkNow(dos_text).serial == 0) {
      console.Stop();
      std::fprintf(stderr, "watch failed\n");
      return 2;
    }
  }
  WriteDiagnostic("probe diagnostic \x1b[31m\n");
  std::string keys;
  Status(console,
         "size=" + std::to_string(console.Columns()) + "x" + std::to_string(console.Rows()));
  for (;;) {
    uint16_t k = console.WaitKey();
    if (k == key::kQuit) {
      console.Stop();
      std::printf("quit keys=%s\n", keys.c_str());
      return 0;
    }
    if (k == key::kResize) {
      Draw(console);
      Status(console,
             "size=" + std::to_string(console.Columns()) + "x" + std::to_string(console.Rows()));
      continue;
    }
    if (k == 'q') {
      console.Stop();
      std::printf("keys=%s\n", keys.c_str());
      return 0;
    }
    if (k == 'f') {
      ConsoleEmergencyRestore();
      static const char kText[] = "\n\aFatal Error: probe\n";
      ssize_t ignored = write(2, kText, sizeof kText - 1);
      (void)ignored;
      _exit(3);
    }
    if (k == 's') {
      console.Suspend();
      int status = std::system("echo child-ran");
      (void)status;
      console.Resume();
      Draw(console);
    }
    if (!keys.empty()) keys += ',';
    keys += Hex(k);
    const std::string text =
        k == key::kText ? "+" + Hex(static_cast<uint16_t>(console.LastText())) : "";
    Status(console, "last=" + Hex(k) + text + " n=" + std::to_string(keys.size() / 5 + 1));
  }
}

/*
 * Writes text whole to standard output, and the terminal type's clear sequence, collected through
 * tputs.
 */
#include "platform/terminal_output.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// tputs takes a bare function, so the string it collects into is reached through this pointer, set
// only around the call.
std::string* tputs_target = nullptr;

int CollectByte(int c) {
  tputs_target->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

void WriteToTerminal(std::string_view text) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void ClearTerminal() {
  std::string sequence;
  const char* clear = cur_term != nullptr ? tigetstr("clear") : nullptr;
  // tigetstr gives null when the capability is absent and -1 when it is not a string.
  if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) {
    tputs_target = &sequence;
    tputs(clear, 1, CollectByte);
    tputs_target = nullptr;
  }
  WriteToTerminal(sequence);
}

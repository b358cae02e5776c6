/*
 * Returns the installed console, or else a function-local terminal console built on first use.
 */
#include "platform/console.h"

#include "platform/terminal_console.h"

namespace {
Console* installed = nullptr;
}  // namespace

Console& TheConsole() {
  if (installed != nullptr) return *installed;
  static TerminalConsole terminal;
  return terminal;
}

Console* InstallConsole(Console* console) {
  Console* previous = installed;
  installed = console;
  return previous;
}

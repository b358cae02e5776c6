#pragma once

#include <string_view>

// Writes text to the terminal as it is, on the standard output. Only for while the
// console is suspended (around the shell): while the screen is up, the console owns the
// terminal.
void WriteToTerminal(std::string_view text);

// Clears the terminal's screen (to its own default colours) with the terminal type's
// clear sequence, and puts the cursor top left. Only while the console is suspended.
void ClearTerminal();

#pragma once

#include <string_view>

// Text the program writes to the standard error stream (a mask's "missing ]",
// a report's re-entry). While the screen is up it goes to the log file instead,
// control bytes escaped, so it never lands over the screen.
void WriteDiagnostic(std::string_view text);

// Where diagnostics go while the screen is up; an empty path means stderr again.
void SetDiagnosticLog(std::string_view path);

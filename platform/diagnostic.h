#pragma once

#include <string_view>

// Text the program writes to the standard error stream (a mask's "missing ]",
// a report's re-entry). While the screen is up it goes to the log file instead,
// control bytes escaped, so it never lands over the screen.
void WriteDiagnostic(std::string_view text);

// Where diagnostics go while the screen is up; an empty path means stderr again. A log
// that cannot be opened is skipped, as is kNoDiagnosticLog: diagnostics are dropped
// until the screen is down.
inline constexpr std::string_view kNoDiagnosticLog = "-";
void SetDiagnosticLog(std::string_view path);

// A diagnostic the user must see even when it comes while the screen is up (what an
// ending signal stopped): logged then, and written to stderr once the screen is down.
void WriteLastingDiagnostic(std::string_view text);

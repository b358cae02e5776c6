#pragma once

#include <cstdint>
#include <string>

// The two ways the program reacts to a failure: a fatal error for a broken
// invariant, and a reported failure for an operating-system error the user
// acknowledges. Plus the small text utilities the reports and many callers use.

// Writes "\n\aFatal Error: " and the message with a newline to the error stream,
// then ends the process with status 3. A null message writes only the prefix.
[[noreturn]] void FatalError(const char* message);

// Ends the process with status 3 before the program could start, after the fatal
// hooks: one line "qim: " + the message to the error stream, nothing else.
[[noreturn]] void RefuseToStart(const char* message);

// The fatal error of an operation a class does not provide.
[[noreturn]] void UndefinedVirtual();

// Hooks run first on the fatal path (restore the terminal, remove the run's
// temporary directory). They must not allocate from the block allocator.
using FatalHook = void (*)();
void AddFatalHook(FatalHook hook);
void RemoveFatalHook(FatalHook hook);

// Shows the failure of an operating-system operation: "Failure in " + message
// + ".\n\n" + the system text for code + "\nError code ", completed and shown by the
// error notice. Returns 1 when the notice was abandoned, else 0.
int MReportErrorI(const char* message, int code);

// Joins the leading non-null parts with single blanks and reports them; the parts
// after the first are names, marked (MarkedName) so each byte stays one cell.
int MReportErrorPartsI(int code, const char* part1, const char* part2 = nullptr,
                       const char* part3 = nullptr);

// The notice that shows a report: gets the text (ending in "Error code ") and the
// code, returns the box's run result. Until the notice panes exist the report
// goes to the diagnostic stream and returns 0.
using ErrorNoticeFn = int (*)(const char* text, int code);
void SetErrorNotice(ErrorNoticeFn notice);

// The system text for an error number followed by "\n", or "Unknown error\n".
std::string SystemErrorText(int code);

// Concatenation of the leading non-null texts: the first null one ends them, so a
// null first text gives the empty text.
std::string JoinTextP(const char* a, const char* b = nullptr, const char* c = nullptr,
                      const char* d = nullptr);

// 1 when the text is null, empty or only blanks.
int IsBlankI(const char* text);

// Replaces every c among the first length bytes by r; returns how many.
int ReplaceCharI(char* text, int length, char c, char r);

// The sign of a - b.
int CompareLongI(std::int32_t a, std::int32_t b);

// 1 when at least n + 256 bytes of stack remain below the current frame.
int StackRoomI(int n);

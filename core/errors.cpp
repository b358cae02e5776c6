/*
 * Handles two kinds of failure. A fatal error runs the hooks from the last slot down, removes
 * partial copies, writes its message and exits with status 3. A reported failure adds the system
 * text for the code and hands the message to a replaceable notice, which by default writes one
 * diagnostic line.
 */
#include "core/errors.h"

#include <cstring>
#include <string>

#include "core/tool.h"
#include "platform/diagnostic.h"
#include "platform/end_signals.h"
#include "platform/process_basics.h"

namespace {

constexpr int kMaxFatalHooks = 8;
// A cleared slot holds null, and AddFatalHook fills the first such slot again.
FatalHook fatal_hooks[kMaxFatalHooks];

// The report in progress: the caller's message (not a copy) and its code.
const char* current_message = nullptr;
int current_code = 0;

// The default notice writes the plain text, then ": " and the code, on one diagnostic line; 0
// means the notice was not abandoned.
int DiagnosticNotice(const char* text, int code) {
  std::string line = PlainMessageText(text);
  line += ": " + std::to_string(code) + "\n";
  WriteDiagnostic(line);
  return 0;
}

ErrorNoticeFn error_notice = DiagnosticNotice;

void WriteErrorText(const char* text) {
  PlatformWriteError(text, std::strlen(text));
}

}  // namespace

// Takes the first slot that is free or already holds this hook, so adding a hook twice keeps one
// copy; a ninth distinct hook is fatal.
void AddFatalHook(FatalHook hook) {
  for (FatalHook& slot : fatal_hooks) {
    if (slot == nullptr || slot == hook) {
      slot = hook;
      return;
    }
  }
  FatalError("Too many fatal hooks");
}

void RemoveFatalHook(FatalHook hook) {
  for (FatalHook& slot : fatal_hooks) {
    if (slot == hook) slot = nullptr;
  }
}

void FatalError(const char* message) {
  // Hooks run newest first; each is cleared before it runs so that a fatal error
  // inside a hook cannot loop.
  for (int i = kMaxFatalHooks - 1; i >= 0; --i) {
    FatalHook hook = fatal_hooks[i];
    fatal_hooks[i] = nullptr;
    if (hook != nullptr) hook();
  }
  // A copy in progress leaves no half-written file behind, as on an ending signal.
  RemovePartialFiles();
  WriteErrorText("\n\aFatal Error: ");
  if (message != nullptr) {
    WriteErrorText(message);
    WriteErrorText("\n");
  }
  WriteErrorText("Abnormal program termination\r\n");
  PlatformExitNow(3);
}

// Runs the hooks as FatalError does, but removes no partial files and writes only the "qim: "
// line; a null message reads "cannot start".
void RefuseToStart(const char* message) {
  for (int i = kMaxFatalHooks - 1; i >= 0; --i) {
    FatalHook hook = fatal_hooks[i];
    fatal_hooks[i] = nullptr;
    if (hook != nullptr) hook();
  }
  WriteErrorText("qim: ");
  WriteErrorText(message != nullptr ? message : "cannot start");
  WriteErrorText("\n");
  PlatformExitNow(3);
}

void UndefinedVirtual() {
  FatalError("Undefined virtual");
}

void SetErrorNotice(ErrorNoticeFn notice) {
  error_notice = notice != nullptr ? notice : DiagnosticNotice;
}

std::string SystemErrorText(int code) {
  const char* text = PlatformErrorText(code);
  return JoinTextP(text != nullptr ? text : "Unknown error", "\n");
}

// A report arriving while another is still shown first writes the earlier message and its code to
// the diagnostic stream, then waits for a key.
int MReportErrorI(const char* message, int code) {
  if (current_message != nullptr) {
    std::string text = "\nMReportErrorI(): reentry.  Previous error was:  \n\a";
    text += current_message;
    text += "\n";
    text += SystemErrorText(current_code);
    text += "\nPress any key to continue...";
    WriteDiagnostic(text);
    PlatformReadStdinChar();
  }
  current_message = message;
  current_code = code;
  const std::string system_text = SystemErrorText(code);
  const std::string full =
      JoinTextP("Failure in ", message, ".\n\n", system_text.c_str()) + "\nError code ";
  // A notice result of 2 means abandoned and becomes 1; any other result becomes 0.
  int result = error_notice(full.c_str(), code) == 2 ? 1 : 0;
  // Cleared only after the notice returns, so a report raised inside the notice is caught as
  // reentry.
  current_message = nullptr;
  return result;
}

int MReportErrorPartsI(int code, const char* part1, const char* part2, const char* part3) {
  // The parts after the first are names: each of their bytes stays one cell.
  std::string name2 = part2 != nullptr ? MarkedName(part2) : std::string();
  std::string name3 = part3 != nullptr ? MarkedName(part3) : std::string();
  // The pointers now refer to the marked copies, which live until this function returns.
  if (part2 != nullptr) part2 = name2.c_str();
  if (part3 != nullptr) part3 = name3.c_str();
  const char* parts[] = {part1, part2, part3};
  std::string message;
  // The first null part ends the message, so a null part2 drops part3 even when part3 is set.
  for (int i = 0; i < 3 && parts[i] != nullptr; ++i) {
    if (i > 0) message += ' ';
    message += parts[i];
  }
  return MReportErrorI(message.c_str(), code);
}

std::string JoinTextP(const char* a, const char* b, const char* c, const char* d) {
  std::string text;
  for (const char* part : {a, b, c, d}) {
    if (part == nullptr) break;
    text += part;
  }
  return text;
}

// Only the space character is blank; a tab makes the text non-blank.
int IsBlankI(const char* text) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (*text != ' ') return 0;
  }
  return 1;
}

// Scans exactly length bytes and does not stop at a terminating zero.
int ReplaceCharI(char* text, int length, char c, char r) {
  int count = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == c) {
      text[i] = r;
      ++count;
    }
  }
  return count;
}

int CompareLongI(std::int32_t a, std::int32_t b) {
  // The sign of the true difference: no wrap-around for distant values.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Keeps a 256-byte margin: n = 1000 needs at least 1256 bytes of room.
int StackRoomI(int n) {
  std::size_t room = PlatformStackRoom();
  return room >= static_cast<std::size_t>(n) + 256 ? 1 : 0;
}

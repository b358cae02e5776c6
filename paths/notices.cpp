#include "paths/notices.h"

#include <string>

#include "paths/path_name.h"
#include "platform/diagnostic.h"

namespace {
int DiagnosticContinue(const char* text) {
  std::string line(text);
  line += '\n';
  WriteDiagnostic(line);
  return 0;
}

ContinueMessageFn continue_message = DiagnosticContinue;
}  // namespace

void SetContinueMessage(ContinueMessageFn show) {
  continue_message = show != nullptr ? show : DiagnosticContinue;
}

int ConfirmDuplicatePathI() {
  return continue_message("Attempting to create duplicate path.\n\nDuplicate will be removed.");
}

void ReportUnreadablePathV(PathName* path) {
  std::string text = "Path " + path->DisplayText() + " is unreadable.";
  continue_message(text.c_str());
}

// FIXME: show the notice pane once notices exist.
ReadingDirectoryNotice::ReadingDirectoryNotice() = default;
ReadingDirectoryNotice::~ReadingDirectoryNotice() = default;

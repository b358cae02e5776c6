/*
 * Builds the path messages and sends them through continue_message, a function pointer that
 * SetContinueMessage replaces and a null argument resets. QuietUnreadablePaths objects nest by
 * counting, so unreadable-path reports come back only when the last one is destroyed.
 */
#include "paths/notices.h"

#include <string>

#include "core/tool.h"
#include "paths/path_name.h"
#include "platform/diagnostic.h"
#include "ui/confirm_pane.h"
#include "ui/screen.h"

namespace {
int ShowContinue(const char* text) {
  // With a screen pane, a refused confirmation gives 1 and any other reply gives 0. Without one,
  // the text goes out as a diagnostic line and counts as continued.
  if (ScreenPaneP() != nullptr) return ConfirmContinueI(nullptr, text) == Reply::kRefused ? 1 : 0;
  std::string line = PlainMessageText(text);
  line += '\n';
  WriteDiagnostic(line);
  return 0;
}

ContinueMessageFn continue_message = ShowContinue;
}  // namespace

void SetContinueMessage(ContinueMessageFn show) {
  continue_message = show != nullptr ? show : ShowContinue;
}

int ConfirmDuplicatePathI(PathName* path) {
  // The path on a line of its own says which one.
  const std::string text = "Attempting to create duplicate path.\n" +
                           MarkedName(path->DisplayText()) + "\n\nDuplicate will be removed.";
  return continue_message(text.c_str());
}

namespace {
int quiet_unreadable = 0;
}  // namespace

QuietUnreadablePaths::QuietUnreadablePaths() {
  ++quiet_unreadable;
}

QuietUnreadablePaths::~QuietUnreadablePaths() {
  --quiet_unreadable;
}

void ReportUnreadablePathV(PathName* path) {
  if (quiet_unreadable > 0) return;
  std::string text = "Path " + MarkedName(path->DisplayText()) + " is unreadable.";
  continue_message(text.c_str());
}

ReadingDirectoryNotice::ReadingDirectoryNotice() {
  if (ScreenPaneP() == nullptr) return;
  notice_ = std::make_unique<ProgressNotice>("Reading and sorting directory.", true);
  // count_ is declared after notice_, so it is destroyed before the notice it was given.
  count_ = std::make_unique<EntryCountScope>(notice_.get());
}

ReadingDirectoryNotice::~ReadingDirectoryNotice() = default;

#pragma once

#include <memory>

#include "ui/work_progress.h"

class PathName;

// The messages path lists and listings show: Continue messages and a notice. While the
// screen is down a Continue message goes to the diagnostic stream and counts as
// continued, and the reading notice shows nothing.

// Shows a Continue message: 1 when the user abandoned it (Esc), else 0.
using ContinueMessageFn = int (*)(const char* text);
// Replaces how Continue messages are shown; null restores the default.
void SetContinueMessage(ContinueMessageFn show);

// "Attempting to create duplicate path.", the path on the next line, then "Duplicate will
// be removed." after an empty line. 1 when abandoned.
int ConfirmDuplicatePathI(PathName* path);

// "Path " + display text + " is unreadable." Its answer is not used.
void ReportUnreadablePathV(PathName* path);

// While alive, unreadable paths are not reported: for a refresh the user did not ask
// for, which must not stop the screen with a message (nor with one per change).
class QuietUnreadablePaths {
 public:
  QuietUnreadablePaths();
  ~QuietUnreadablePaths();
  QuietUnreadablePaths(const QuietUnreadablePaths&) = delete;
  QuietUnreadablePaths& operator=(const QuietUnreadablePaths&) = delete;
};

// "Reading and sorting directory." on the screen while a directory is read, with a
// running count of the entries read below it.
class ReadingDirectoryNotice {
 public:
  ReadingDirectoryNotice();
  ~ReadingDirectoryNotice();
  ReadingDirectoryNotice(const ReadingDirectoryNotice&) = delete;
  ReadingDirectoryNotice& operator=(const ReadingDirectoryNotice&) = delete;

 private:
  std::unique_ptr<ProgressNotice> notice_;
  std::unique_ptr<EntryCountScope> count_;
};

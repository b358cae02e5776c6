#pragma once

class PathName;

// What running programs and making directories show the user. The panes that show these
// come with the user interface, which installs them here; until then each has a safe
// default. Passing null to a setter restores its default.

// The notice shown while a program runs: called with its text before the run and with
// null after it. Default: nothing is shown.
using RunningNoticeFn = void (*)(const char* text);
void SetRunningNotice(RunningNoticeFn show);
void ShowRunningNoticeV(const char* text);

// Shows the captured output of a program that failed, titled, with the heading above it.
// Default: the title, the heading and the captured text go to the diagnostic stream.
using ProgramOutputViewFn = void (*)(PathName* output, const char* title, const char* heading);
void SetProgramOutputView(ProgramOutputViewFn view);
void ViewProgramOutputV(PathName* output, const char* title, const char* heading);

// A Continue message about a destination directory: 1 when the user abandoned it, else 0.
// Default: the text goes to the diagnostic stream and counts as continued.
using DestDirMessageFn = int (*)(const char* text);
void SetDestDirMessage(DestDirMessageFn show);
int ShowDestDirMessageI(const char* text);

// The console around the interactive shell: before it (suspend 1) the screen is cleared,
// the banner written and the cursor shown; after it (suspend 0, banner null) the screen
// is taken back and redrawn. Default: nothing.
using ShellConsoleFn = void (*)(int suspend, const char* banner);
void SetShellConsole(ShellConsoleFn console);
void ShellConsoleV(int suspend, const char* banner);

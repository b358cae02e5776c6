#pragma once

class PathName;

// What running programs and making directories show the user. While the screen is up the
// defaults show it there; while it is down they fall back to the diagnostic stream or
// to nothing. Tests install their own; passing null to a setter restores the default.

// The notice shown while a program runs: called with its text before the run and with
// null after it. Default: a notice pane while the screen is up, else nothing.
using RunningNoticeFn = void (*)(const char* text);
void SetRunningNotice(RunningNoticeFn show);
void ShowRunningNoticeV(const char* text);

// Says that a program was stopped before its end: by Esc, or (ending) by a signal that
// ends QIM. Default: a Continue message while the screen is up and not ending; an ending
// one goes to stderr once the screen is down; else the diagnostic stream.
using RunStoppedFn = void (*)(const char* command_line, bool ending);
void SetRunStopped(RunStoppedFn show);
void ShowRunStoppedV(const char* command_line, bool ending);

// Shows the captured output of a program that failed, titled, with the heading above it.
// Default: the file viewer while the screen is up; else the title, the heading and the
// captured text go to the diagnostic stream.
using ProgramOutputViewFn = void (*)(PathName* output, const char* title, const char* heading);
void SetProgramOutputView(ProgramOutputViewFn view);
void ViewProgramOutputV(PathName* output, const char* title, const char* heading);

// The file viewer the default output view shows the output in: the browse layer's,
// installed at start-up (null removes it). Without one the output goes to the diagnostic
// stream as while the screen is down.
using FileViewerFn = int (*)(PathName* path, const char* title, const char* heading);
void SetFileViewer(FileViewerFn viewer);

// A Continue message about a destination directory: 1 when the user abandoned it, else 0.
// Default: a Continue message while the screen is up; else the text goes to the
// diagnostic stream and counts as continued.
using DestDirMessageFn = int (*)(const char* text);
void SetDestDirMessage(DestDirMessageFn show);
int ShowDestDirMessageI(const char* text);

// The console around the interactive shell: before it (suspend 1) the terminal is handed
// back in its normal modes and the banner written; after it (suspend 0, banner null) the
// terminal is taken back and the whole screen repainted. Default: that, while the screen
// is up; else nothing.
using ShellConsoleFn = void (*)(int suspend, const char* banner);
void SetShellConsole(ShellConsoleFn console);
void ShellConsoleV(int suspend, const char* banner);

#include "files/runner_notices.h"

#include <string>

#include "core/ref.h"
#include "core/tool.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "platform/console.h"
#include "platform/diagnostic.h"
#include "platform/terminal_output.h"
#include "ui/confirm_pane.h"
#include "ui/container_pane.h"
#include "ui/notice_pane.h"
#include "ui/screen.h"

namespace {

// The notice of the program running now, while the screen is up.
NoticePane* running_pane = nullptr;

void ShowRunningNotice(const char* text) {
  // The old pane is always deleted first, so a new text replaces the notice and a null text only
  // removes it.
  delete running_pane;
  running_pane = nullptr;
  if (text != nullptr && ScreenPaneP() != nullptr) running_pane = new NoticePane(nullptr, text);
}

void ShowRunStopped(const char* command_line, bool ending) {
  // An ending stop, or any stop while the screen is down, goes to the lasting diagnostic instead
  // of asking for Continue.
  if (ending || ScreenPaneP() == nullptr) {
    WriteLastingDiagnostic(std::string("qim: stopped ") + command_line + "\n");
    return;
  }
  ConfirmContinueI(nullptr, "Stopped:\n", MarkedName(command_line).c_str());
}

void OutputToDiagnostics(PathName* output, const char* title, const char* heading) {
  std::string text = std::string(title) + "\n" + heading;
  Ref<OpenFile> file = MOpenUOpenFile(output, 0);
  // When the output file cannot be opened, only the title and heading are written.
  if (file) {
    FileReader reader(file.get());
    for (int c; (c = reader.MNextI()) >= 0;) text += static_cast<char>(c);
  }
  // Ensures the text ends in a newline, so the next diagnostic starts on its own line.
  if (text.empty() || text.back() != '\n') text += '\n';
  WriteDiagnostic(text);
}

// Unlike the other hooks, this one has no default, and SetFileViewer stores null as given.
FileViewerFn file_viewer = nullptr;

void ViewOutput(PathName* output, const char* title, const char* heading) {
  if (ScreenPaneP() != nullptr && file_viewer != nullptr) {
    file_viewer(output, title, heading);
  } else {
    OutputToDiagnostics(output, title, heading);
  }
}

int ShowDestDirMessage(const char* text) {
  // Only a kRefused reply counts as abandoning; any other reply returns 0.
  if (ScreenPaneP() != nullptr) return ConfirmContinueI(nullptr, text) == Reply::kRefused ? 1 : 0;
  WriteDiagnostic(PlainMessageText(text) + "\n");
  return 0;
}

// The shell gets the terminal in its normal modes below the banner; afterwards every
// cell is painted again, since the shell wrote over them.
void ConsoleAroundShell(int suspend, const char* banner) {
  ContainerPane* screen = ScreenPaneP();
  // With the screen down, neither the suspend nor the resume step does anything.
  if (screen == nullptr) return;
  if (suspend != 0) {
    TheConsole().Suspend();
    // A clean screen: what an earlier shell left there is not this one's output.
    ClearTerminal();
    if (banner != nullptr) WriteToTerminal(banner);
    return;
  }
  TheConsole().Resume();
  screen->MRepaintScreenV();
}

RunningNoticeFn running_notice = ShowRunningNotice;
RunStoppedFn run_stopped = ShowRunStopped;
ProgramOutputViewFn output_view = ViewOutput;
DestDirMessageFn dest_dir_message = ShowDestDirMessage;
ShellConsoleFn shell_console = ConsoleAroundShell;

}  // namespace

void SetRunningNotice(RunningNoticeFn show) {
  running_notice = show != nullptr ? show : ShowRunningNotice;
}

void ShowRunningNoticeV(const char* text) {
  running_notice(text);
}

void SetRunStopped(RunStoppedFn show) {
  run_stopped = show != nullptr ? show : ShowRunStopped;
}

void ShowRunStoppedV(const char* command_line, bool ending) {
  run_stopped(command_line, ending);
}

void SetProgramOutputView(ProgramOutputViewFn view) {
  output_view = view != nullptr ? view : ViewOutput;
}

void ViewProgramOutputV(PathName* output, const char* title, const char* heading) {
  output_view(output, title, heading);
}

void SetFileViewer(FileViewerFn viewer) {
  file_viewer = viewer;
}

void SetDestDirMessage(DestDirMessageFn show) {
  dest_dir_message = show != nullptr ? show : ShowDestDirMessage;
}

int ShowDestDirMessageI(const char* text) {
  return dest_dir_message(text);
}

void SetShellConsole(ShellConsoleFn console) {
  shell_console = console != nullptr ? console : ConsoleAroundShell;
}

void ShellConsoleV(int suspend, const char* banner) {
  shell_console(suspend, banner);
}

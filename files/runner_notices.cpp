#include "files/runner_notices.h"

#include <string>

#include "core/ref.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "platform/diagnostic.h"

namespace {

void NoRunningNotice(const char*) {}

void OutputToDiagnostics(PathName* output, const char* title, const char* heading) {
  std::string text = std::string(title) + "\n" + heading;
  Ref<OpenFile> file = AdoptRef(MOpenUOpenFile(output, 0));
  if (file) {
    FileReader reader(file.get());
    for (int c; (c = reader.MNextI()) >= 0;) text += static_cast<char>(c);
  }
  if (text.empty() || text.back() != '\n') text += '\n';
  WriteDiagnostic(text);
}

int DestDirToDiagnostics(const char* text) {
  WriteDiagnostic(std::string(text) + "\n");
  return 0;
}

void NoShellConsole(int, const char*) {}

RunningNoticeFn running_notice = NoRunningNotice;
ProgramOutputViewFn output_view = OutputToDiagnostics;
DestDirMessageFn dest_dir_message = DestDirToDiagnostics;
ShellConsoleFn shell_console = NoShellConsole;

}  // namespace

void SetRunningNotice(RunningNoticeFn show) {
  running_notice = show != nullptr ? show : NoRunningNotice;
}

void ShowRunningNoticeV(const char* text) {
  running_notice(text);
}

void SetProgramOutputView(ProgramOutputViewFn view) {
  output_view = view != nullptr ? view : OutputToDiagnostics;
}

void ViewProgramOutputV(PathName* output, const char* title, const char* heading) {
  output_view(output, title, heading);
}

void SetDestDirMessage(DestDirMessageFn show) {
  dest_dir_message = show != nullptr ? show : DestDirToDiagnostics;
}

int ShowDestDirMessageI(const char* text) {
  return dest_dir_message(text);
}

void SetShellConsole(ShellConsoleFn console) {
  shell_console = console != nullptr ? console : NoShellConsole;
}

void ShellConsoleV(int suspend, const char* banner) {
  shell_console(suspend, banner);
}

/*
 * Locates the user manual for a program directory, converts its host path to a drive path, and
 * opens it in the file viewer under the help title, with the path's display text as the heading.
 * When no mapped drive reaches the host path, the error is reported, a notice names the path, and
 * 1 is returned.
 */
#include "browse/help.h"

#include <string>

#include "browse/text_viewer.h"
#include "core/errors.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/program_paths.h"
#include "paths/path_name.h"
#include "platform/dos_path.h"
#include "platform/program_location.h"
#include "ui/confirm_pane.h"

namespace {

constexpr char kHelpTitle[] = "Help (View User Manual)";

}  // namespace

int ViewHelpForI(std::string_view program_dir) {
  std::string host = ManualPathFor(program_dir, QIM_DATADIR);
  // None found: the place beside the program, for the message that names it.
  if (host.empty()) host = JoinHostPath(program_dir, "QIM.DOC");
  std::string dos;
  if (int error = HostPathToDosText(host, dos)) {
    // No drive reaches the manual.
    MReportErrorI("open()", error);
    ConfirmContinueI(nullptr, kHelpTitle, ": can not open file for browsing.\n\n",
                     MarkedName(host).c_str());
    return 1;
  }
  Ref<PathName> path = PathName::FromTextU(dos);
  const std::string heading = path->DisplayText();
  // The viewer's own result is passed back to the caller.
  return MViewFileI(path.get(), kHelpTitle, heading.c_str());
}

void MViewHelpV() {
  // The result is dropped; any failure has already been reported to the user.
  ViewHelpForI(ProgramHostDirectory());
}

/*
 * Finds, from the host directory the program runs from, the bundled archivers' directory and the
 * manual. Each lookup tries the build-tree place beside the program first, then a place relative
 * to the program directory's parent, and the manual also tries the compile-time QIM_DATADIR.
 * PutArchiversOnPathI joins the pieces: it takes the running program's directory and puts the
 * archivers' directory found for it at the front of PATH.
 */
#include "files/program_paths.h"

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/program_location.h"
#include "platform/spawn.h"

std::string ArchiverDirectoryFor(std::string_view program_dir) {
  if (program_dir.empty()) return {};
  std::string built = JoinHostPath(program_dir, "tools/bin");
  if (IsHostDirectory(built)) return built;
  // Trailing slashes go first, so "/opt/qim/bin/" and "/opt/qim/bin" both give the parent
  // "/opt/qim" and then "/opt/qim/libexec/qim".
  std::string_view trimmed = program_dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string installed = JoinHostPath(trimmed.substr(0, slash), "libexec/qim");
  if (IsHostDirectory(installed)) return installed;
  return {};
}

namespace {

// The host directory above `dir`, or empty for the root.
std::string_view ParentOf(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  size_t slash = dir.rfind('/');
  if (slash == std::string_view::npos) return {};
  // A slash at index 0 keeps the root, so "/bin" gives "/" rather than an empty parent.
  return dir.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string HelpFileFor(std::string_view program_dir) {
  constexpr std::string_view kManual = "QIM.DOC";
  std::string beside = JoinHostPath(program_dir, kManual);
  if (IsHostFile(beside)) return beside;
  if (std::string_view parent = ParentOf(program_dir); !parent.empty()) {
    std::string installed = JoinHostPath(JoinHostPath(parent, "share/qim"), kManual);
    if (IsHostFile(installed)) return installed;
  }
  std::string configured = JoinHostPath(QIM_DATADIR, kManual);
  if (IsHostFile(configured)) return configured;
  // When no candidate exists, the path beside the program is still returned; it is not checked.
  return beside;
}

int PutArchiversOnPathI() {
  std::string dir = ArchiverDirectoryFor(ProgramHostDirectory());
  // PATH is left untouched when no archivers' directory exists.
  if (dir.empty()) return ENOENT;
  return PrependToPath(dir);
}

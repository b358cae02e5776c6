#include "files/program_paths.h"

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/program_location.h"
#include "platform/spawn.h"

namespace {

constexpr char kManualName[] = "QIM.DOC";

// The directory above the program's (the installation prefix), or empty.
std::string_view PrefixOf(std::string_view program_dir) {
  while (program_dir.size() > 1 && program_dir.back() == '/') program_dir.remove_suffix(1);
  size_t slash = program_dir.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? std::string_view("/") : program_dir.substr(0, slash);
}

}  // namespace

std::string ArchiverDirectoryFor(std::string_view program_dir) {
  if (program_dir.empty()) return {};
  std::string built = JoinHostPath(program_dir, "tools/bin");
  if (IsHostDirectory(built)) return built;
  std::string_view prefix = PrefixOf(program_dir);
  if (prefix.empty()) return {};
  std::string installed = JoinHostPath(prefix, "libexec/qim");
  if (IsHostDirectory(installed)) return installed;
  return {};
}

std::string ManualPathFor(std::string_view program_dir, std::string_view data_dir) {
  if (!program_dir.empty()) {
    std::string built = JoinHostPath(program_dir, kManualName);
    if (IsHostRegularFile(built)) return built;
    std::string_view prefix = PrefixOf(program_dir);
    if (!prefix.empty()) {
      std::string installed = JoinHostPath(JoinHostPath(prefix, "share/qim"), kManualName);
      if (IsHostRegularFile(installed)) return installed;
    }
  }
  if (!data_dir.empty()) {
    std::string configured = JoinHostPath(data_dir, kManualName);
    if (IsHostRegularFile(configured)) return configured;
  }
  return {};
}

std::string ManualPath() {
  return ManualPathFor(ProgramHostDirectory(), QIM_DATADIR);
}

int PutArchiversOnPathI() {
  std::string dir = ArchiverDirectoryFor(ProgramHostDirectory());
  if (dir.empty()) return ENOENT;
  return PrependToPath(dir);
}

#include "files/program_paths.h"

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/program_location.h"
#include "platform/spawn.h"

std::string ArchiverDirectoryFor(std::string_view program_dir) {
  if (program_dir.empty()) return {};
  std::string built = JoinHostPath(program_dir, "tools/bin");
  if (IsHostDirectory(built)) return built;
  std::string_view trimmed = program_dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string installed = JoinHostPath(trimmed.substr(0, slash), "libexec/qim");
  if (IsHostDirectory(installed)) return installed;
  return {};
}

int PutArchiversOnPathI() {
  std::string dir = ArchiverDirectoryFor(ProgramHostDirectory());
  if (dir.empty()) return ENOENT;
  return PrependToPath(dir);
}

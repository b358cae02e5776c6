/*
 * Finds the running executable's directory through the /proc/self/exe link, and tells directories
 * from regular files with stat, which follows links.
 */
#include "platform/program_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

std::string ProgramHostDirectory() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminator; a result filling the buffer may be cut short, so it counts as
  // failure.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For "/prog" the slash is at 0, giving "/" rather than an empty text.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsHostDirectory(std::string_view path) {
  struct stat st;
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsHostFile(std::string_view path) {
  struct stat st;
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

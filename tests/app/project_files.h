#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Where the checkout and the build tree are, for tests of the files QIM ships.

// The build tree: CTest names it; run by hand, the test program sits in build/tests.
inline std::filesystem::path BuildDir() {
  if (const char* dir = std::getenv("QIM_BUILD_DIR")) return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// CTest names the checkout; otherwise the test finds it from this header's path, which
// a build through ccache gives relative to the build tree, where the compiler ran.
inline std::filesystem::path SourceDir() {
  if (const char* dir = std::getenv("QIM_SOURCE_DIR")) return dir;
  std::filesystem::path header(__FILE__);
  if (header.is_relative()) header = BuildDir() / header;
  return header.lexically_normal().parent_path().parent_path().parent_path();
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

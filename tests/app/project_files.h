#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Where the checkout and the build tree are, for tests of the files QIM ships.

// CTest names the checkout; run by hand, the test takes the one it was built from
// (not __FILE__: ccache makes that relative to the checkout).
inline std::filesystem::path SourceDir() {
  if (const char* dir = std::getenv("QIM_SOURCE_DIR")) return dir;
  return QIM_TEST_SOURCE_DIR;
}

// The build tree: CTest names it; run by hand, the test program sits in build/tests.
inline std::filesystem::path BuildDir() {
  if (const char* dir = std::getenv("QIM_BUILD_DIR")) return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/program_packages.h"

// Every test program runs inside the program's packages, so that the allocator's
// shut-down check proves each test program released every block. Files QIM keeps between
// runs go to a cache directory of the test program's own, removed at its end, so tests
// neither see nor change the user's.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* tmp = getenv("TMPDIR");
  std::string cache =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/qim-cache-XXXXXX";
  const bool own_cache = mkdtemp(cache.data()) != nullptr;
  if (own_cache) setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  int status;
  {
    ProgramPackages packages;
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  if (own_cache) std::filesystem::remove_all(cache, ignored);
  return status;
}

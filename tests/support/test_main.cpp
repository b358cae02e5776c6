#include <gtest/gtest.h>

#include "app/program_packages.h"

// Every test program runs inside the program's packages, so that the allocator's
// shut-down check proves each test program released every block.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int status;
  {
    ProgramPackages packages;
    status = RUN_ALL_TESTS();
  }
  return status;
}

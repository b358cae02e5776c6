#include "app/program.h"

#include <gtest/gtest.h>

TEST(Program, EntryRoutineReturnsZero) {
  char arg0[] = "qim";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(MainEntryI(1, argv), 0);
}

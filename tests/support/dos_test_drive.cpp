#include "dos_test_drive.h"

#include <gtest/gtest.h>

#include "platform/dos_dir_cache.h"
#include "platform/dos_drives.h"

// The drive table and name cache are reset on entry and again on exit, so no mapping or cached
// name carries over between tests.
ScopedDosDrive::ScopedDosDrive(char letter, const std::string& host_root) {
  ResetDosDrives();
  ClearDosNameCache();
  EXPECT_EQ(MapDosDrive(letter, host_root), 0);
  EXPECT_EQ(DosSelectDrive(letter), 0);
}

ScopedDosDrive::~ScopedDosDrive() {
  ResetDosDrives();
  ClearDosNameCache();
}

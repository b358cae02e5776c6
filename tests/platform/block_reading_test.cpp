/*
 * Checks positioned reads through DOS file handles against files in a temporary tree mapped as
 * drive T. The fixture opens files with DosOpen and reads with DosReadAt, cutting each result to
 * the byte count the call reports, so a read at or past the end compares as a shorter or empty
 * string. The tests cover scattered and backward ranges, reuse of a closed handle number, a file
 * that grows after a short read, an injected read error, and the stamps that tell file versions
 * apart.
 */
#include "platform/block_reading.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace block_reading_test {

// Byte i is (i * 7 + seed) mod 253, so neighbouring offsets and different seeds give different
// bytes; with seed 1, offset 0 holds 1 and offset 36 holds 0.
std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 253);
  return bytes;
}

class BlockReadingTest : public testing::Test {
 protected:
  BlockReadingTest() : drive_('T', tree_.root()) {}

  int OpenFile(const char* path) {
    int handle = -1;
    EXPECT_EQ(DosOpen(path, DosOpenMode::kRead, handle), 0) << path;
    return handle;
  }
  std::string ReadAt(int handle, int64_t offset, size_t size) {
    std::string out(size, '\0');
    size_t done = 0;
    EXPECT_EQ(DosReadAt(handle, offset, out.data(), size, done), 0);
    out.resize(done);
    return out;
  }

  TempTree tree_;
  ScopedDosDrive drive_;
};

TEST_F(BlockReadingTest, ReadsAnyRangeInEitherOrder) {
  std::string data = Pattern(300000, 1);
  tree_.File("big", data);
  int handle = OpenFile("T:\\BIG");
  struct Case {
    int64_t offset;
    size_t size;
  } cases[] = {{299500, 512}, {0, 512},    {65530, 20}, {131071, 70000},   {299999, 10},
               {300000, 512}, {400000, 1}, {1024, 0},   {65536 * 4 - 3, 6}};
  // Ranges such as 65530 for 20 and 262141 for 6 straddle multiples of 65536, 131071 for 70000
  // crosses two of them, and 299999, 300000 and 400000 reach the end and beyond.
  for (const Case& c : cases) {
    size_t offset = static_cast<size_t>(c.offset);
    // substr would throw for an offset beyond the size, so past the end the expected text is set
    // empty directly.
    std::string expected = offset < data.size() ? data.substr(offset, c.size) : "";
    EXPECT_EQ(ReadAt(handle, c.offset, c.size), expected) << c.offset;
  }
  // Backward, block by block, as a viewer pages up.
  for (int64_t at = 299008; at >= 0; at -= 512) {
    // 299008 is 584 blocks of 512, so the walk ends exactly at offset 0.
    ASSERT_EQ(ReadAt(handle, at, 512), data.substr(static_cast<size_t>(at), 512)) << at;
  }
  size_t done = 0;
  char byte;
  EXPECT_EQ(DosReadAt(handle, -1, &byte, 1, done), EINVAL);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(BlockReadingTest, AClosedHandleNumberServesTheNewFile) {
  tree_.File("one", Pattern(5000, 1));
  tree_.File("two", Pattern(5000, 2));
  int first = OpenFile("T:\\ONE");
  EXPECT_EQ(ReadAt(first, 100, 50), Pattern(5000, 1).substr(100, 50));
  EXPECT_EQ(DosClose(first), 0);
  int second = OpenFile("T:\\TWO");
  ASSERT_EQ(second, first);  // the lowest free number comes back
  EXPECT_EQ(ReadAt(second, 100, 50), Pattern(5000, 2).substr(100, 50));
  DosClose(second);
}

TEST_F(BlockReadingTest, AFileThatGrewAfterAShortReadIsReadAgain) {
  tree_.File("log", "abc");
  int handle = OpenFile("T:\\LOG");
  EXPECT_EQ(ReadAt(handle, 0, 10), "abc");
  EXPECT_EQ(ReadAt(handle, 3, 10), "");
  tree_.File("log", "abcdef");  // rewritten in place: the same inode
  // The same offset that gave nothing before now gives the new bytes, so an earlier empty read
  // does not stick to the handle.
  EXPECT_EQ(ReadAt(handle, 3, 10), "def");
  DosClose(handle);
}

TEST_F(BlockReadingTest, ReadFailuresAreReported) {
  tree_.File("f", "content");
  int handle = OpenFile("T:\\F");
  {
    ScopedFault fault(PlatformCall::kRead, EIO);
    // done starts at 9 to show that the failed read sets it back to 0.
    size_t done = 9;
    char buffer[4];
    EXPECT_EQ(DosReadAt(handle, 0, buffer, sizeof buffer, done), EIO);
    EXPECT_EQ(done, 0u);
  }
  EXPECT_EQ(ReadAt(handle, 0, 4), "cont");
  DosClose(handle);
}

TEST_F(BlockReadingTest, StampsTellChangesApart) {
  tree_.File("f", "one");
  tree_.SetMtime("f", 1000000000);
  DosFileStamp before, same, after, missing;
  ASSERT_EQ(DosGetFileStamp("T:\\F", before), 0);
  EXPECT_EQ(before.size, 3u);
  ASSERT_EQ(DosGetFileStamp("T:\\F", same), 0);
  EXPECT_TRUE(before.SameAs(same));
  tree_.SetMtime("f", 1000000001);
  ASSERT_EQ(DosGetFileStamp("T:\\F", after), 0);
  EXPECT_FALSE(before.SameAs(after));
  // Just written: the change time is now, so the stamp is not settled.
  EXPECT_FALSE(after.settled);
  EXPECT_EQ(DosGetFileStamp("T:\\NONE", missing), ENOENT);
}

}  // namespace block_reading_test

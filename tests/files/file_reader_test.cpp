/*
 * Tests FileReader, which reads a byte at a time forward or backward within a start/end range of
 * an OpenFile. The file is fetched in 512-byte blocks that stay cached per file, as the block
 * bounds 1024 to 1536 for position 1535 show. The tests cover empty ranges, seeks that clamp to
 * the range, direction changes, the buffer limit of MReadAllIntoI, and how often blocks are read.
 * Read faults are injected to check that a failure is reported once and ends the data.
 */
#include "files/file_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/file_block.h"
#include "files_fixture.h"
#include "platform/fault_injection.h"

namespace file_reader_test {

class FileReaderTest : public FilesTest {
 protected:
  // Writes PatternBytes(size) to data.bin and keeps the same bytes in pattern_ for comparison.
  Ref<OpenFile> OpenPattern(size_t size) {
    pattern_ = PatternBytes(size);
    tree_.File("data.bin", pattern_);
    return Open("T:\\DATA.BIN");
  }

  std::string pattern_;
};

TEST_F(FileReaderTest, EmptyRangeGivesEndOfDataBothWays) {
  Ref<OpenFile> file = OpenPattern(1000);
  ASSERT_TRUE(file);
  // An empty range at each position gives -1 both ways and leaves the position unchanged,
  // including at the block edge between 511 and 512 and at the file's end.
  for (int64_t at : {0, 511, 512, 1000}) {
    FileReader reader(file.get(), at, at);
    EXPECT_EQ(reader.MNextI(), -1) << at;
    EXPECT_EQ(reader.MPreviousI(), -1) << at;
    EXPECT_EQ(reader.MPositionI(), at);
  }
  tree_.File("empty");
  Ref<OpenFile> empty = Open("T:\\EMPTY");
  ASSERT_TRUE(empty);
  FileReader whole(empty.get());
  EXPECT_EQ(whole.MNextI(), -1);
  EXPECT_EQ(whole.MPreviousI(), -1);
  // An empty file gives no data but is not a failure.
  EXPECT_FALSE(whole.failed());
}

TEST_F(FileReaderTest, ForwardAcrossBlocksToTheEnd) {
  Ref<OpenFile> file = OpenPattern(1000);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 1000);
  FileReader reader(file.get());
  EXPECT_EQ(ReadForward(reader), pattern_);
  EXPECT_EQ(reader.MPositionI(), 1000);

  reader.MSeekV(999);
  EXPECT_EQ(reader.MNextI(), static_cast<unsigned char>(pattern_[999]));
  EXPECT_EQ(reader.MNextI(), -1);
  EXPECT_EQ(reader.MNextI(), -1);
}

TEST_F(FileReaderTest, BackwardAcrossBlocksStopsAtRangeStart) {
  Ref<OpenFile> file = OpenPattern(1000);
  ASSERT_TRUE(file);
  FileReader reader(file.get(), 100, 700);
  reader.MSeekV(700);
  // Taking reverse positions 300 up to 900 of the 1000 bytes gives bytes 699 down to 100, the
  // range read backward from 700.
  std::string expected(pattern_.rbegin() + 300, pattern_.rbegin() + 900);  // 699 down to 100
  EXPECT_EQ(ReadBackward(reader), expected);
  EXPECT_EQ(reader.MPositionI(), 100);
  // And forward again over the same range, crossing back into the second block.
  EXPECT_EQ(ReadForward(reader), pattern_.substr(100, 600));
}

TEST_F(FileReaderTest, DirectionChangesAndSeeksKeepThePosition) {
  Ref<OpenFile> file = OpenPattern(2000);
  ASSERT_TRUE(file);
  FileReader reader(file.get(), 10, 1800);
  struct Step {
    int64_t seek;
    int forward;  // bytes read forward, then as many back
  } steps[] = {{511, 3}, {512, 1}, {1023, 2}, {10, 5}, {1799, 4}, {5, 2}, {5000, 0}};
  for (const Step& step : steps) {
    reader.MSeekV(step.seek);
    int64_t at = std::clamp<int64_t>(step.seek, 10, 1800);
    EXPECT_EQ(reader.MPositionI(), at);
    int moved = 0;
    for (int i = 0; i < step.forward; ++i) {
      int c = reader.MNextI();
      if (at + i >= 1800) {
        EXPECT_EQ(c, -1);
        break;
      }
      EXPECT_EQ(c, static_cast<unsigned char>(pattern_[at + i])) << step.seek << "+" << i;
      ++moved;
    }
    for (int i = moved - 1; i >= 0; --i) {
      EXPECT_EQ(reader.MPreviousI(), static_cast<unsigned char>(pattern_[at + i]));
    }
    EXPECT_EQ(reader.MPositionI(), at);
  }
}

TEST_F(FileReaderTest, ReadAllIntoTakesAtMostOneLessThanTheBuffer) {
  std::string text = PatternBytes(400);
  // Maps every byte to a letter so no zero byte cuts buffer.c_str() short in the comparison.
  for (char& c : text) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
  tree_.File("lines", text);
  Ref<OpenFile> file = Open("T:\\LINES");
  ASSERT_TRUE(file);
  struct Case {
    int64_t start, end;
    size_t buffer;
    int64_t result;
  } cases[] = {
      {0, 159, 160, 159},   // fits with its terminator
      {0, 160, 160, -1},    // one byte too many
      {200, 200, 1, 0},     // empty range into the smallest buffer
      {0, 1000, 160, -1},   // the range runs past the file's end but still holds too much
      {350, 460, 160, 50},  // the file ends first
  };
  for (const Case& c : cases) {
    FileReader reader(file.get(), c.start, c.end);
    reader.MSeekV(c.end);  // read all starts from the range start wherever the reader is
    std::string buffer(c.buffer, 'X');
    EXPECT_EQ(reader.MReadAllIntoI(buffer.data(), c.buffer), c.result) << c.start;
    size_t kept = c.result >= 0 ? static_cast<size_t>(c.result) : c.buffer - 1;
    EXPECT_EQ(std::string(buffer.c_str()), text.substr(c.start, kept)) << c.start;
  }
}

TEST_F(FileReaderTest, BlocksAreReadOnceWhileCached) {
  Ref<OpenFile> file = OpenPattern(3 * 512 + 7);
  ASSERT_TRUE(file);
  // A fault planned far ahead only counts the reads.
  ScopedFault counter(PlatformCall::kRead, EIO, 1000000);
  {
    FileReader reader(file.get());
    EXPECT_EQ(ReadForward(reader), pattern_);
    // 3*512+7 = 1543 bytes take four blocks, hence four reads. The backward pass and a second
    // reader over 600 to 1200 add none because the blocks are cached.
    EXPECT_EQ(counter.calls(), 4);
    EXPECT_EQ(ReadBackward(reader).size(), pattern_.size());
  }
  FileReader again(file.get(), 600, 1200);
  EXPECT_EQ(ReadForward(again), pattern_.substr(600, 600));
  EXPECT_EQ(counter.calls(), 4);

  Ref<FileBlock> block = MGetBlockUFileBlock(1535, file.get());
  ASSERT_TRUE(block);
  EXPECT_EQ(block->start(), 1024);
  EXPECT_EQ(block->end(), 1536);
  Ref<FileBlock> last = MGetBlockUFileBlock(1540, file.get());
  EXPECT_EQ(last->start(), 1536);
  EXPECT_EQ(last->end(), 1543);
  // A negative position gives the first block.
  EXPECT_EQ(MGetBlockUFileBlock(-5, file.get())->start(), 0);
}

TEST_F(FileReaderTest, AFailedReadIsReportedOnceAndEndsTheData) {
  Ref<OpenFile> file = OpenPattern(1500);
  ASSERT_TRUE(file);
  // The second read fails, so only the first 512-byte block arrives before the reader is marked
  // failed.
  ScopedFault fault(PlatformCall::kRead, EIO, 2);
  FileReader reader(file.get());
  EXPECT_EQ(ReadForward(reader), pattern_.substr(0, 512));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.MNextI(), -1);
  EXPECT_EQ(reader.MPreviousI(), -1);
  ASSERT_EQ(ReportRecorder::reports().size(), 1u);
  EXPECT_EQ(ReportRecorder::reports()[0].message, "read()");
  EXPECT_EQ(ReportRecorder::reports()[0].code, EIO);
  char buffer[8];
  // After a failure, read-all also returns -1.
  EXPECT_EQ(reader.MReadAllIntoI(buffer, sizeof buffer), -1);

  // The failed block was not cached: a new reader gets it.
  FileReader fresh(file.get(), 512, 1024);
  EXPECT_EQ(ReadForward(fresh), pattern_.substr(512, 512));
}

TEST(FileReaderNoFile, StartsFailed) {
  // A reader built without a file starts failed and yields -1 both ways.
  FileReader reader(nullptr);
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.MNextI(), -1);
  EXPECT_EQ(reader.MPreviousI(), -1);
}

}  // namespace file_reader_test

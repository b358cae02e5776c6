#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ref.h"
#include "files/file_block.h"
#include "files/open_file.h"

// A byte reader over a range of an open file, reading through the block cache. Its window
// is the part of the current block inside the range; bytes inside it are delivered by a
// pointer step, and only crossing a block boundary goes to the cache. A reader whose block
// read failed delivers only the end of data from then on.
class FileReader {
 public:
  // A reader over [start, end) of the file (a new reference is kept), positioned at start
  // with an empty window; start -1 means 0 and end -1 the file's size. Without a file the
  // reader starts failed.
  explicit FileReader(OpenFile* file, std::int64_t start = -1, std::int64_t end = -1);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // The byte at the position (0 to 255), advancing; -1 at the range end.
  int MNextI() {
    if (current_ < limit_) return *current_++;
    return MNextRefillI();
  }
  // The byte before the position, moving back to it; -1 at the range start.
  int MPreviousI() {
    if (current_ > window_buffer_) return *--current_;
    return MPreviousRefillI();
  }
  // Moves to the offset, kept within the range.
  void MSeekV(std::int64_t offset);
  std::int64_t MPositionI() const { return window_start_ + (current_ - window_buffer_); }
  // Copies the whole range into the buffer, at most size - 1 bytes and a terminating zero:
  // the byte count, or -1 when the range holds more than size - 1 bytes or the reader
  // failed. The position ends after what was copied.
  std::int64_t MReadAllIntoI(char* buffer, std::size_t size);

  bool failed() const { return failed_; }
  OpenFile* file() const { return file_.get(); }
  std::int64_t range_start() const { return range_start_; }
  std::int64_t range_end() const { return range_end_; }

 private:
  int MNextRefillI();
  int MPreviousRefillI();
  // Gets the block holding `target` and makes the window of it, with the position at
  // `position`; false after a failed read.
  bool MRefillI(std::int64_t target, std::int64_t position);
  void EmptyWindowAtV(std::int64_t position);

  bool failed_;
  Ref<OpenFile> file_;
  Ref<FileBlock> block_;
  std::int64_t range_start_;
  std::int64_t range_end_;
  std::int64_t window_start_;
  std::int64_t window_end_;
  const unsigned char* window_buffer_ = nullptr;
  const unsigned char* limit_ = nullptr;
  const unsigned char* current_ = nullptr;
};

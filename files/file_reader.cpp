/*
 * Refills the window from the block cache when the inline pointer steps of the header run off it,
 * and handles seeking and whole-range reads. A refill fetches the block holding the target byte
 * and clips it to the range. An empty window, with all three pointers null, makes the next step
 * refill. A failed fetch marks the reader failed for good.
 */
#include "files/file_reader.h"

#include <algorithm>

#include "core/errors.h"

FileReader::FileReader(OpenFile* file, std::int64_t start, std::int64_t end)
    : failed_(file == nullptr), file_(ShareRef(file)) {
  std::int64_t size = file != nullptr ? file->size() : 0;
  range_start_ = start < 0 ? 0 : start;
  range_end_ = end < 0 ? size : end;
  if (range_end_ < range_start_) range_end_ = range_start_;
  // With the window empty, MPositionI gives window_start_, so the first MNextI refills at start.
  window_start_ = window_end_ = range_start_;
}

void FileReader::EmptyWindowAtV(std::int64_t position) {
  block_.Reset();
  window_start_ = window_end_ = position;
  window_buffer_ = limit_ = current_ = nullptr;
}

bool FileReader::MRefillI(std::int64_t target, std::int64_t position) {
  block_.Reset();
  int error = 0;
  Ref<FileBlock> found = MGetBlockUFileBlock(target, file_.get(), &error);
  if (!found) {
    failed_ = true;
    EmptyWindowAtV(position);
    MReportErrorI("read()", error);
    return false;
  }
  block_ = std::move(found);
  FileBlock* block = block_.get();
  window_start_ = std::max(block->start(), range_start_);
  window_end_ = std::min(block->end(), range_end_);
  if (position < window_start_ || position > window_end_) {
    // The block ends before the position: the file is shorter than the range.
    EmptyWindowAtV(position);
    return true;
  }
  window_buffer_ = block->buffer() + (window_start_ - block->start());
  limit_ = window_buffer_ + (window_end_ - window_start_);
  current_ = window_buffer_ + (position - window_start_);
  return true;
}

int FileReader::MNextRefillI() {
  std::int64_t position = MPositionI();
  if (failed_ || position >= range_end_) return -1;
  MRefillI(position, position);
  if (current_ < limit_) return *current_++;
  return -1;
}

int FileReader::MPreviousRefillI() {
  std::int64_t position = MPositionI();
  if (failed_ || position <= range_start_) return -1;
  // The target is the byte before the position, so a position on a block's start fetches the
  // previous block, with current_ at its limit.
  MRefillI(position - 1, position);
  if (current_ > window_buffer_) return *--current_;
  return -1;
}

void FileReader::MSeekV(std::int64_t offset) {
  offset = std::clamp(offset, range_start_, range_end_);
  // An offset equal to window_end_ stays in the window with current_ on limit_, so a following
  // MNextI refills.
  if (window_buffer_ != nullptr && offset >= window_start_ && offset <= window_end_) {
    current_ = window_buffer_ + (offset - window_start_);
  } else {
    EmptyWindowAtV(offset);
  }
}

std::int64_t FileReader::MReadAllIntoI(char* buffer, std::size_t size) {
  if (size == 0) return -1;
  MSeekV(range_start_);
  std::size_t count = 0;
  int c;
  while (count + 1 < size && (c = MNextI()) >= 0) buffer[count++] = static_cast<char>(c);
  buffer[count] = '\0';
  if (failed_) return -1;
  // Example: size 4 over a 3-byte range stops at count 3 on the range end and returns 3; over a
  // 5-byte range it stops at 3 with bytes left, so the probe finds one and gives -1.
  if (count + 1 == size && MPositionI() < range_end_) {
    // Whether anything is left: one more byte, put back.
    if (MNextI() >= 0) {
      MPreviousI();
      return -1;
    }
    if (failed_) return -1;
  }
  return static_cast<std::int64_t>(count);
}

/*
 * Serves a file's bytes forward and backward from one heap buffer holding a single aligned 64 KiB
 * chunk, and goes to the file only when the pointer leaves that chunk. The position is
 * chunk_start_ plus the pointer's offset in the buffer, so a seek within the loaded chunk only
 * moves the pointer, while any other seek empties the buffer and leaves the load to the next read.
 * After a failed read or an interrupt, every refill returns -1.
 */
#include "browse/chunk_reader.h"

#include <algorithm>

#include "core/errors.h"
#include "core/heap.h"
#include "platform/block_reading.h"
#include "ui/work_progress.h"

ChunkReader::ChunkReader(OpenFile* file)
    : file_(ShareRef(file)),
      size_(file->size()),
      buffer_(static_cast<unsigned char*>(HeapAllocRounded(kChunkSize))),
      limit_(buffer_),
      current_(buffer_) {}

ChunkReader::~ChunkReader() {
  HeapFree(buffer_);
}

bool ChunkReader::LoadV(std::int64_t target, std::int64_t position) {
  // For a target of 70000 the chunk starts at 65536; the last chunk asks only for the bytes left
  // before size_.
  const std::int64_t start = target - target % kChunkSize;
  const auto wanted = static_cast<std::size_t>(std::min(kChunkSize, size_ - start));
  std::size_t done = 0;
  if (int error = DosReadAt(file_->handle(), start, buffer_, wanted, done)) {
    failed_ = true;
    chunk_valid_ = false;
    chunk_start_ = position;
    limit_ = current_ = buffer_;
    MReportErrorI("read()", error);
    return false;
  }
  // A file that shrank since it was opened ends where its data ends.
  if (done < wanted) size_ = start + static_cast<std::int64_t>(done);
  chunk_start_ = start;
  chunk_valid_ = true;
  limit_ = buffer_ + done;
  // The position is clamped into the data read, so if the file is now shorter it stands at the
  // chunk's end.
  current_ = buffer_ + std::clamp<std::int64_t>(position - start, 0, done);
  return true;
}

int ChunkReader::MNextRefillI() {
  const std::int64_t position = MPositionI();
  if (failed_ || position >= size_ || Interrupted()) return -1;
  if (!LoadV(position, position) || current_ >= limit_) return -1;
  return *current_++;
}

int ChunkReader::MPreviousRefillI() {
  const std::int64_t position = MPositionI();
  if (failed_ || position <= 0 || Interrupted()) return -1;
  // Loading the chunk of position-1 while standing at position handles a chunk boundary: from
  // 65536 it loads chunk 0 with current_ at its end, so the byte returned is 65535.
  if (!LoadV(position - 1, position) || current_ <= buffer_) return -1;
  return *--current_;
}

bool ChunkReader::Interrupted() {
  // Once set, the flag stays set, so an interrupted scan keeps ending.
  if (!interrupted_) interrupted_ = InterruptRequestedI();
  return interrupted_;
}

void ChunkReader::MSeekV(std::int64_t offset) {
  offset = std::clamp<std::int64_t>(offset, 0, size_);
  // The upper bound is inclusive, so seeking to the end of the loaded data keeps the chunk.
  if (chunk_valid_ && offset >= chunk_start_ && offset <= chunk_start_ + (limit_ - buffer_)) {
    current_ = buffer_ + (offset - chunk_start_);
    return;
  }
  // Nothing loaded for the offset: the next read loads its chunk.
  chunk_valid_ = false;
  chunk_start_ = offset;
  limit_ = current_ = buffer_;
}

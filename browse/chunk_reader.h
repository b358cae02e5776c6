#pragma once

#include <cstdint>

#include "core/ref.h"
#include "files/open_file.h"

// A byte reader over a whole open file for long scans (the viewer's search): it reads
// aligned 64 KiB chunks straight from the file instead of going through the block cache,
// so a scan through a large file neither pays for nor flushes the cached blocks. The
// file's size is the one taken when it was opened. A failed read is reported ("read()")
// and ends the data from then on; so does Esc during interruptible work (a search).
class ChunkReader {
 public:
  static constexpr std::int64_t kChunkSize = 64 * 1024;

  // Positioned at 0; the file is shared.
  explicit ChunkReader(OpenFile* file);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // The byte at the position (0 to 255), advancing; -1 at the end of the file.
  int MNextI() {
    if (current_ < limit_) return *current_++;
    return MNextRefillI();
  }
  // The byte before the position, moving back to it; -1 at the start of the file.
  int MPreviousI() {
    if (current_ > buffer_) return *--current_;
    return MPreviousRefillI();
  }
  // Moves to the offset, kept within the file.
  void MSeekV(std::int64_t offset);
  std::int64_t MPositionI() const { return chunk_start_ + (current_ - buffer_); }
  bool failed() const { return failed_; }
  bool interrupted() const { return interrupted_; }

 private:
  int MNextRefillI();
  int MPreviousRefillI();
  // Looked at once a chunk: the user may stop a long scan.
  bool Interrupted();
  // Reads the chunk that holds `target` and stands at `position` in it; false when it
  // cannot be read.
  bool LoadV(std::int64_t target, std::int64_t position);

  Ref<OpenFile> file_;
  std::int64_t size_;
  unsigned char* buffer_;
  // The chunk in the buffer: [chunk_start_, chunk_start_ + (limit_ - buffer_)).
  std::int64_t chunk_start_ = 0;
  bool chunk_valid_ = false;
  const unsigned char* limit_;
  const unsigned char* current_;
  bool failed_ = false;
  bool interrupted_ = false;
};

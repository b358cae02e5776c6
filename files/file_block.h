#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/ref.h"
#include "files/open_file.h"

// One aligned 512-byte block of an open file as read from disk, cached per (start, file).
// It holds the file open; destroying it frees the buffer and releases the file.
class FileBlock : public HashItem {
 public:
  static constexpr std::int64_t kSize = 512;

  ~FileBlock() override;

  OpenFile* file() const { return file_.get(); }
  const unsigned char* buffer() const { return buffer_; }
  // The file offset of the block, a multiple of kSize.
  std::int64_t start() const { return start_; }
  // start + the bytes actually read (less than a full block at the end of the file).
  std::int64_t end() const { return end_; }

 private:
  friend Ref<FileBlock> MGetBlockUFileBlock(std::int64_t offset, OpenFile* file, int* error);
  FileBlock(OpenFile* file, unsigned char* buffer, std::int64_t start, std::int64_t end);

  Ref<OpenFile> file_;
  unsigned char* buffer_;
  std::int64_t start_;
  std::int64_t end_;
};

// The cached block that holds the offset (a negative offset counts as 0), read when it is
// not cached. Null when the read fails (nothing is cached then; the errno goes to `error`
// when given).
Ref<FileBlock> MGetBlockUFileBlock(std::int64_t offset, OpenFile* file, int* error = nullptr);

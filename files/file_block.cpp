/*
 * Reads an open file in 512-byte blocks aligned to multiples of 512 and memoizes each block in one
 * process-wide MemoTable, keyed by block index and OpenFile, so repeated reads of a block reuse
 * one buffer while its entry lives.
 */
#include "files/file_block.h"

#include "core/heap.h"
#include "core/memo.h"
#include "core/number.h"
#include "platform/block_reading.h"

namespace {

// The cache (block start, OpenFile) -> FileBlock.
const MemoTable& FileBlockTable() {
  static const MemoTable table;
  return table;
}

// Looks the block up by its index, in one Number while it fits in 31 bits (files up to
// 1 TiB), else in two.
template <typename Fn>
Ref<FileBlock> WithBlockHandle(std::int64_t index, OpenFile* file, Fn fn) {
  // Index 0x80000001 splits into low 1 and high 1; below 2^31 blocks (2^31 × 512 bytes = 1 TiB),
  // high is zero and the low Number alone keys the block.
  NonnullRef<Number> low = Number::MakeU(static_cast<std::int32_t>(index & 0x7FFFFFFF));
  if (std::int64_t high = index >> 31; high != 0) {
    MemoHandle handle(FileBlockTable(), std::move(low),
                      Number::MakeU(static_cast<std::int32_t>(high)), ShareRef<HashItem>(file));
    return fn(handle);
  }
  MemoHandle handle(FileBlockTable(), std::move(low), ShareRef<HashItem>(file));
  return fn(handle);
}

}  // namespace

FileBlock::FileBlock(OpenFile* file, unsigned char* buffer, std::int64_t start, std::int64_t end)
    : file_(ShareRef(file)), buffer_(buffer), start_(start), end_(end) {}

FileBlock::~FileBlock() {
  // The buffer must come from HeapAllocRounded, as it does in MGetBlockUFileBlock.
  HeapFree(buffer_);
}

Ref<FileBlock> MGetBlockUFileBlock(std::int64_t offset, OpenFile* file, int* error) {
  if (offset < 0) offset = 0;
  // The offset is rounded down to its block: 1300 gives 1300 − 276 = 1024, which is block index 2.
  std::int64_t start = offset - offset % FileBlock::kSize;
  return WithBlockHandle(start / FileBlock::kSize, file, [&](MemoHandle& handle) -> Ref<FileBlock> {
    if (Ref<HashItem> cached = handle.MGetUHashItem())
      return StaticRefCast<FileBlock>(std::move(cached));
    auto* buffer = static_cast<unsigned char*>(HeapAllocRounded(FileBlock::kSize));
    std::size_t done = 0;
    // On failure the buffer is freed and nothing is stored, so the next call reads the block
    // again.
    if (int failed = DosReadAt(file->handle(), start, buffer, FileBlock::kSize, done)) {
      HeapFree(buffer);
      if (error != nullptr) *error = failed;
      return nullptr;
    }
    handle.MStoreV(AdoptRef<HashItem>(
        new FileBlock(file, buffer, start, start + static_cast<std::int64_t>(done))));
    return StaticRefCast<FileBlock>(handle.MGetAndTouchUHashItem());
  });
}

// Any bytes written into a TextBox of any modest size, mixed with moves, end marks,
// centring and flushes: the block it finishes must fit the size it was laid out in.

#include "ui/text_box.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ref.h"
#include "fuzz/support/fuzz_packages.h"
#include "ui/text_block.h"
#include "ui/xy.h"

namespace {

void Check(bool ok, const char* what, int width, int height) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s (box %d x %d)\n", what, width, height);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzPackages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputScope scope;
  FuzzedDataProvider input(data, size);
  int width = input.ConsumeIntegralInRange(-1, 90);
  int height = input.ConsumeIntegralInRange(-1, 30);
  LayoutMode mode = input.ConsumeBool() ? LayoutMode::kDrawLayout : LayoutMode::kMeasureLayout;
  TextBox box(width, height, mode);
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 7)) {
      case 0:
        // Any column of the size, any row of it or the one below it.
        box.MoveTo(input.ConsumeIntegralInRange(-1, std::max(width - 1, -1)),
                   input.ConsumeIntegralInRange(-1, height));
        break;
      case 1:
        box.MarkEnd();
        break;
      case 2:
        box.Centre();
        break;
      case 3:
        box.Flush();
        Check(box.UsedWidth() <= std::max(width, 0) && box.UsedHeight() <= std::max(height, 0),
              "the used size outgrew the box", width, height);
        break;
      default:
        box << input.ConsumeRandomLengthString(200);
        break;
    }
  }
  XY used = box.UsedSizeUXY();
  Ref<TextBlock> block = box.FinishUTextBlock();
  Check(block->width() <= std::max(width, 0) && block->height() <= std::max(height, 0),
        "the block outgrew the box", width, height);
  Check(used.x() == box.UsedWidth() && used.y() == box.UsedHeight(),
        "the used size changed without writing", width, height);
  for (int y = 0; y < block->height(); ++y) {
    const Cell* row = block->Row(y);
    for (int x = 0; x < block->width(); ++x)
      Check(row[x].ch != U'\n', "a line feed stayed in a row", width, height);
  }
  return 0;
}

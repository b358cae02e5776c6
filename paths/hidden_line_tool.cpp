/*
 * Builds the closing line that reports hidden entries, and prints it through a key-list tool that
 * passes other elements to the usual printing.
 */
#include "paths/hidden_line_tool.h"

#include <cstdio>
#include <ostream>

#include "core/hash_package.h"

std::string HiddenLineText(std::int64_t bytes, std::int64_t files) {
  char numbers[48];
  // Wider numbers widen the line past the row's columns; 48 bytes hold even two 20-character
  // values.
  std::snprintf(numbers, sizeof numbers, "  = %10lld %6lld ", static_cast<long long>(bytes),
                static_cast<long long>(files));
  return std::string(numbers) + "hidden: the same in every path";
}

HiddenLineKeyListTool::HiddenLineKeyListTool(Ref<PathRowTool> row_tool)
    : KeyListTool(std::move(row_tool)) {}

void HiddenLineKeyListTool::MPrintV(HashItem* element, std::ostream* out) {
  if (out == nullptr) return;
  if (!IsEmptyItem(element) && List::CastP(element) == nullptr) {
    auto* line = static_cast<StringItem*>(element);
    out->write(line->text(), line->length());
    return;
  }
  KeyListTool::MPrintV(element, out);
}

Tool* HiddenLineKeyListTool::CloneRawV() {
  auto* copy = new HiddenLineKeyListTool(StaticRefCast<PathRowTool>(row_tool()->MCloneUTool()));
  copy->CopyToolFieldsV(*this);
  return copy;
}

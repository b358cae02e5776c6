#pragma once

#include <cstdint>
#include <string>

#include "paths/path_row.h"

// The path-list line that says what hiding the entries that are the same in every path
// left out: the bytes and entries each path holds of them, in the row's columns.
// "  = " + bytes in 10 columns + " " + entries in 6 + " hidden: the same in every path"
std::string HiddenLineText(std::int64_t bytes, std::int64_t files);

// A key-list tool for a path list that ends in such a line: a string element prints as
// it is, a key-list pair and the heading as ever.
class HiddenLineKeyListTool : public KeyListTool {
 public:
  explicit HiddenLineKeyListTool(Ref<PathRowTool> row_tool);

  void MPrintV(HashItem* element, std::ostream* out) override;

 protected:
  Tool* CloneRawV() override;
};

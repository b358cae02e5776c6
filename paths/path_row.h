#pragma once

#include <cstdint>
#include <string>

#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "core/tool.h"
#include "paths/directory_stamp.h"
#include "paths/path_name.h"

// One path of a listing with its totals: how many (version, path) pairs it holds and the
// sum of their sizes. It also remembers the stamp of the directory read for it, so a
// cached listing can tell when the directory changed. Not interned; rows are replaced,
// never changed, once they are in a list.
class PathRow : public HashItem {
 public:
  static NonnullRef<PathRow> MakeU(Ref<PathName> path, std::int64_t files = 0,
                                   std::int64_t bytes = 0, const DirectoryStamp& stamp = {});
  // A copy with the totals moved by the steps.
  NonnullRef<PathRow> MAdjustedU(std::int64_t files_step, std::int64_t bytes_step) const;

  ~PathRow() override;
  // By the path order of the paths.
  OrderFn MGetOrderPFI() override;

  PathName* path() const { return path_.get(); }
  std::int64_t files() const { return files_; }
  std::int64_t bytes() const { return bytes_; }
  const DirectoryStamp& stamp() const { return stamp_; }

  static int RowOrderI(Item* a, Item* b);

 private:
  PathRow(Ref<PathName> path, std::int64_t files, std::int64_t bytes, const DirectoryStamp& stamp);

  Ref<PathName> path_;
  std::int64_t files_;
  std::int64_t bytes_;
  DirectoryStamp stamp_;
};

// The key character of the row at an index: '1' to '9', then 'A', 'B' and onwards.
char PathKeyChar(std::int32_t index);
// The key of the row at an index: one character ('1' to '9', 'A' to 'Z') for the first
// 35 rows, then two letters ("AA", "AB" ... "ZZ"), never punctuation. A presence map
// shows a key's last character.
std::string PathKeyText(std::int32_t index);

// A key-list pair: the list (one-character key string, row).
NonnullRef<List> MakeKeyPairU(Ref<StringItem> key, Ref<PathRow> row);

// The path-list pane's lines.
// "KEY -----BYTES -FILES PATH FILE-MASK", with " [EXCLUSIONS]" after it while names are
// left out of the listing.
std::string PathListHeadingText(int excluding = 0);
// Bytes in 10 columns, files in 6, the path as written (with " [DOES NOT EXIST]" when
// missing, " [DAMAGED ARCHIVE]" when its archive could be read only in part) and the
// mask, blank-separated.
std::string PathRowText(PathRow* row, StringItem* mask);
// "  " + key + " " + the row's text.
std::string KeyListLineText(List* pair, StringItem* mask);

// Orders PathRows in path order and prints one as its row text; the empty item prints as
// the heading's row part. Holds the listing's file mask, which every row shows, and
// whether exclusions were in force when the listing was read, which the heading shows.
class PathRowTool : public Tool {
 public:
  explicit PathRowTool(Ref<StringItem> mask, int excluding = 0);
  ~PathRowTool() override;

  OrderFn MGetElementOrderPFI() override;
  void MPrintV(HashItem* element, std::ostream* out) override;

  StringItem* mask() const { return mask_.get(); }
  int excluding() const { return excluding_; }

 protected:
  Tool* CloneRawV() override;

 private:
  Ref<StringItem> mask_;
  int excluding_;
};

// Prints a key-list pair as a path-list line through its path-row tool; the empty item
// prints as the heading.
class KeyListTool : public Tool {
 public:
  explicit KeyListTool(Ref<PathRowTool> row_tool);
  ~KeyListTool() override;

  void MPrintV(HashItem* element, std::ostream* out) override;

  PathRowTool* row_tool() const { return row_tool_.get(); }

 protected:
  Tool* CloneRawV() override;

 private:
  Ref<PathRowTool> row_tool_;
};

#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/open_file.h"

// Where a line of a text file starts, and where the last search match ends inside it (0
// for a place reached by stepping). The place before the first line has offset -1, the
// place after the last line the file's size. Interned. Places order by their line alone,
// so a place with a match sorts with the line that holds it.
class LinePlace : public HashItem {
 public:
  static NonnullRef<LinePlace> MakeU(std::int64_t offset, std::int64_t match = 0);

  ~LinePlace() override;

  UnequalFn MGetUnequalPFI() override;
  OrderFn MGetOrderPFI() override;
  // The match offset as a Number: what the line is laid out with.
  Ref<HashItem> MGetValueUHashItem() override;

  std::int64_t offset() const { return offset_; }
  std::int64_t match() const { return match_; }

  static int UnequalI(Item* a, Item* b);
  static int OrderI(Item* a, Item* b);

 private:
  LinePlace(std::int64_t offset, std::int64_t match) : offset_(offset), match_(match) {}

  std::int64_t offset_;
  std::int64_t match_;
};

// One line of an open file: the bytes from its start up to the next line's start, the
// line feed that ends it included. A FileReader over exactly those bytes reads it.
class LineItem : public HashItem {
 public:
  // The file is shared.
  LineItem(OpenFile* file, std::int64_t start, std::int64_t end);
  ~LineItem() override;

  OpenFile* file() const { return file_.get(); }
  std::int64_t start() const { return start_; }
  std::int64_t end() const { return end_; }

 private:
  Ref<OpenFile> file_;
  std::int64_t start_;
  std::int64_t end_;
};

// The tool that walks an open file as a sequence of lines. A line runs up to and
// including the next line feed, or to the end of the file; a line feed at the very end
// does not begin another line. A line longer than kLongestLine is shown in pieces: it is
// cut at each multiple of kLongestLine (file offsets) it passes, so that no step reads
// more than about twice that, whatever the file holds. Line boundaries are found by scanning
// through the block cache and remembered per place, so paging back and forth scans each part once
// while the cache keeps it. The element tool lays the lines out.
class LineTool : public ElementWrappingTool {
 public:
  static constexpr std::int64_t kLongestLine = 64 * 1024;
  // A match further than this into its line is shown from a row that starts between
  // half and one and a half of it before the match.
  static constexpr std::int64_t kMatchLead = 512;

  // The file is shared.
  LineTool(OpenFile* file, Ref<Tool> element_tool);
  ~LineTool() override;

  // Before the first line (direction >= 0, relative place number -1) or after the last
  // (relative place number 1).
  void MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place,
                    int direction) override;
  // Moves line by line until n lines are passed or a step leaves the place where it was.
  int MStepPlaceI(HashItem* whole, std::int32_t& index, std::int32_t n,
                  Ref<HashItem>& place) override;
  int MWantsPlaceKeysI() override;
  // The place where the upper-case text occurs next in the direction, ignoring case, or
  // null. Forward, the search begins one byte after the start of the match the start
  // place ends; backward, it finds a match that ends before that match's last byte, or,
  // from a place without a match, one that ends at the place or before it.
  Ref<HashItem> MSearchPlaceUHashItem(HashItem* whole, HashItem* start_place, const char* text,
                                      int direction) override;
  // Lines are neither inserted nor removed: an element tool given as the item becomes
  // the new element tool, so that the lines are laid out anew; anything else is refused.
  int MReplaceI(Ref<HashItem>& whole, std::int32_t& index, Ref<HashItem> item, int delete_flag,
                Ref<HashItem>& place, int direction) override;
  // The line item at the place, or none on the two end places.
  int MFetchI(HashItem* whole, Ref<HashItem>& item, std::int32_t index, HashItem* place) override;

  OpenFile* file() const { return file_.get(); }

  // The start of the line after the one at the offset (-1: before the first line); the
  // offset itself when there is none.
  std::int64_t NextLineStartI(std::int64_t offset);
  // The start of the line before the one at the offset; the offset itself from the
  // first line and from before it.
  std::int64_t PreviousLineStartI(std::int64_t offset);
  // The start of the line or piece that holds the byte at the offset.
  std::int64_t PieceStartI(std::int64_t at);

 protected:
  Tool* CloneRawV() override;

 private:
  Ref<OpenFile> file_;
};

// The tool a file gets (OpenFile::MMakeToolUTool): the line tool over the file with the
// element tool; without one, a text line tool headed "NO HEADING".
NonnullRef<Tool> MakeFileLineToolUTool(OpenFile* file, Ref<Tool> tool);

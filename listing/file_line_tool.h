#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"
#include "listing/version_matrix.h"

class FileDir;
class FileEntry;
class FileVersion;

// Orders, combines and draws the versions of entries for one listing: the exact version
// order, or the loose one in archive mode (more than one path, and one of them inside an
// archive, where archivers give times to the minute). Holds the listing's key list.
//
// A version's columns: the presence map (with more than one path), the size or
// "<+++DIR++> ", the date and time (to the minute in archive mode) and the attributes.
class ColumnTool : public Tool {
 public:
  // Archive mode follows from the key list.
  ColumnTool(Ref<List> key_list, int directory_flag, FileDir* file_dir);
  ~ColumnTool() override;

  OrderFn MGetElementOrderPFI() override;
  // A FileVersion's columns with "-" fill.
  void MPrintV(HashItem* element, std::ostream* out) override;
  // A copy holding another key list, its archive mode recomputed.
  NonnullRef<ColumnTool> WithKeyListU(Ref<List> key_list) const;

  // The columns of a version. The fill pads the size and, in archive mode, stands for
  // the archive attribute: "-" on an entry's first line, " " on the others.
  void DrawVersionV(std::ostream& out, FileVersion* version, char fill) const;
  // The heading over those columns.
  void DrawHeadingV(std::ostream& out) const;

  // A copy that shortens its columns to the compact level and, with a ruler, marks every
  // fifth column of the presence map's heading and the column cursor's.
  NonnullRef<ColumnTool> WithShapeU(int compact, bool ruler, std::int32_t column) const;

  List* key_list() const { return key_list_.get(); }
  Tool* path_order_tool() const { return path_order_tool_.get(); }
  int directory_flag() const { return directory_flag_; }
  int archive_mode() const { return archive_mode_; }
  FileDir* file_dir() const { return file_dir_; }

 protected:
  Tool* CloneRawV() override;

 private:
  Ref<List> key_list_;
  Ref<Tool> path_order_tool_;
  FileDir* file_dir_;  // not counted: the listing owns this tool
  std::int16_t directory_flag_;
  std::int16_t archive_mode_;
  std::int16_t compact_ = 0;
  std::int16_t ruler_ = 0;
  std::int32_t ruler_column_ = -1;
};

// What content checks found for the copies of one file entry: every path holding one of
// its versions, versions in order and each version's paths in path order. Per copy: the
// copy whose line it is drawn on (itself, or an earlier one holding the same bytes), and
// the mark ending the line it leads: ' ' none, '?' its check is still to come, '=' the line
// stands for versions whose times differ and whose bytes are equal, '#' copies of one
// version (equal in size, date and time) hold other bytes and are on lines of their own,
// '!' its file could not be read, or changed while it was read.
struct ContentVerdict {
  std::vector<std::uint16_t> line;
  std::string marks;
};
// The number of copies an entry's verdict speaks of.
std::int32_t ContentCopyCount(FileEntry* entry);
using ContentTable = std::unordered_map<std::string, ContentVerdict>;

// The tool of a listing's entries: FileEntry order, searching by name prefix, and the
// file lines. An entry takes one line per version, the name on the first one and the
// version columns from column 14 on (in a layout wider than 80 columns, the name field
// takes the extra width and the columns start that much later); the empty item lays out
// as the heading. A name that reaches past the name field puts the columns on the rows
// after it, so neither is cut.
class FileLineTool : public Tool {
 public:
  // The column where a line's version columns start in a layout up to 80 wide.
  static constexpr int kColumnsStart = 14;

  // A tool for the listing with the key list.
  FileLineTool(Ref<List> key_list, FileDir* file_dir);
  ~FileLineTool() override;

  OrderFn MGetElementOrderPFI() override;
  // The number of matched characters (a Number) when the entry's name begins with the
  // text, else null. Pseudo entries never match.
  Ref<HashItem> MSearchPlaceUHashItem(HashItem* whole, HashItem* start_place, const char* text,
                                      int direction) override;
  // The FileEntry search key for the text.
  NonnullRef<HashItem> MMakeSearchUHashItem(const char* text) override;
  // A place inside an entry is the number of matched name characters, so a search
  // keeps where its match ends; an entry reached by moving starts at 0.
  void MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place,
                    int direction) override;
  int MWantsPlaceKeysI() override;
  // An entry's lines or the heading. The decoration is the Number of matched search
  // characters: the end is marked after that much of the name.
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;
  // A copy whose column tools hold another key list.
  NonnullRef<FileLineTool> WithKeyListU(Ref<List> key_list) const;
  // A copy that ends the first line of every directory entry with a blank and its mark
  // from the table (by name; "?" when it has none). The table is borrowed and outlives
  // the copy's use. Each copy is a new tool, so lines laid out before are not reused.
  NonnullRef<FileLineTool> WithDirectoryMarksU(
      const std::unordered_map<std::string, char>* marks) const;
  // A copy that draws the file entries the table has a verdict for by it: copies of equal
  // bytes share one line, with the presence map of all of them and the columns of the
  // newest, copies of other bytes have lines of their own, and each line ends with a blank
  // and its mark. The table is borrowed as above.
  NonnullRef<FileLineTool> WithContentVerdictsU(const ContentTable* contents) const;
  // A copy that draws for the display: columns shortened to fit its width, a ruler over
  // the presence map past nine paths or with a column cursor, and entries as version-matrix
  // rows in matrix display or when their lines would not fit its rows.
  NonnullRef<FileLineTool> WithDisplayU(const LineDisplay& display) const;
  const LineDisplay& display() const { return display_; }

  ColumnTool* regular_tool() const { return regular_.get(); }
  ColumnTool* directory_tool() const { return directory_.get(); }
  FileDir* file_dir() const { return file_dir_; }
  // The order versions are merged with.
  OrderFn VersionOrderPFI() const { return regular_->MGetElementOrderPFI(); }

 protected:
  Tool* CloneRawV() override;

 private:
  FileLineTool(Ref<ColumnTool> regular, Ref<ColumnTool> directory, FileDir* file_dir);
  void DrawEntryV(LayoutStream& out, FileEntry* entry, std::int32_t matched) const;
  // The version lines of a file entry drawn by its content verdict, from the row on.
  void DrawCheckedVersionsV(LayoutStream& out, FileEntry* entry, const ContentVerdict& verdict,
                            int row) const;

  Ref<ColumnTool> regular_;
  Ref<ColumnTool> directory_;
  FileDir* file_dir_;  // not counted: the listing owns this tool
  const std::unordered_map<std::string, char>* marks_ = nullptr;  // null: no marks drawn
  const ContentTable* contents_ = nullptr;                        // null: no content checks drawn
  LineDisplay display_;
};

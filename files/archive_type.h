#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/item.h"
#include "core/package.h"
#include "core/ref.h"
#include "paths/archive_extension.h"

class PathName;

// One row of the archive-type table: how to list and extract one kind of archive, and
// where the fields of a member stand in the archiver's listing. Columns are the
// blank-separated words of one entry's lines, numbered from 1 across all its lines.
struct ArchiveTypeRow {
  const char* extension;     // the tag that selects the row, dot included
  const char* list_command;  // the archive path follows after one blank
  const char* heading_word;  // occurs in the listing's heading line
  const char* heading_rule;  // occurs in the line right after the heading
  std::int16_t lines_per_entry;
  std::int16_t size_column;
  std::int16_t date_column;  // 0: year, month and day stand in columns of their own
  std::int16_t year;         // position inside the date column, or the year's column
  std::int16_t month;
  std::int16_t day;
  std::int16_t time_column;
  std::int16_t attribute_column;  // 0: none
  std::int16_t name_column;
  const char* end_rule;          // the line that ends the table
  const char* extract_command;   // extracts into the current directory, without paths
  const char* list_file_prefix;  // null: member names go on the command line
  std::int16_t swap;             // 1: run through the swapping runner
  // 1: the name column ends its line, so the name is the rest of that line and may hold
  // blanks; 0: the name is one word (the .ARC listing shows blanks in names as '_').
  std::int16_t name_ends_line;
};

// The known archive types, one row per archive extension and in the same order.
inline constexpr int kArchiveTypeCount = kArchiveExtensionCount;
extern const ArchiveTypeRow kArchiveTypeRows[kArchiveTypeCount];

// A row of the table as an item, so that it can be listed and chosen like any other.
class ArchiveType : public HashItem {
 public:
  explicit ArchiveType(const ArchiveTypeRow& row) : row_(row) {}

  const ArchiveTypeRow& row() const { return row_; }
  const char* extension() const { return row_.extension; }
  // The extension.
  void MOutToV(std::ostream* out) override;

 private:
  const ArchiveTypeRow& row_;
};

// The table, built once at start-up and never changed. Its rows live as long as it.
class ArchiveTypeTable : public Package {
 public:
  ArchiveTypeTable();
  ~ArchiveTypeTable();
  static ArchiveTypeTable& Program();

  int count() const { return kArchiveTypeCount; }
  // Row i in table order, borrowed.
  ArchiveType* RowP(int i) { return rows_[i].get(); }

 private:
  Ref<ArchiveType> rows_[kArchiveTypeCount];
};

// The row whose extension equals the tag (exact, case-sensitive), borrowed; null for none.
ArchiveType* MFindPArchiveType(std::string_view tag);

// 1 when the path lies inside an archive or is one: the nearest component whose tag is an
// archive extension is the archive (borrowed), and the names below it, joined with
// backslashes in upper case, are the member path (empty for the archive itself). Else 0.
// Either output may be null.
int MFindArchiveI(PathName* path, PathName** archive, std::string* member);

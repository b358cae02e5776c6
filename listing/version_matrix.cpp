/*
 * Lays out file entries as version-matrix rows. It picks how far version columns shrink and how
 * wide a matrix cell is, writes each path's held version from the write position with wrapping
 * after the name field, and draws the heading and ruler over those cells. Cells and heading walk
 * the key list the same way, so each cell sits under its key.
 */
#include "listing/version_matrix.h"

#include <algorithm>
#include <string>

#include "core/string_item.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "paths/path_row.h"

namespace {

// The name field, its blank, and the version columns after the presence map.
constexpr int kNameColumns = 14;
constexpr int kVersionColumns = 35;

void WriteRightAligned(std::ostream& out, const std::string& text, int cell) {
  const int length = static_cast<int>(text.size());
  if (length > cell) {
    // A number too long for the cell (more versions than it can count).
    for (int i = 0; i < cell; ++i) out.put('#');
    return;
  }
  for (int i = length; i < cell; ++i) out.put(' ');
  out << text;
}

// Element 1 of a key-list pair is its path row; element 0, read by the heading, is the key string.
PathRow* RowOf(HashItem* pair) {
  return static_cast<PathRow*>(static_cast<List*>(pair)->ElementAtP(1));
}

}  // namespace

int CompactLevelI(const LineDisplay& display, std::int32_t paths, bool archive_mode) {
  if (display.width <= 0) return 0;
  const int map = paths > 1 ? paths + 1 : 0;
  // Example: 3 paths, not archive mode, width 60 gives map 4 and needed 14+4+35 = 53, which fits,
  // so level 0; at width 50, dropping the seconds gives 50, so level 1; at 49, level 2. Archive
  // mode starts 3 lower and, with no seconds left to drop, goes straight to 2.
  int needed = kNameColumns + map + kVersionColumns - (archive_mode ? 3 : 0);
  if (needed <= display.width) return 0;
  if (!archive_mode) needed -= 3;
  if (needed <= display.width) return 1;
  return 2;
}

int MatrixCellWidthI(const LineDisplay& display, std::int32_t paths) {
  // With width 60, 11 paths need 14+44 = 58 and get 4-wide cells; 12 paths need 62 and get 3.
  return display.width <= 0 || kNameColumns + 4 * paths <= display.width ? 4 : 3;
}

int MatrixCellsPerRowI(const LineDisplay& display, int cell) {
  if (display.width <= 0) return 1 << 30;
  // At least one cell per row, even when the name field fills the width.
  return std::max(1, (display.width - kNameColumns) / cell);
}

std::int32_t VersionHeldI(FileEntry* entry, PathName* path) {
  const std::int32_t count = entry->version_count();
  for (std::int32_t i = 0; i < count; ++i) {
    ListWalk holders(entry->VersionAtP(i)->paths());
    while (HashItem* holder = holders.NextP()) {
      if (holder == path) return i;
    }
  }
  return -1;
}

void DrawMatrixCellsV(LayoutStream& out, FileEntry* entry, List* key_list, int cell, int per_row) {
  ListWalk pairs(key_list);
  std::int32_t index = 0;
  const int column = out.MColumnI();
  while (HashItem* pair = pairs.NextP()) {
    // Wrapped rows restart at the first cell's column, so the cells stay under a heading drawn
    // from the same start.
    if (index > 0 && index % per_row == 0) out.MMoveToV(column, out.MRowI() + 1);
    const std::int32_t held = VersionHeldI(entry, RowOf(pair)->path());
    WriteRightAligned(out, held >= 0 ? "v" + std::to_string(held + 1) : "-", cell);
    ++index;
  }
}

void DrawMatrixHeadingV(LayoutStream& out, List* key_list, int cell, int per_row,
                        std::int32_t column) {
  ListWalk pairs(key_list);
  std::int32_t index = 0;
  const int start = out.MColumnI();
  while (HashItem* pair = pairs.NextP()) {
    if (index > 0 && index % per_row == 0) out.MMoveToV(start, out.MRowI() + 1);
    auto* key = static_cast<StringItem*>(static_cast<List*>(pair)->ElementAtP(0));
    std::string text(key->text(), static_cast<size_t>(key->length()));
    // The '>' counts toward the width, so under the cursor a key that just fits turns into '#'s.
    if (index == column) text = ">" + text;
    WriteRightAligned(out, text, cell);
    ++index;
  }
}

void DrawRulerV(std::ostream& out, std::int32_t paths, std::int32_t column) {
  for (std::int32_t i = 0; i < paths; ++i) {
    if (i == column) {
      out.put('v');
    } else {
      out.put((i + 1) % 5 == 0 ? '+' : '*');
    }
  }
}

bool DrawsAsMatrixI(const LineDisplay& display, FileEntry* entry, bool name_row) {
  if (entry->kind() != EntryKind::kFound) return false;
  if (display.matrix) return true;
  if (display.rows <= 0 || entry->version_count() < 2) return false;
  // Example: 4 versions and a name row need 5 rows, so with 4 rows the entry becomes a matrix row.
  return entry->version_count() + (name_row ? 1 : 0) > display.rows;
}

#pragma once

#include <cstdint>
#include <ostream>

#include "core/list.h"
#include "core/tool.h"

class FileEntry;
class PathName;

// How the file list is to be drawn on the screen it is shown on. The defaults draw
// every entry the classic way: one line per version.
struct LineDisplay {
  int width = 0;             // the file list's columns; 0 when unknown
  int rows = 0;              // the rows below the heading; 0 when unknown
  bool matrix = false;       // every entry as one version-matrix row
  std::int32_t column = -1;  // the tree of the column cursor (its key-list index), -1 none
  bool operator==(const LineDisplay&) const = default;
};

// How far a version line is shortened so that it fits the width: 0 not at all, 1 the
// time without its seconds, 2 also the year in two digits.
int CompactLevelI(const LineDisplay& display, std::int32_t paths, bool archive_mode);

// The columns one tree's cell takes in a version-matrix row: 4 when the row fits the
// width so, else 3 (the "v" of each number keeps the cells apart).
int MatrixCellWidthI(const LineDisplay& display, std::int32_t paths);
// The cells that fit on a row after the name field; more go on the rows below.
int MatrixCellsPerRowI(const LineDisplay& display, int cell);

// A version-matrix row's cells from the write position on: for each path of the key list
// (key string, row pairs) "vN", the number of the version the path holds (v1 the newest),
// right-aligned in the cell width, or "-" where the path does not hold the entry.
void DrawMatrixCellsV(LayoutStream& out, FileEntry* entry, List* key_list, int cell, int per_row);
// The heading over those cells: each path's key, the column cursor's with ">" before it.
void DrawMatrixHeadingV(LayoutStream& out, List* key_list, int cell, int per_row,
                        std::int32_t column);
// The ruler over a presence map of the paths: "*" with every fifth column "+", the
// column cursor's "v".
void DrawRulerV(std::ostream& out, std::int32_t paths, std::int32_t column);

// The index of the version the path holds, in version order, or -1.
std::int32_t VersionHeldI(FileEntry* entry, PathName* path);
// Whether the entry is drawn as a version-matrix row: always in matrix display, else
// when its lines (with the name row it may need) would not fit the rows.
bool DrawsAsMatrixI(const LineDisplay& display, FileEntry* entry, bool name_row);

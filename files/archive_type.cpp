/*
 * Holds the fixed table of archive types, the program-wide ArchiveTypeTable that wraps each row as
 * an item, and the search for the archive a path lies in. Building the table registers it as the
 * program's table and installs MLocalizeULocalFile as the localizer, and destroying that same
 * table undoes both. MFindPArchiveType returns null for an unknown tag without touching the table,
 * but for a known tag it goes through Program(), which stops the program when no table exists.
 * MFindArchiveI needs no table: it walks parent links upward and builds the member path on the
 * way.
 */
#include "files/archive_type.h"

#include <ostream>

#include "core/errors.h"
#include "files/archive_localizer.h"
#include "files/local_file.h"
#include "paths/path_name.h"
#include "platform/dos_names.h"

// RowIndex compares tags exactly and case-sensitively, so every spelling of a tag, ".TAR.GZ" and
// ".TGZ" alike, needs a row of its own.
const ArchiveTypeRow kArchiveTypeRows[kArchiveTypeCount] = {
    {".ARC", "PKUNPAK.EXE -v", "Length", "------", 1, 2, 6, 3, 1, 2, 7, 0, 1, "------",
     "PKUNPAK.EXE -r", " @", 0, 0},
    {".ARJ", "ARJ.EXE v", "Rev Ho", "-----------", 2, 4, 7, 1, 2, 3, 8, 10, 1, "-----------",
     "ARJ.EXE e -y --", " !", 1, 1},
    {".LZH", "LHA.EXE v", "Name  ", "-----------", 2, 2, 5, 1, 2, 3, 6, 7, 1, "-----------",
     "LHA.EXE e /p", " @", 0, 1},
    {".ZIP", "PKUNZIP.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------",
     "PKUNZIP.EXE -e -o", " @", 0, 1},
    {".ZOO", "ZOO.EXE l", "Length", "--------", 1, 1, 0, 6, 5, 4, 7, 0, 8, "--------",
     "ZOO.EXE x:OS", nullptr, 0,
     1},  // The modern formats, read by QAR.EXE in the .ZIP shape with four-digit years. A
    // single compressed file (.GZ, .BZ2, .XZ) lists as the one file it holds.
    {".TAR", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".TGZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".TAR.GZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------",
     "QAR.EXE -e -o", " @", 0, 1},
    {".TBZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".TAR.BZ2", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------",
     "QAR.EXE -e -o", " @", 0, 1},
    {".TXZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".TAR.XZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------",
     "QAR.EXE -e -o", " @", 0, 1},
    {".TAR.ZST", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------",
     "QAR.EXE -e -o", " @", 0, 1},
    {".7Z", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".RAR", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".CAB", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".ISO", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".GZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".BZ2", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
    {".XZ", "QAR.EXE -v", "Length", "------", 1, 1, 5, 3, 1, 2, 6, 8, 9, "------", "QAR.EXE -e -o",
     " @", 0, 1},
};

namespace {
// The table that registered itself. It is null before one is built and after it is destroyed.
ArchiveTypeTable* program_table = nullptr;

// A linear search by exact equality: "ZIP" without the dot, or ".zip" in lower case, gives -1.
int RowIndex(std::string_view tag) {
  for (int i = 0; i < kArchiveTypeCount; ++i) {
    if (tag == kArchiveTypeRows[i].extension) return i;
  }
  return -1;
}
}  // namespace

void ArchiveType::MOutToV(std::ostream* out) {
  if (out != nullptr) *out << row_.extension;
}

ArchiveTypeTable::ArchiveTypeTable() {
  for (int i = 0; i < kArchiveTypeCount; ++i)
    rows_[i] = AdoptRef(new ArchiveType(kArchiveTypeRows[i]));
  // Registration comes only after every row is built, so a caller reaching the table through
  // Program() finds all rows set.
  program_table = this;
  // From now on paths inside archives are realised through the archivers.
  SetLocalizer(MLocalizeULocalFile);
}

ArchiveTypeTable::~ArchiveTypeTable() {
  // Only the registered table unregisters, so destroying any other table leaves the registered one
  // and the localizer in force.
  if (program_table == this) {
    SetLocalizer(nullptr);
    program_table = nullptr;
  }
  for (Ref<ArchiveType>& row : rows_) row.Reset();
}

ArchiveTypeTable& ArchiveTypeTable::Program() {
  // Never returns null: without a table the program stops here.
  if (program_table == nullptr) FatalError("Package not ready!\n");
  return *program_table;
}

ArchiveType* MFindPArchiveType(std::string_view tag) {
  int i = RowIndex(tag);
  return i >= 0 ? ArchiveTypeTable::Program().RowP(i) : nullptr;
}

// The first component met going up from the path itself wins. For A.ZIP\B.LZH\C.TXT the archive is
// B.LZH and the member is C.TXT; the path A.ZIP alone gives A.ZIP and an empty member.
int MFindArchiveI(PathName* path, PathName** archive, std::string* member) {
  std::string below;
  for (PathName* p = path; p != nullptr; p = p->parent()) {
    if (IsArchiveExtension(p->tag_text())) {
      if (archive != nullptr) *archive = p;
      if (member != nullptr) *member = UpperName(below);
      return 1;
    }
    std::string name(p->name_text());
    // Each name goes before those gathered so far, since the walk runs from leaf to root: C.TXT
    // and then SUB give SUB\C.TXT.
    below = below.empty() ? name : name + "\\" + below;
  }
  return 0;
}

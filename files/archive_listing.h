#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.h"
#include "core/ref.h"
#include "files/archive_type.h"
#include "platform/mask.h"

class List;
class PathName;

// Turns an archiver's listing into the entries of one directory of the archive. The
// listing is fed line by line: the heading line holds the row's heading word and the
// line after it the heading rule; then come entries of the row's number of lines, until
// a line holds the end rule. The words of an entry's lines are its columns, numbered
// from 1 across all its lines; a name column that ends its line takes the rest of the
// line, so member names may hold blanks.
class ArchiveListingParser {
 public:
  // `member` is the directory inside the archive in DOS form, components joined with
  // backslashes (empty for the archive's root). `paths` (taken over) is the path set of
  // every version made.
  ArchiveListingParser(const ArchiveTypeRow& row, std::string member, int directories_only,
                       std::string_view mask, Ref<List> paths);
  ~ArchiveListingParser();
  ArchiveListingParser(const ArchiveListingParser&) = delete;
  ArchiveListingParser& operator=(const ArchiveListingParser&) = delete;

  // One line, without its line feed. Lines after the end rule are ignored.
  void MLineV(std::string_view line);
  // After the last line: 0 with the entries (new references) in FileEntry order, one per
  // name, the first of a name winning; 1 when the listing does not describe the
  // directory (no table, nothing under the member directory, or an entry cut short).
  int MFinishI(std::vector<Ref<HashItem>>& entries);

 private:
  enum class Stage { kHeading, kRule, kTable, kDone };

  void MEntryV();

  const ArchiveTypeRow& row_;
  std::string member_;
  int directories_only_;
  MaskMatcher mask_;
  Ref<List> paths_;
  Stage stage_ = Stage::kHeading;
  bool valid_ = false;
  bool cut_short_ = false;
  std::vector<std::string> lines_;  // the lines of the entry being gathered
  std::vector<Ref<HashItem>> entries_;
};

// The DOS name of a member path as the listing gives it: '/' and '\' separate
// components, each shown as a host name is in the DOS view (upper case, code page 437
// where it can be); joined with backslashes. A trailing separator stays.
std::string ArchiveMemberDosName(std::string_view listed);

// The DOS date of a year, month and day as a listing gives them: two-digit years 80 to
// 99 are 19yy, 00 to 79 are 20yy; longer years stand as they are. Years outside
// 1980..2107 are held at the nearest end.
std::uint16_t ListingDosDate(long year, long month, long day);

// Reads the directory at a path inside an archive (or the archive itself) from the
// archiver's listing: the entries the mask selects, only directories with the
// directories-only flag. 0 with the entries (new references) in FileEntry order; 2 with
// them when the archiver failed part way (a damaged or cut-off archive), so they are only
// what it read before; or 1 when the listing is unusable or shows nothing under the path,
// which is then forgotten, so that the archiver is asked again next time.
int ReadArchiveEntriesI(PathName* path, int directories_only, std::string_view mask,
                        std::vector<Ref<HashItem>>& entries);

// The same as an ordered list (what could be read of a damaged archive too), or the
// empty item.
Ref<HashItem> MReadArchiveUList(PathName* path, int directories_only, std::string_view mask);

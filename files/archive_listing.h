#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/item.h"
#include "core/ref.h"
#include "files/archive_type.h"
#include "platform/mask.h"

class List;
class PathName;

// An archiver's listing read once into the members of every directory of the archive,
// so that each directory is then read in the time its own entries take. The listing is
// fed line by line: the heading line holds the row's heading word and the line after it
// the heading rule; then come entries of the row's number of lines, until a line holds
// the end rule. The words of an entry's lines are its columns, numbered from 1 across all
// its lines; a name column that ends its line takes the rest of the line, so member names
// may hold blanks. A member further down stands in each directory above it for the
// subdirectory it lies in; of several entries of one name in a directory the first wins.
class ArchiveListingIndex {
 public:
  explicit ArchiveListingIndex(const ArchiveTypeRow& row);
  ~ArchiveListingIndex();
  ArchiveListingIndex(const ArchiveListingIndex&) = delete;
  ArchiveListingIndex& operator=(const ArchiveListingIndex&) = delete;

  // One line, without its line feed. Lines after the end rule are ignored.
  void MLineV(std::string_view line);
  // After the last line: 0, or 1 when the listing has no table or an entry was cut short.
  int MFinishI();

  // The entries of the directory `member` (DOS form, components joined with backslashes,
  // empty for the archive's root) that the mask selects, only directories with the
  // directories-only flag: 0 with new entries in FileEntry order whose versions hold the
  // path set `paths`; 1 when nothing in the listing lies under the directory.
  int EntriesI(std::string_view member, int directories_only, const MaskMatcher& mask, List* paths,
               std::vector<Ref<HashItem>>& entries) const;

 private:
  enum class Stage { kHeading, kRule, kTable, kDone };
  struct Member {
    std::string name;  // its last component
    std::uint8_t attributes;
    std::uint16_t date, time;
    long long size;
  };
  struct Directory {
    std::vector<Member> members;            // in listing order, one per name
    std::unordered_set<std::string> taken;  // their names, while the listing is read
  };

  void MEntryV();
  Directory& DirectoryAt(const std::string& path);

  const ArchiveTypeRow& row_;
  Stage stage_ = Stage::kHeading;
  bool cut_short_ = false;
  std::vector<std::string> lines_;  // the lines of the entry being gathered
  std::unordered_map<std::string, Directory> directories_;
};

// Turns an archiver's listing into the entries of one directory of the archive, through
// an ArchiveListingIndex of its own.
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
  void MLineV(std::string_view line) { index_.MLineV(line); }
  // After the last line: 0 with the entries (new references) in FileEntry order, one per
  // name, the first of a name winning; 1 when the listing does not describe the
  // directory (no table, nothing under the member directory, or an entry cut short).
  int MFinishI(std::vector<Ref<HashItem>>& entries);

 private:
  ArchiveListingIndex index_;
  std::string member_;
  int directories_only_;
  MaskMatcher mask_;
  Ref<List> paths_;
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

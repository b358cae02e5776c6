#include "files/archive_listing.h"

#include <algorithm>

#include "core/hash_package.h"
#include "core/list.h"
#include "files/archive_localizer.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "listing/file_entry.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "platform/dos_names.h"

namespace {

constexpr std::uint8_t kDirectory = 0x10;

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal number at the front of a text, from `pos` on, which moves past it; 0 when
// there is none. Always decimal: a leading zero does not change the base.
long long ReadDecimal(std::string_view text, size_t& pos) {
  long long value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    if (value < 1000000000000000LL) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return value;
}

long long Decimal(std::string_view text) {
  size_t pos = 0;
  return ReadDecimal(text, pos);
}

// The month of a name such as "Dec"; 0 for a name that is none.
long MonthOfName(std::string_view name) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (name.size() != 3) return 0;
  size_t at = kMonths.find(name);
  return at != std::string_view::npos && at % 3 == 0 ? static_cast<long>(at / 3 + 1) : 0;
}

std::uint8_t AttributesOf(std::string_view letters) {
  std::uint8_t attributes = 0;
  for (char c : letters) {
    switch (c) {
      case 'S':
      case 's':
        attributes |= 0x04;
        break;
      case 'H':
      case 'h':
        attributes |= 0x02;
        break;
      case 'R':
      case 'r':
        attributes |= 0x01;
        break;
      case 'D':
      case 'd':
        attributes |= kDirectory;
        break;
      default:
        break;
    }
  }
  return attributes;
}

}  // namespace

std::string ArchiveMemberDosName(std::string_view listed) {
  std::string name;
  size_t start = 0;
  for (;;) {
    size_t end = listed.find_first_of("/\\", start);
    std::string_view component =
        listed.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    name += DosNameFromHost(component);
    if (end == std::string_view::npos) return name;
    name += '\\';
    start = end + 1;
  }
}

std::uint16_t ListingDosDate(long year, long month, long day) {
  if (year < 80) {
    year += 2000;
  } else if (year < 100) {
    year += 1900;
  }
  year = std::clamp(year, 1980L, 2107L);
  return static_cast<std::uint16_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
}

ArchiveListingParser::ArchiveListingParser(const ArchiveTypeRow& row, std::string member,
                                           int directories_only, std::string_view mask,
                                           Ref<List> paths)
    : row_(row),
      member_(std::move(member)),
      directories_only_(directories_only),
      mask_(mask),
      paths_(std::move(paths)) {}

ArchiveListingParser::~ArchiveListingParser() = default;

void ArchiveListingParser::MLineV(std::string_view line) {
  switch (stage_) {
    case Stage::kHeading:
      if (line.find(row_.heading_word) != std::string_view::npos) stage_ = Stage::kRule;
      return;
    case Stage::kRule:
      if (line.find(row_.heading_rule) != std::string_view::npos) {
        stage_ = Stage::kTable;
        if (member_.empty()) valid_ = true;
      } else if (line.find(row_.heading_word) == std::string_view::npos) {
        stage_ = Stage::kHeading;
      }
      return;
    case Stage::kTable:
      if (line.find(row_.end_rule) != std::string_view::npos) {
        cut_short_ = !lines_.empty();
        stage_ = Stage::kDone;
        return;
      }
      lines_.emplace_back(line);
      if (static_cast<int>(lines_.size()) >= row_.lines_per_entry) {
        MEntryV();
        lines_.clear();
      }
      return;
    case Stage::kDone:
      return;
  }
}

void ArchiveListingParser::MEntryV() {
  // Column 0 is always the empty text.
  std::vector<std::string_view> columns(1);
  for (const std::string& line : lines_) {
    std::string_view text(line);
    size_t pos = 0;
    for (;;) {
      while (pos < text.size() && IsSeparator(text[pos])) ++pos;
      if (pos >= text.size()) break;
      size_t end = pos;
      if (row_.name_ends_line != 0 && static_cast<int>(columns.size()) == row_.name_column) {
        end = text.size();
        while (end > pos && IsSeparator(text[end - 1])) --end;
      } else {
        while (end < text.size() && !IsSeparator(text[end])) ++end;
      }
      columns.push_back(text.substr(pos, end - pos));
      pos = end;
    }
  }
  auto column = [&columns](int n) {
    return n >= 0 && static_cast<size_t>(n) < columns.size() ? columns[static_cast<size_t>(n)]
                                                             : std::string_view();
  };

  std::string name = ArchiveMemberDosName(column(row_.name_column));
  std::string_view relative(name);
  if (!member_.empty()) {
    if (relative.size() <= member_.size() || relative.compare(0, member_.size(), member_) != 0 ||
        relative[member_.size()] != '\\') {
      return;
    }
    // The directory's own member shows it exists, even with nothing in it.
    valid_ = true;
    relative.remove_prefix(member_.size() + 1);
    if (relative.empty()) return;
  }

  // A member whose path climbs out ("..") or stays put (".") names nothing below the
  // directory: listed, it would stand for the directory itself or its parent.
  std::string_view first = relative.substr(0, relative.find('\\'));
  if (first == "." || first == "..") return;
  // Nor can a name that holds a NUL byte be shown or opened.
  if (relative.find('\0') != std::string_view::npos) return;

  std::uint8_t attributes = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  long long size = 0;
  size_t slash = relative.find('\\');
  if (slash != std::string_view::npos) {
    // A member further down: the entry is the subdirectory it lies in.
    relative = relative.substr(0, slash);
    attributes = kDirectory;
  } else {
    attributes = AttributesOf(column(row_.attribute_column));
    size = Decimal(column(row_.size_column));
    long year = 0, month = 0, day = 0;
    if (row_.date_column != 0) {
      std::string_view text = column(row_.date_column);
      long parts[3] = {0, 0, 0};
      size_t pos = 0;
      for (int i = 0; i < 3; ++i) {
        if (i > 0) ++pos;  // one separator between the numbers
        parts[i] = static_cast<long>(ReadDecimal(text, pos));
      }
      auto part = [&parts](int position) {
        return position >= 1 && position <= 3 ? parts[position - 1] : 0L;
      };
      year = part(row_.year);
      month = part(row_.month);
      day = part(row_.day);
    } else {
      month = static_cast<long>(Decimal(column(row_.month)));
      if (month == 0) month = MonthOfName(column(row_.month));
      day = static_cast<long>(Decimal(column(row_.day)));
      year = static_cast<long>(Decimal(column(row_.year)));
    }
    date = ListingDosDate(year, month, day);
    std::string_view clock = column(row_.time_column);
    size_t pos = 0;
    long long hours = ReadDecimal(clock, pos);
    ++pos;  // the separator
    long long minutes = ReadDecimal(clock, pos);
    time = static_cast<std::uint16_t>(((hours & 31) << 11) | ((minutes & 63) << 5));
  }
  // A member without a name cannot be told apart or opened.
  if (relative.empty()) return;
  if (!mask_.Matches(relative)) return;
  if (directories_only_ != 0 && (attributes & kDirectory) == 0) return;
  NonnullRef<FileVersion> version = FileVersion::MakeU(date, time, size, attributes, paths_);
  entries_.push_back(FileEntry::MakeU(attributes, relative, std::move(version)));
}

int ArchiveListingParser::MFinishI(std::vector<Ref<HashItem>>& entries) {
  entries.clear();
  // An entry left without its last lines was cut short by the end of the listing.
  if (stage_ == Stage::kTable && !lines_.empty()) cut_short_ = true;
  if (!valid_ || cut_short_) return 1;
  auto name_of = [](const Ref<HashItem>& e) { return static_cast<FileEntry*>(e.get())->name(); };
  // The first entry of a name wins: a subdirectory reached through many members is one.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&](const Ref<HashItem>& a, const Ref<HashItem>& b) {
                     return FileEntry::CompareNamesI(name_of(a), name_of(b)) < 0;
                   });
  entries.reserve(entries_.size());
  for (Ref<HashItem>& entry : entries_) {
    if (entries.empty() || FileEntry::CompareNamesI(name_of(entries.back()), name_of(entry)) != 0) {
      entries.push_back(std::move(entry));
    }
  }
  entries_.clear();
  return 0;
}

int ReadArchiveEntriesI(PathName* path, int directories_only, std::string_view mask,
                        std::vector<Ref<HashItem>>& entries) {
  entries.clear();
  PathName* archive = nullptr;
  std::string member;
  if (MFindArchiveI(path, &archive, &member) == 0) return 1;
  ArchiveType* type = MFindPArchiveType(archive->tag_text());
  ArchiveListingParser parser(type->row(), member, directories_only, mask,
                              List::OneU(ShareRef(path)));
  int unusable = 1;
  {
    Ref<OpenFile> listing = MOpenUOpenFile(archive, 0);
    if (listing) {
      FileReader reader(listing.get());
      std::string line;
      for (int c; (c = reader.MNextI()) >= 0;) {
        if (c == '\n') {
          parser.MLineV(line);
          line.clear();
        } else {
          line += static_cast<char>(c);
        }
      }
      if (!line.empty()) parser.MLineV(line);
      if (!reader.failed()) unusable = parser.MFinishI(entries);
    }
  }
  if (unusable != 0) {
    // Ask the archiver again next time.
    (void)MOpenUOpenFile(archive, 1);
    return 1;
  }
  return MListingFailedI(archive) != 0 ? 2 : 0;
}

Ref<HashItem> MReadArchiveUList(PathName* path, int directories_only, std::string_view mask) {
  std::vector<Ref<HashItem>> entries;
  if (ReadArchiveEntriesI(path, directories_only, mask, entries) == 1) return EmptyUHashItem();
  return BuildListU(std::move(entries));
}

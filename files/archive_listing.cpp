#include "files/archive_listing.h"

#include <algorithm>

#include "core/hash_package.h"
#include "core/list.h"
#include "core/memo.h"
#include "files/archive_localizer.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "listing/file_entry.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "platform/dos_names.h"

namespace {

constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kHidden = 0x02;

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

// A file member's attributes, date, time and size from its entry's columns (column 0
// is the empty text).
void ReadColumns(const ArchiveTypeRow& row, const std::vector<std::string_view>& columns,
                 std::uint8_t& attributes, std::uint16_t& date, std::uint16_t& time,
                 long long& size) {
  auto column = [&columns](int n) {
    return n >= 0 && static_cast<size_t>(n) < columns.size() ? columns[static_cast<size_t>(n)]
                                                             : std::string_view();
  };
  attributes = AttributesOf(column(row.attribute_column));
  size = Decimal(column(row.size_column));
  long year = 0, month = 0, day = 0;
  if (row.date_column != 0) {
    std::string_view text = column(row.date_column);
    long parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) ++pos;  // one separator between the numbers
      parts[i] = static_cast<long>(ReadDecimal(text, pos));
    }
    auto part = [&parts](int position) {
      return position >= 1 && position <= 3 ? parts[position - 1] : 0L;
    };
    year = part(row.year);
    month = part(row.month);
    day = part(row.day);
  } else {
    month = static_cast<long>(Decimal(column(row.month)));
    if (month == 0) month = MonthOfName(column(row.month));
    day = static_cast<long>(Decimal(column(row.day)));
    year = static_cast<long>(Decimal(column(row.year)));
  }
  date = ListingDosDate(year, month, day);
  std::string_view clock = column(row.time_column);
  size_t pos = 0;
  long long hours = ReadDecimal(clock, pos);
  ++pos;  // the separator
  long long minutes = ReadDecimal(clock, pos);
  time = static_cast<std::uint16_t>(((hours & 31) << 11) | ((minutes & 63) << 5));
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

ArchiveListingIndex::ArchiveListingIndex(const ArchiveTypeRow& row) : row_(row) {}

ArchiveListingIndex::~ArchiveListingIndex() = default;

void ArchiveListingIndex::MLineV(std::string_view line) {
  switch (stage_) {
    case Stage::kHeading:
      if (line.find(row_.heading_word) != std::string_view::npos) stage_ = Stage::kRule;
      return;
    case Stage::kRule:
      if (line.find(row_.heading_rule) != std::string_view::npos) {
        stage_ = Stage::kTable;
        (void)DirectoryAt(std::string());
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

ArchiveListingIndex::Directory& ArchiveListingIndex::DirectoryAt(const std::string& path) {
  return directories_[path];
}

void ArchiveListingIndex::MEntryV() {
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

  const std::string name = ArchiveMemberDosName(column(row_.name_column));
  // A name that holds a NUL byte cannot be shown or opened.
  if (name.find('\0') != std::string::npos) return;

  // Each component is an entry of the directory above it: a subdirectory for all but the
  // last. An empty component ends the member there (a directory's own member ends in a
  // separator), and so does "." or "..": such a name stays put or climbs out, and listed
  // it would stand for a directory itself or its parent. The directories passed exist.
  std::string parent;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('\\', start);
    const bool last = slash == std::string::npos;
    std::string_view component(name.data() + start, (last ? name.size() : slash) - start);
    if (component.empty() || component == "." || component == "..") return;
    Directory& directory = DirectoryAt(parent);
    if (directory.taken.emplace(component).second) {
      // A directory named with a leading dot is hidden, as on disk.
      const std::uint8_t hidden = component.front() == '.' ? kHidden : 0;
      Member member{std::string(component), static_cast<std::uint8_t>(kDirectory | hidden), 0, 0,
                    0};
      if (last)
        ReadColumns(row_, columns, member.attributes, member.date, member.time, member.size);
      directory.members.push_back(std::move(member));
    }
    if (last) return;
    if (!parent.empty()) parent += '\\';
    parent.append(component);
    (void)DirectoryAt(parent);
    start = slash + 1;
  }
}

int ArchiveListingIndex::MFinishI() {
  // An entry left without its last lines was cut short by the end of the listing.
  if (stage_ == Stage::kTable && !lines_.empty()) cut_short_ = true;
  for (auto& [path, directory] : directories_) directory.taken = {};
  return stage_ == Stage::kHeading || stage_ == Stage::kRule || cut_short_ ? 1 : 0;
}

int ArchiveListingIndex::EntriesI(std::string_view member, int directories_only,
                                  const MaskMatcher& mask, List* paths,
                                  std::vector<Ref<HashItem>>& entries) const {
  entries.clear();
  auto found = directories_.find(std::string(member));
  if (found == directories_.end()) return 1;
  for (const Member& m : found->second.members) {
    if (!mask.Matches(m.name)) continue;
    if (directories_only != 0 && (m.attributes & kDirectory) == 0) continue;
    NonnullRef<FileVersion> version =
        FileVersion::MakeU(m.date, m.time, m.size, m.attributes, ShareRef(paths));
    entries.push_back(FileEntry::MakeU(m.attributes, m.name, std::move(version)));
  }
  auto name_of = [](const Ref<HashItem>& e) { return static_cast<FileEntry*>(e.get())->name(); };
  std::sort(entries.begin(), entries.end(), [&](const Ref<HashItem>& a, const Ref<HashItem>& b) {
    return FileEntry::CompareNamesI(name_of(a), name_of(b)) < 0;
  });
  return 0;
}

ArchiveListingParser::ArchiveListingParser(const ArchiveTypeRow& row, std::string member,
                                           int directories_only, std::string_view mask,
                                           Ref<List> paths)
    : index_(row),
      member_(std::move(member)),
      directories_only_(directories_only),
      mask_(mask),
      paths_(std::move(paths)) {}

ArchiveListingParser::~ArchiveListingParser() = default;

int ArchiveListingParser::MFinishI(std::vector<Ref<HashItem>>& entries) {
  entries.clear();
  if (index_.MFinishI() != 0) return 1;
  return index_.EntriesI(member_, directories_only_, mask_, paths_.get(), entries);
}

namespace {

// The index of an archive's listing, with the open listing file it was read from: good
// while the archive's path still opens as that file (a changed archive is listed anew).
class ListingIndexItem : public HashItem {
 public:
  ListingIndexItem(const ArchiveTypeRow& row, Ref<OpenFile> source)
      : index_(row), source_(std::move(source)) {}

  ArchiveListingIndex& index() { return index_; }
  OpenFile* source() const { return source_.get(); }

 private:
  ArchiveListingIndex index_;
  Ref<OpenFile> source_;
};

// The cache archive path -> ListingIndexItem: each directory of an archive is read from
// the index instead of the whole listing again.
const MemoTable& IndexTable() {
  static const MemoTable table;
  return table;
}

// Reads the listing into the index: 0, or 1 when it could not be read or is unusable.
int ReadListingI(OpenFile* listing, ArchiveListingIndex& index) {
  FileReader reader(listing);
  std::string line;
  for (int c; (c = reader.MNextI()) >= 0;) {
    if (c == '\n') {
      index.MLineV(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) index.MLineV(line);
  if (reader.failed()) return 1;
  return index.MFinishI();
}

// The index of the archive's current listing, read now when the one cached was read
// from another; null when the listing is unusable.
Ref<ListingIndexItem> MIndexUListing(PathName* archive, const ArchiveTypeRow& row) {
  Ref<OpenFile> listing = MOpenUOpenFile(archive, 0);
  if (!listing) return nullptr;
  MemoHandle handle(IndexTable(), ShareRef<HashItem>(archive));
  Ref<ListingIndexItem> cached = StaticRefCast<ListingIndexItem>(handle.MGetUHashItem());
  if (cached && cached->source() == listing.get()) return cached;
  Ref<ListingIndexItem> made = AdoptRef(new ListingIndexItem(row, listing));
  if (ReadListingI(listing.get(), made->index()) != 0) {
    handle.MStoreV(nullptr);
    return nullptr;
  }
  handle.MStoreV(std::move(made));
  // Touched, the entry joins the cache.
  return StaticRefCast<ListingIndexItem>(handle.MGetAndTouchUHashItem());
}

}  // namespace

int ReadArchiveEntriesI(PathName* path, int directories_only, std::string_view mask,
                        std::vector<Ref<HashItem>>& entries) {
  entries.clear();
  PathName* archive = nullptr;
  std::string member;
  if (MFindArchiveI(path, &archive, &member) == 0) return 1;
  ArchiveType* type = MFindPArchiveType(archive->tag_text());
  Ref<ListingIndexItem> indexed = MIndexUListing(archive, type->row());
  const MaskMatcher matcher(mask);
  if (!indexed || indexed->index().EntriesI(member, directories_only, matcher,
                                            List::OneU(ShareRef(path)).get(), entries) != 0) {
    // Ask the archiver again next time.
    MemoHandle(IndexTable(), ShareRef<HashItem>(archive)).MStoreV(nullptr);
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

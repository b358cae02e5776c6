/*
 * Renders archive members as the text listing of each archiver kind, and cleans member paths for
 * both listing and extraction. FormatListing picks one listing function per kind. Each writes its
 * header and hands a row printer to PrintEntries, which prints one row per member and sums sizes,
 * packed sizes and the count; the footer is written from those totals. Every name goes through
 * ListedName, and a member whose name cleans to empty is neither printed nor counted. kPrograms
 * maps program names to kinds in both directions.
 */
#include "tools/listing_format.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct ProgramEntry {
  ArchiverKind kind;
  std::string_view name;
};

// Each kind appears once, so ProgramName returns its single name. Lookup by name also accepts the
// name without its last four characters, so "arj" and "ARJ.EXE" both give kArj, in any letter
// case.
constexpr ProgramEntry kPrograms[] = {
    {ArchiverKind::kArc, "PKUNPAK.EXE"}, {ArchiverKind::kArj, "ARJ.EXE"},
    {ArchiverKind::kLzh, "LHA.EXE"},     {ArchiverKind::kZip, "PKUNZIP.EXE"},
    {ArchiverKind::kZoo, "ZOO.EXE"},     {ArchiverKind::kAny, "QAR.EXE"},
};

// Only ASCII letters change; bytes above 127 pass through whatever the locale.
char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// C0 controls and DEL only; bytes from 0x80 up are kept.
bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// A longer text comes back whole, so a wide value shifts the row rather than being cut.
std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Number(unsigned long long value) {
  return std::to_string(value);
}

std::string TwoDigits(int value) {
  // The last two digits, zero-padded: year 1995 gives "95", and month 7 gives "07".
  std::string text = std::to_string(value % 100);
  return text.size() < 2 ? "0" + text : text;
}

// One blank-free word for a free-text field such as the method name.
std::string Word(const std::string& text) {
  std::string word;
  for (char c : text) {
    if (c != ' ' && !IsControl(static_cast<unsigned char>(c))) word += c;
  }
  // "?" keeps the field from vanishing, so every row keeps the same number of words.
  return word.empty() ? "?" : word;
}

// Two-digit years cover 1980..2079; dates outside are shown at the nearest end.
LocalDateTime ListingDate(const ArchiveMember& member) {
  LocalDateTime t = member.modified.value_or(LocalDateTime{});
  // A missing date and one before 1980 both show as the default LocalDateTime{}.
  if (t.year < 1980) return LocalDateTime{};
  if (t.year > 2079) return LocalDateTime{2079, 12, 31, 23, 59, 58};
  return t;
}

std::string HoursMinutes(const LocalDateTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

std::string HoursMinutesSeconds(const LocalDateTime& t) {
  return HoursMinutes(t) + ":" + TwoDigits(t.second);
}

std::string MonthDayYear(const LocalDateTime& t) {
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + TwoDigits(t.year);
}

std::string MonthDayFullYear(const LocalDateTime& t) {
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + std::to_string(t.year);
}

std::string YearMonthDay(const LocalDateTime& t) {
  return TwoDigits(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
}

// d directory, h hidden, s system, r read-only (w writable): letters the
// reader takes in upper case.
std::string AttributeWord(const ArchiveMember& m) {
  std::string word = "----";
  if (m.directory) word[0] = 'd';
  if (m.hidden) word[1] = 'h';
  if (m.system) word[2] = 's';
  word[3] = m.read_only ? 'r' : 'w';
  return word;
}

std::string Crc(const ArchiveMember& m, int digits) {
  char buffer[16];
  // digits is a minimum width with zero padding: digits 4 and CRC 0x1a give "001a", while a larger
  // CRC prints all its digits. A missing CRC prints as zeros.
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, m.crc ? *m.crc : 0u);
  return buffer;
}

std::string StoredOr(const ArchiveMember& m, const char* stored) {
  // An empty method or "None" shows as the listing's own stored word.
  return m.method.empty() || m.method == "None" ? stored : Word(m.method);
}

// Space saved, in whole percent: "0%" for an empty or unpacked member.
std::string SavedPercent(std::uint64_t size, std::uint64_t packed) {
  if (size == 0) return "0%";
  // A damaged entry may claim any packed size: the percentage stays within range.
  long double percent = std::min((static_cast<long double>(packed) * 100) / size, 1e15L);
  // Adding 0.5 rounds half up.
  long long saved = 100 - static_cast<long long>(percent + 0.5L);
  return std::to_string(saved) + "%";
}

std::string PackedRatio(std::uint64_t size, std::uint64_t packed) {  // ARJ: 0.459
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3Lf",
                size == 0 ? 1.0L : static_cast<long double>(packed) / size);
  return buffer;
}

std::string PackedPercent(std::uint64_t size, std::uint64_t packed) {  // LHA: 45.9%
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1Lf%%",
                size == 0 ? 100.0L : static_cast<long double>(packed) * 100 / size);
  return buffer;
}

// ZooListing indexes this with month - 1, so a listed date's month must be 1 to 12.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Totals {
  std::uint64_t size = 0, packed = 0;
  unsigned long long count = 0;
};

using EntryPrinter =
    std::function<void(std::string& out, const ArchiveMember&, const std::string&)>;

// Members whose listed name is empty are skipped before printing, so they add nothing to the
// totals the footer shows.
Totals PrintEntries(std::string& out, ArchiverKind kind, const std::vector<ArchiveMember>& members,
                    const EntryPrinter& print) {
  Totals totals;
  for (const auto& member : members) {
    std::string name = ListedName(kind, member);
    // The name is computed once per member and handed to the printer, so rows and the skip test
    // agree.
    if (name.empty()) continue;
    print(out, member, name);
    totals.size += member.size;
    totals.packed += member.packed_size;
    ++totals.count;
  }
  return totals;
}

// Dates of the modern formats keep their whole year; before 1980 they show as 1980.
LocalDateTime FullDate(const ArchiveMember& member) {
  LocalDateTime t = member.modified.value_or(LocalDateTime{});
  // There is no upper clamp here: a year past 2079 prints in full.
  return t.year < 1980 ? LocalDateTime{} : t;
}

// PKUNZIP's shape; QAR.EXE writes it with four-digit years.
void ZipListing(std::string& out, ArchiverKind kind, const std::vector<ArchiveMember>& members) {
  // kAny lists in this shape with four-digit years, and the wider date column and header make room
  // for them.
  const bool full_years = kind == ArchiverKind::kAny;
  out += full_years ? " Length  Method   Size  Ratio    Date      Time    CRC-32  Attr  Name\n"
                    : " Length  Method   Size  Ratio   Date    Time    CRC-32  Attr  Name\n";
  out += full_years ? " ------  ------   ----  -----    ----      ----    ------  ----  ----\n"
                    : " ------  ------   ----  -----   ----    ----    ------  ----  ----\n";
  Totals t = PrintEntries(out, kind, members, [full_years](auto& out, auto& m, auto& name) {
    LocalDateTime d = full_years ? FullDate(m) : ListingDate(m);
    out += Right(Number(m.size), 7) + "  " + Left(StoredOr(m, "Stored"), 7) + " " +
           Right(Number(m.packed_size), 7) + " " + Right(SavedPercent(m.size, m.packed_size), 4) +
           "  " + (full_years ? MonthDayFullYear(d) : MonthDayYear(d)) + "  " + HoursMinutes(d) +
           "  " + Crc(m, 8) + "  " + AttributeWord(m) + "  " + name + "\n";
  });
  out += " ------          ------  ---                                  -------\n";
  out += Right(Number(t.size), 7) + "          " + Right(Number(t.packed), 6) + " " +
         Right(SavedPercent(t.size, t.packed), 4) + Right(Number(t.count), 38) + "\n";
}

void ArcListing(std::string& out, const std::vector<ArchiveMember>& members) {
  out += "Name          Length    Stowage    SF   Size now  Date      Time    CRC\n";
  out += "------------  --------  --------  ----  --------  --------  ------  ----\n";
  Totals t = PrintEntries(out, ArchiverKind::kArc, members, [](auto& out, auto& m, auto& name) {
    LocalDateTime d = ListingDate(m);
    out += Left(name, 12) + "  " + Right(Number(m.size), 8) + "  " +
           Left(StoredOr(m, "Stored"), 8) + "  " + Right(SavedPercent(m.size, m.packed_size), 4) +
           "  " + Right(Number(m.packed_size), 8) + "  " + MonthDayYear(d) + "  " +
           Left(HoursMinutes(d), 6) + "  " + Crc(m, 4) + "\n";
  });
  out += "------------  --------            ----  --------\n";
  out += "Total " + Right(Number(t.count), 6) + "  " + Right(Number(t.size), 8) + "            " +
         Right(SavedPercent(t.size, t.packed), 4) + "  " + Right(Number(t.packed), 8) + "\n";
}

std::string HostWord(const ArchiveMember& m) {
  // An empty host system reads as MS-DOS; the word is upper-cased for the column.
  std::string word = m.host_system.empty() ? "MS-DOS" : Word(m.host_system);
  for (char& c : word) c = UpperAscii(c);
  return word;
}

// Two lines per member: the name alone, then the other columns.
void ArjListing(std::string& out, const std::vector<ArchiveMember>& members) {
  out += "Filename\n";
  out += "Rev Host OS    Original Compressed Ratio DateTime modified CRC-32   Attr\n";
  out += "------------ ---------- ---------- ----- ----------------- -------- ----\n";
  Totals t = PrintEntries(out, ArchiverKind::kArj, members, [](auto& out, auto& m, auto& name) {
    LocalDateTime d = ListingDate(m);
    // The name stands alone on its line, so a long name never shifts the numbers below it.
    out += name + "\n";
    // The revision column is always printed as 1.
    out += "  1 " + Left(HostWord(m), 8) + " " + Right(Number(m.size), 10) + " " +
           Right(Number(m.packed_size), 10) + " " + PackedRatio(m.size, m.packed_size) + " " +
           YearMonthDay(d) + " " + HoursMinutesSeconds(d) + " " + Crc(m, 8) + " " +
           AttributeWord(m) + "\n";
  });
  out += "------------ ---------- ---------- -----\n";
  out += Right(Number(t.count), 6) + " files " + Right(Number(t.size), 10) + " " +
         Right(Number(t.packed), 10) + " " + PackedRatio(t.size, t.packed) + "\n";
}

void LzhListing(std::string& out, const std::vector<ArchiveMember>& members) {
  out += "  Name          Original    Packed  Ratio   Date     Time    Attr Type  CRC\n";
  out += "--------------  --------  -------- ------ -------- -------- ---- ----- ----\n";
  Totals t = PrintEntries(out, ArchiverKind::kLzh, members, [](auto& out, auto& m, auto& name) {
    LocalDateTime d = ListingDate(m);
    out += name + "\n";
    // The numbers line begins with the original size right-aligned in 24 columns, under the name
    // line.
    out += Right(Number(m.size), 24) + " " + Right(Number(m.packed_size), 9) + " " +
           Right(PackedPercent(m.size, m.packed_size), 6) + " " + YearMonthDay(d) + " " +
           HoursMinutesSeconds(d) + " " + AttributeWord(m) + " " + Left(StoredOr(m, "-lh0-"), 5) +
           " " + Crc(m, 4) + "\n";
  });
  out += "--------------  --------  -------- ------\n";
  out += Right(Number(t.count), 6) + " files " + Right(Number(t.size), 11) + " " +
         Right(Number(t.packed), 9) + " " + Right(PackedPercent(t.size, t.packed), 6) + "\n";
}

void ZooListing(std::string& out, const std::vector<ArchiveMember>& members) {
  out += "Length    CF  Size Now  Date      Time\n";
  out += "--------  --- --------  --------- --------\n";
  Totals t = PrintEntries(out, ArchiverKind::kZoo, members, [](auto& out, auto& m, auto& name) {
    LocalDateTime d = ListingDate(m);
    // The date is the day, the month abbreviation and a two-digit year, for example " 5 Mar 95".
    out += Right(Number(m.size), 8) + "  " + Right(SavedPercent(m.size, m.packed_size), 3) + " " +
           Right(Number(m.packed_size), 8) + "  " + Right(std::to_string(d.day), 2) + " " +
           kMonths[d.month - 1] + " " + TwoDigits(d.year) + " " + HoursMinutesSeconds(d) + "   " +
           name + "\n";
  });
  out += "--------  --- --------  --------- --------\n";
  out += Right(Number(t.size), 8) + "  " + Right(SavedPercent(t.size, t.packed), 3) + " " +
         Right(Number(t.packed), 8) + "  " + Right(Number(t.count), 5) + " file(s)\n";
}

void TrimBlanks(std::string& text, bool front, bool back) {
  if (back) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  if (front) {
    // A text of blanks alone is erased entirely when front trimming is asked for.
    std::size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
  }
}

bool IsDotName(const std::string& component) {
  return component == "." || component == "..";
}

// Length of the hyphen run that ends each program's table.
std::size_t EndRuleLength(ArchiverKind kind) {
  // A run of at least this many hyphens inside a shown name is rewritten by BreakEndRule; shorter
  // runs stay.
  switch (kind) {
    case ArchiverKind::kArc:
    case ArchiverKind::kZip:
    case ArchiverKind::kAny:
      return 6;
    case ArchiverKind::kZoo:
      return 8;
    case ArchiverKind::kArj:
    case ArchiverKind::kLzh:
      return 11;
  }
  // Reached only for a value outside the enumerators.
  return 6;
}

// A name holding the end rule would end the table early and hide the members
// after it: such runs of hyphens are shown as '_'.
void BreakEndRule(ArchiverKind kind, std::string& name) {
  const std::size_t length = EndRuleLength(kind);
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t run = 0;
    while (i + run < name.size() && name[i + run] == '-') ++run;
    // For kZip, "a-------b" has a run of 7, at least 6, and becomes "a_______b"; "a--b" stays as
    // it is.
    if (run >= length) name.replace(i, run, run, '_');
    // Steps past the whole run, or past one character when there is no run.
    i += run ? run : 1;
  }
}

}  // namespace

std::optional<ArchiverKind> ArchiverKindFromProgramName(std::string_view argv0) {
  std::size_t slash = argv0.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  for (const auto& program : kPrograms) {
    std::string_view stem = program.name.substr(0, program.name.size() - 4);  // no ".EXE"
    if (EqualsIgnoringCase(base, program.name) || EqualsIgnoringCase(base, stem))
      return program.kind;
  }
  return std::nullopt;
}

std::string_view ProgramName(ArchiverKind kind) {
  for (const auto& program : kPrograms) {
    if (program.kind == kind) return program.name;
  }
  return "?";
}

namespace {

// The member's path made safe: components as ListedName describes; `shown` adds
// what only the listing needs (.ARC blanks and end-rule runs as '_').
std::string CleanName(ArchiverKind kind, const ArchiveMember& member, bool shown) {
  std::vector<std::string> components;
  std::string current;
  bool last_was_dots = false;
  // Empty components, from a leading slash or doubled separators, are never pushed, so an absolute
  // path lists as relative. last_was_dots ends up describing only the final component.
  auto finish_component = [&] {
    if (!current.empty()) {
      last_was_dots = IsDotName(current);
      components.push_back(current);
    }
    current.clear();
  };
  for (char c : member.path) {
    if (c == '/' || c == '\\') {
      finish_component();
    } else {
      // Blanks become '_' only for the .ARC listing, never in extracted paths.
      bool blank_shown = shown && kind == ArchiverKind::kArc && c == ' ';
      current += IsControl(static_cast<unsigned char>(c)) || blank_shown ? '_' : c;
    }
  }
  finish_component();
  // A path ending in "." or "..", such as "a/..", yields no name at all.
  if (components.empty() || last_was_dots) return {};
  std::vector<std::string> kept;
  for (std::string& component : components) {
    // Dot components are dropped, not resolved: "../x/../y" becomes "x/y", so the result never
    // contains "..".
    if (!IsDotName(component)) kept.push_back(std::move(component));
  }
  if (kept.empty()) return {};
  // Trailing blanks go from the last component: "dir/name  " gives "dir/name".
  TrimBlanks(kept.back(), false, true);
  if (kept.back().empty() || IsDotName(kept.back())) return {};
  // The name starts at its first real component, past "." and "..", so that is the one
  // whose leading blanks go (and any component of blanks alone before it).
  while (!kept.empty()) {
    TrimBlanks(kept.front(), true, false);
    if (!kept.front().empty() && !IsDotName(kept.front())) break;
    kept.erase(kept.begin());
  }
  if (kept.empty()) return {};

  std::string name;
  // Components are joined with '/' whatever separator the member path used, a backslash included.
  for (const auto& component : kept) {
    if (component.empty() || IsDotName(component)) continue;
    if (!name.empty()) name += '/';
    name += component;
  }
  if (shown) BreakEndRule(kind, name);
  // The '/' is added after all checks, and ListedFileName strips it again.
  if (member.directory) name += '/';
  return name;
}

}  // namespace

std::string ListedName(ArchiverKind kind, const ArchiveMember& member) {
  // A listed_name that is already set is returned as it is, without any cleaning.
  if (!member.listed_name.empty()) return member.listed_name;
  return CleanName(kind, member, true);
}

std::string ExtractedPath(ArchiverKind kind, const ArchiveMember& member) {
  // Extraction gets the same cleaning without the listing's '_' for blanks and hyphen runs.
  return CleanName(kind, member, false);
}

std::string ExtractedFileName(ArchiverKind kind, const ArchiveMember& member) {
  // Only the last component of the cleaned path, with no directories.
  return ListedFileName(CleanName(kind, member, false));
}

std::string ListedFileName(const std::string& listed_name) {
  std::string name = listed_name;
  while (!name.empty() && name.back() == '/') name.pop_back();
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string FormatListing(ArchiverKind kind, const std::vector<ArchiveMember>& members) {
  std::string out;
  // kZip and kAny share ZipListing, which tells them apart by kind.
  switch (kind) {
    case ArchiverKind::kArc:
      ArcListing(out, members);
      break;
    case ArchiverKind::kArj:
      ArjListing(out, members);
      break;
    case ArchiverKind::kLzh:
      LzhListing(out, members);
      break;
    case ArchiverKind::kZip:
    case ArchiverKind::kAny:
      ZipListing(out, kind, members);
      break;
    case ArchiverKind::kZoo:
      ZooListing(out, members);
      break;
  }
  return out;
}

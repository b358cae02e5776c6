/*
 * Describes, per archiver program, how its listing is laid out, and reads a listing back by that
 * description. ArchiveRows() holds one ArchiveRow per program, and ReadListing() takes a row and
 * the program's output text. It finds the table by its heading word and rule, then cuts each entry
 * of row.lines lines into columns numbered from 1 across the whole entry. The row's column numbers
 * then pick out the name, size, date, time and attributes of a ListedEntry. A line whose word
 * count does not fit the row ends the reading and is recorded as a problem.
 */
#pragma once

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The archive-type table the reader works from, and a reader written from it:
// find the heading word, the heading rule on the next line, then entries of
// `lines` lines whose blank-separated words are numbered across the entry,
// until a line holds the end rule. A name column that is the last word of its
// line takes the rest of that line. `words_per_line` is each program's layout.
struct ArchiveRow {
  // Serves as the printed form of a row through PrintTo, and as the archive's extension in the
  // program tests.
  const char* label;
  const char* program;
  std::vector<std::string> list_args;
  const char* heading_word;
  const char* heading_rule;
  int lines;
  // Column numbers count from 1 across all lines of an entry, and 0 means the column is absent.
  // When date is non-zero it names one column such as 12-31-93, and year, month and day pick its
  // first, second or third number (ARC: month 1, day 2, year 3). When date is 0, as for ZOO, year,
  // month and day are columns of their own.
  int size, date, year, month, day, time, attr, name;
  const char* end_rule;
  std::vector<std::string> extract_args;
  const char* list_prefix;  // nullptr: member names on the command line
  // Holds one word count per entry line, so its size must equal lines; ARJ's {1, 9} is a name line
  // followed by nine columns numbered 2 to 10.
  std::vector<int> words_per_line;
};

// Lets googletest print a row by its label in failure messages.
inline void PrintTo(const ArchiveRow& row, std::ostream* out) {
  *out << row.label;
}

inline const std::vector<ArchiveRow>& ArchiveRows() {
  // A function-local static, built on the first call and kept, so the returned reference stays
  // valid for the whole run.
  static const std::vector<ArchiveRow> rows = {
      {"ARC",
       "PKUNPAK.EXE",
       {"-v"},
       "Length",
       "------",
       1,
       2,
       6,
       3,
       1,
       2,
       7,
       0,
       1,
       "------",
       {"-r"},
       "@",
       {8}},
      {"ARJ",
       "ARJ.EXE",
       {"v"},
       "Rev Ho",
       "-----------",
       2,
       4,
       7,
       1,
       2,
       3,
       8,
       10,
       1,
       "-----------",
       {"e", "-y", "--"},
       "!",
       {1, 9}},
      {"LZH",
       "LHA.EXE",
       {"v"},
       "Name  ",
       "-----------",
       2,
       2,
       5,
       1,
       2,
       3,
       6,
       7,
       1,
       "-----------",
       {"e", "/p"},
       "@",
       {1, 8}},
      {"ZIP",
       "PKUNZIP.EXE",
       {"-v"},
       "Length",
       "------",
       1,
       1,
       5,
       3,
       1,
       2,
       6,
       8,
       9,
       "------",
       {"-e", "-o"},
       "@",
       {9}},
      // QAR.EXE's shape, shown here for a .tar.gz: the .ZIP columns, four-digit years.
      {"TGZ",
       "QAR.EXE",
       {"-v"},
       "Length",
       "------",
       1,
       1,
       5,
       3,
       1,
       2,
       6,
       8,
       9,
       "------",
       {"-e", "-o"},
       "@",
       {9}},
      {"ZOO",
       "ZOO.EXE",
       {"l"},
       "Length",
       "--------",
       1,
       1,
       0,
       6,
       5,
       4,
       7,
       0,
       8,
       "--------",
       {"x:OS"},
       nullptr,
       {8}},
  };
  return rows;
}

struct ListedEntry {
  std::string name;
  unsigned long long size = 0;
  // Years are full years after FullYear; minute is -1 when the time column has no separator.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::string attributes;  // upper case; empty without an attribute column
};

struct ReadListingResult {
  // Set only when a line holding heading_word is directly followed by one holding heading_rule.
  bool table_found = false;
  bool ended = false;  // the end rule was reached
  std::vector<ListedEntry> entries;
  std::vector<std::string> problems;  // lines whose shape does not fit the row
};

namespace listing_detail {

// Splits at '\n' only, so '\r' stays on each line for SplitWords and the name trimming to drop. A
// trailing newline adds no empty last line, while an empty line inside the text is kept.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// at is the word's byte offset in its line, which lets a name in the last column take the rest of
// the line from there.
struct Word {
  std::size_t at;
  std::string text;
};

// Blanks are space, tab and '\r'; runs of them only separate words, so a line of blanks yields no
// words.
inline std::vector<Word> SplitWords(const std::string& line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back({start, line.substr(start, i - start)});
  }
  return words;
}

// Two-digit years pivot at 80: 93 gives 1993, 79 gives 2079 and 0 gives 2000, while 100 and above
// are taken as full years.
inline int FullYear(int year) {
  return year >= 100 ? year : year >= 80 ? 1900 + year : 2000 + year;
}

// A numeric month is returned as it is; otherwise a three-letter English name, matched
// case-sensitively, gives 1 to 12 (Dec is found at 33, so 12). The at % 3 test rejects matches
// that straddle two names, such as "anF" at 1, and anything else gives 0.
inline int MonthNumber(const std::string& word) {
  int number = std::atoi(word.c_str());
  if (number != 0) return number;
  static const std::string kNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::size_t at = word.size() == 3 ? kNames.find(word) : std::string::npos;
  return at == std::string::npos || at % 3 ? 0 : static_cast<int>(at / 3) + 1;
}

}  // namespace listing_detail

inline ReadListingResult ReadListing(const ArchiveRow& row, const std::string& text) {
  using namespace listing_detail;
  ReadListingResult result;
  std::vector<std::string> lines = SplitLines(text);
  std::size_t k = 0;
  // k + 1 < size leaves room for the rule line after the heading; on a match k skips both, landing
  // on the first entry line.
  for (; k + 1 < lines.size(); ++k) {
    if (lines[k].find(row.heading_word) != std::string::npos &&
        lines[k + 1].find(row.heading_rule) != std::string::npos) {
      result.table_found = true;
      k += 2;
      break;
    }
  }
  if (!result.table_found) return result;
  while (k < lines.size()) {
    // The end rule is searched for as a substring before each entry, so a name holding the rule's
    // run of hyphens would end the table early.
    if (lines[k].find(row.end_rule) != std::string::npos) {
      result.ended = true;
      break;
    }
    // An entry needs all of its lines; a partial last entry is recorded as a problem and ends the
    // reading with ended still false.
    if (k + row.lines > lines.size()) {
      result.problems.push_back("entry cut short at: " + lines[k]);
      break;
    }
    // The row's 1-based column numbers then index directly, and an absent column (number 0) reads
    // as empty.
    std::vector<std::string> columns = {""};  // column 0 is empty
    for (int j = 0; j < row.lines; ++j) {
      const std::string& line = lines[k + j];
      std::vector<Word> words = SplitWords(line);
      int expected = row.words_per_line[j];
      // columns.size() - 1 is the number of columns taken so far; for ARJ's second line that is 1,
      // so its nine words become columns 2 to 10.
      int last_column = static_cast<int>(columns.size()) - 1 + expected;
      bool name_last = row.name == last_column;
      // A line ending in the name may have extra words, since the name can hold blanks; any other
      // line must match its count exactly.
      bool fits = name_last ? static_cast<int>(words.size()) >= expected
                            : static_cast<int>(words.size()) == expected;
      if (!fits) {
        result.problems.push_back("wrong number of words in: " + line);
        // Returns at once, so ended stays false and the entries read so far are kept.
        return result;
      }
      for (int w = 0; w < expected; ++w) {
        if (name_last && w == expected - 1) {
          // The name runs from its first word to the end of the line with inner blanks kept;
          // trailing blanks and '\r' are cut here, and leading blanks were already skipped by
          // SplitWords.
          std::string rest = line.substr(words[w].at);
          while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
          columns.push_back(rest);
        } else {
          columns.push_back(words[w].text);
        }
      }
    }
    k += row.lines;

    ListedEntry entry;
    entry.name = columns[row.name];
    entry.size = std::strtoull(columns[row.size].c_str(), nullptr, 10);
    if (row.date) {
      int parts[3] = {0, 0, 0};
      const char* p = columns[row.date].c_str();
      for (int& part : parts) {
        char* end;
        // Reads up to three numbers separated by any single character, so "12-31-93" gives {12,
        // 31, 93}. At the end of the string p stops advancing, and any missing parts read as 0.
        part = static_cast<int>(std::strtol(p, &end, 10));
        p = *end ? end + 1 : end;
      }
      entry.year = parts[row.year - 1];
      entry.month = parts[row.month - 1];
      entry.day = parts[row.day - 1];
    } else {
      entry.year = std::atoi(columns[row.year].c_str());
      entry.month = MonthNumber(columns[row.month]);
      entry.day = std::atoi(columns[row.day].c_str());
    }
    // Applies to both date forms, so a two-digit year from either becomes a full year.
    entry.year = FullYear(entry.year);
    const std::string& time = columns[row.time];
    entry.hour = std::atoi(time.c_str());
    // "12:34" gives hour 12 and minute 34; a time of digits only has no separator and gives minute
    // -1.
    std::size_t separator = time.find_first_not_of("0123456789");
    entry.minute = separator == std::string::npos ? -1 : std::atoi(time.c_str() + separator + 1);
    // attr 0 means the row has no attribute column, and attributes then stays empty.
    if (row.attr) {
      for (char c : columns[row.attr]) entry.attributes += static_cast<char>(std::toupper(c));
    }
    result.entries.push_back(entry);
  }
  return result;
}

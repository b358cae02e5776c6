#include "app/tree_report.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "app/command_line.h"
#include "app/program_packages.h"
#include "core/errors.h"
#include "core/lru_heap.h"
#include "files/compared_trees.h"
#include "files/program_paths.h"
#include "files/tree_compare.h"
#include "listing/exclusions.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/mask.h"
#include "platform/process_basics.h"

namespace {
constexpr int kSame = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;

bool StartsWith(const char* text, const char* prefix, const char*& rest) {
  std::size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return false;
  rest = text + n;
  return true;
}

}  // namespace

int ReadReportOptionsI(int argc, char** argv, ReportOptions& options, std::string& error) {
  bool only_paths = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = nullptr;
    if (only_paths || std::strncmp(arg, "--", 2) != 0) {
      options.paths.emplace_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      only_paths = true;
    } else if (std::strcmp(arg, "--report") == 0 || StartsWith(arg, kExcludeOption, value)) {
      continue;
    } else if (std::strcmp(arg, "--content") == 0) {
      options.rules.content = true;
    } else if (std::strcmp(arg, "--ignore-hour-shift") == 0) {
      options.rules.ignore_hour_shift = true;
    } else if (StartsWith(arg, "--mask=", value)) {
      // Names are compared in upper case, in the code page of the DOS view.
      options.mask = UpperName(value);
      if (options.mask.empty() || !MaskMatcher(options.mask).complete()) {
        error = std::string("invalid mask: ") + value;
        return kTrouble;
      }
    } else if (StartsWith(arg, "--time-tolerance=", value)) {
      if (!ReadSeconds(value, options.rules.tolerance_seconds)) {
        error = std::string("invalid time tolerance: ") + value;
        return kTrouble;
      }
    } else {
      error = std::string("unknown option: ") + arg;
      return kTrouble;
    }
  }
  if (options.paths.empty()) {
    error = "--report needs at least one PATH";
    return kTrouble;
  }
  options.exclusions = ExclusionArguments(argc, argv, PlatformEnvironmentValue(kExcludeVariable));
  if (int bad = FindIncompletePatternI(options.exclusions); bad >= 0) {
    error = "exclusion pattern lacks its ]: " + options.exclusions[bad];
    return kTrouble;
  }
  return 0;
}

std::string EscapeReportText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [&out](unsigned char byte) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    out += code;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const long code_point = DecodeUtf8(text, pos);
    if (code_point < 0) {
      // Not UTF-8: the byte alone, so that a script can still tell every name apart.
      hex(static_cast<unsigned char>(text[start]));
      pos = start + 1;
    } else if (code_point == '\\') {
      out += "\\\\";
    } else if (code_point == '\t') {
      out += "\\t";
    } else if (code_point == '\n') {
      out += "\\n";
    } else if (code_point == '\r') {
      out += "\\r";
    } else if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
      // Control characters, the 8-bit ones too, which some terminals obey.
      for (std::size_t i = start; i < pos; ++i) hex(static_cast<unsigned char>(text[i]));
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string ReportField(const TreeSnapshot& tree, std::uint32_t entry, int version) {
  if (entry == TreeComparison::kAbsent) return "-";
  if (tree.IsDirectory(entry)) return tree.entry(entry).is_link ? "LINK" : "DIR";
  const TreeSnapshot::Entry& e = tree.entry(entry);
  char text[96];
  std::snprintf(text, sizeof text, "v%d %llu %04d-%02d-%02d %02d:%02d:%02d %c%c%c%c", version,
                static_cast<unsigned long long>(e.size), 1980 + (e.date >> 9), (e.date >> 5) & 15,
                e.date & 31, e.time >> 11, (e.time >> 5) & 63, 2 * (e.time & 31),
                (e.attributes & 0x20) ? 'A' : '-', (e.attributes & 0x04) ? 'S' : '-',
                (e.attributes & 0x02) ? 'H' : '-', (e.attributes & 0x01) ? 'R' : '-');
  return text;
}

namespace {
// The exclusions of a report hold while it runs.
class ReportExclusions {
 public:
  explicit ReportExclusions(const std::vector<std::string>& patterns) {
    InstallExclusionsI(patterns);
  }
  ~ReportExclusions() { InstallExclusionsI({}); }
  ReportExclusions(const ReportExclusions&) = delete;
  ReportExclusions& operator=(const ReportExclusions&) = delete;
};
}  // namespace

int ReportTreesI(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  ReportExclusions exclusions(options.exclusions);
  std::vector<std::string> texts;
  for (const std::string& path : options.paths) texts.push_back(DosTextFromHostArgument(path));
  ComparedTrees trees;
  std::vector<ComparedTrees::Problem> problems;
  const int read = trees.ReadI(texts, problems);
  for (const ComparedTrees::Problem& problem : problems) {
    std::string path = options.paths[problem.tree];
    if (problem.entry != 0) {
      path += '/' + TreeComparison::RelativePath(trees.tree(problem.tree), problem.entry);
    }
    const char* reason = problem.error == ComparedTrees::kListingUnusable
                             ? "the archive listing is unusable"
                             : PlatformErrorText(problem.error);
    // Escaped like the lines: a name must not reach the terminal as control bytes.
    err << "qim: " << EscapeReportText(path) << ": " << (reason != nullptr ? reason : "unreadable")
        << "\n";
  }
  if (read == 2) return kTrouble;

  VersionRules rules = options.rules;
  // As in a listing of several paths with one inside an archive.
  for (std::size_t t = 0; t < trees.count() && trees.count() > 1; ++t) {
    rules.loose = rules.loose || trees.InArchive(t);
  }
  TreeComparison comparison(trees.snapshots(), rules, options.mask,
                            [&trees](std::size_t tree, std::uint32_t entry, std::uint64_t& hash) {
                              return trees.HashContentI(tree, entry, hash);
                            });
  std::string line;
  const long differences = comparison.Run([&](const TreeComparison::Difference& d) {
    // The spelling of a tree on disk, where one holds the name: archives keep only DOS names.
    std::size_t holder = d.holder;
    for (std::size_t t = trees.count(); t-- > 0;) {
      if (d.entries[t] != TreeComparison::kAbsent && !trees.InArchive(t)) holder = t;
    }
    line = EscapeReportText(TreeComparison::RelativePath(trees.tree(holder), d.entries[holder]));
    for (std::size_t t = 0; t < trees.count(); ++t) {
      line += '\t';
      line += ReportField(trees.tree(t), d.entries[t], d.versions[t]);
    }
    line += '\n';
    out << line;
  });
  out.flush();
  if (read != 0 || comparison.content_errors() != 0) return kTrouble;
  return differences != 0 ? kDiffer : kSame;
}

int RunTreeReport(int argc, char** argv, std::ostream& out, std::ostream& err) {
  ReportOptions options;
  std::string error;
  if (ReadReportOptionsI(argc, argv, options, error) != 0) {
    err << "qim: " << error << "\n";
    return kTrouble;
  }
  // The archivers that ship with QIM come before any of the same name.
  PutArchiversOnPathI();
  int status;
  {
    ProgramPackages packages;
    // Failures are written to the standard error stream: the screen never starts.
    SetErrorNotice(nullptr);
    status = ReportTreesI(options, out, err);
    LRUHeap::Program().MDiscardAllV();
  }
  return status;
}

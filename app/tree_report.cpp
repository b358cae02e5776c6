#include "app/tree_report.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "app/command_line.h"
#include "app/program_packages.h"
#include "core/errors.h"
#include "core/lru_heap.h"
#include "files/compared_trees.h"
#include "files/content_cache.h"
#include "files/program_paths.h"
#include "files/tree_compare.h"
#include "listing/exclusions.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/host_file_read.h"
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
    } else if (std::strcmp(arg, "--no-cache") == 0) {
      options.cache = false;
    } else if (std::strcmp(arg, "--ignore-hour-shift") == 0) {
      options.rules.ignore_hour_shift = true;
    } else if (std::strcmp(arg, "--modes") == 0) {
      options.rules.modes = true;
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
  if (entry == TreeComparison::kUnknown) return "?";
  const TreeSnapshot::Entry& e = tree.entry(entry);
  // A link's version is its target text.
  if (e.is_link) {
    return "v" + std::to_string(version) + " LINK " + EscapeReportText(tree.link_target(entry));
  }
  if (tree.IsDirectory(entry)) return "DIR";
  // The full modification time, to the second and unclamped, as versions are compared.
  char text[96];
  std::snprintf(text, sizeof text, "v%d %llu %s %c%c%c%c", version,
                static_cast<unsigned long long>(e.size), LocalTimeText(e.mtime).c_str(),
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

namespace {
// Exclusions that leave out every name at the top of the trees leave nothing to compare:
// "same" alone would hide that, so it is said on the error stream.
void SayWhenAllExcluded(const ComparedTrees& trees, const std::vector<std::string>& exclusions,
                        std::ostream& err) {
  if (exclusions.empty()) return;
  long names = 0;
  std::string first;
  for (std::size_t t = 0; t < trees.count(); ++t) {
    const TreeSnapshot& tree = trees.tree(t);
    for (std::uint32_t e = 1; e < tree.size(); ++e) {
      if (tree.parent(e) != 0) continue;
      if (!IsExcludedName(tree.name(e))) return;
      if (first.empty()) first = tree.host_name(e);
      ++names;
    }
  }
  if (names == 0) return;
  err << "qim: the exclusions (" << kExcludeVariable << ", --exclude) leave out all " << names
      << (names == 1 ? " name" : " names") << " at the top of the PATHs (such as "
      << EscapeReportText(first) << "): nothing was compared\n";
}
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
                         : problem.error == ComparedTrees::kListingPartial
                             ? "damaged archive: only part of it could be listed"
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
  ContentCache& cache = ContentCache::Session();
  ContentCache* use_cache = nullptr;
  if (rules.content) {
    cache.SetFileUse(options.cache);
    // A run reads each file once: without the file, remembering would cost a look-up each.
    if (options.cache) {
      cache.LoadFile();
      use_cache = &cache;
    }
    // A first pass finds every set of copies whose bytes decide; they are compared
    // several at a time before the report is made.
    std::vector<std::vector<TreeComparison::Copy>> questions;
    TreeComparison planning(trees.snapshots(), rules, options.mask,
                            [&questions](const std::vector<TreeComparison::Copy>& copies) {
                              questions.push_back(copies);
                              ContentGroups groups;
                              for (std::size_t c = 0; c < copies.size(); ++c) {
                                groups.group.push_back(static_cast<int>(c));
                                groups.error.push_back(0);
                              }
                              return groups;
                            });
    planning.Run([](const TreeComparison::Difference&) {});
    trees.CompareAhead(questions, use_cache);
  }
  TreeComparison comparison(
      trees.snapshots(), rules, options.mask,
      [&trees, &err, &options, use_cache](const std::vector<TreeComparison::Copy>& copies) {
        ContentGroups groups = trees.CompareContentI(copies, use_cache);
        for (std::size_t c = 0; c < copies.size(); ++c) {
          const int error = groups.error[c];
          if (error == 0) continue;
          const std::string path =
              options.paths[copies[c].tree] + '/' +
              TreeComparison::RelativePath(trees.tree(copies[c].tree), copies[c].entry);
          const char* reason = error == kHostFileChanged ? "changed while it was compared"
                                                         : PlatformErrorText(error);
          err << "qim: " << EscapeReportText(path) << ": "
              << (reason != nullptr ? reason : "unreadable") << "\n";
        }
        return groups;
      });
  std::string line;
  const long differences = comparison.Run([&](const TreeComparison::Difference& d) {
    // The spelling of a tree on disk, where one holds the name: archives keep only DOS names.
    std::size_t holder = d.holder;
    for (std::size_t t = trees.count(); t-- > 0;) {
      const std::uint32_t e = d.entries[t];
      if (e != TreeComparison::kAbsent && e != TreeComparison::kUnknown && !trees.InArchive(t)) {
        holder = t;
      }
    }
    line = EscapeReportText(TreeComparison::RelativePath(trees.tree(holder), d.entries[holder]));
    const char* spelling = trees.tree(holder).host_name(d.entries[holder]);
    for (std::size_t t = 0; t < trees.count(); ++t) {
      line += '\t';
      line += ReportField(trees.tree(t), d.entries[t], d.versions[t]);
      // The permission bits, when they are compared.
      if (options.rules.modes && d.versions[t] != 0 && !trees.InArchive(t) &&
          !trees.tree(t).entry(d.entries[t]).is_link) {
        char mode[8];
        std::snprintf(mode, sizeof mode, " %04o", trees.tree(t).entry(d.entries[t]).mode);
        line += mode;
      }
      // A tree that spells the name otherwise says how.
      const std::uint32_t e = d.entries[t];
      if (e == TreeComparison::kAbsent || e == TreeComparison::kUnknown || trees.InArchive(t) ||
          std::strcmp(trees.tree(t).host_name(e), spelling) == 0) {
        continue;
      }
      line += " as ";
      line += EscapeReportText(trees.tree(t).host_name(e));
    }
    line += '\n';
    out << line;
  });
  out.flush();
  if (use_cache != nullptr) cache.SaveFile();
  SayWhenAllExcluded(trees, options.exclusions, err);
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

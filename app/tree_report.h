#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "listing/version_rules.h"
#include "platform/tree_snapshot.h"

// `qim --report PATH...`: every name below the paths that is not the same in all the
// trees, one line each, for scripts; the screen never starts. A line is the path below
// the roots (host spelling, '/' between names, escaped), then one field per tree in
// command-line order, all separated by tabs. A field is "-" when the tree lacks the name,
// "?" when it lies below a directory of the tree that could not be read (reported as an
// error: status 2), "DIR" for a directory; else "v" + the version's number (1 the newest;
// trees with the same number hold the same version) and, for a symbolic link (never
// followed), "LINK" and its target text, for a file that tree's size, modification time
// (local, to the second) and attribute letters:
//   SRC/MAIN.C<TAB>v1 1042 2024-05-01 12:00:04 A---<TAB>-
//   LATEST<TAB>v1 LINK v2.1<TAB>v2 LINK v2.0
// Exit status 0 when the trees are the same, 1 when they differ, 2 on an error.

struct ReportOptions {
  std::vector<std::string> paths;  // as given
  std::string mask = "*.*";
  VersionRules rules;
  bool cache = true;  // content verdicts kept between runs (--no-cache: not)
  // Names left out of the comparison: QIM_EXCLUDE's, then --exclude's, in DOS form.
  std::vector<std::string> exclusions;
};

// Reads the options of a command line holding --report: 0, or 2 with the reason.
int ReadReportOptionsI(int argc, char** argv, ReportOptions& options, std::string& error);

// Runs the report inside the program's packages; the exit status.
int ReportTreesI(const ReportOptions& options, std::ostream& out, std::ostream& err);

// Runs the report for a command line holding --report; the exit status.
int RunTreeReport(int argc, char** argv, std::ostream& out, std::ostream& err);

// A path text with a backslash, a tab, a line end and other control characters escaped
// ("\\", "\t", "\n", "\r", "\xHH" per byte, C1 controls included), and every byte that is
// not part of UTF-8 as "\xHH", so that every name stays on its line and field and none
// reaches a terminal as a control sequence.
std::string EscapeReportText(std::string_view text);

// One tree's field of a line: "-", "?", "DIR", or the version number and the link's target
// or the file's facts.
std::string ReportField(const TreeSnapshot& tree, std::uint32_t entry, int version);

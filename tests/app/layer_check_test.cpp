// scripts/check-layers, run over small trees with one include each: an include of a
// folder above the includer's fails the check and is named; every other one passes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "project_files.h"
#include "support/temp_tree.h"

namespace layer_check_test {

// One case: a file in a fresh tree, the single include line it holds, and whether the script must
// accept it.
struct IncludeCase {
  const char* file;     // in the tree, below its folder
  const char* include;  // the include line, as written
  bool allowed;
};

// Beside plain upward includes, the cases cover an indented include with blanks after the hash,
// tools/, tests/ and bench/ files, a system header, a support/ header and a commented-out include.
const IncludeCase kCases[] = {
    {"core/list.cpp", "#include \"core/item.h\"", true},
    {"files/dir_reader.cpp", "#include \"listing/file_entry.h\"", true},
    {"app/program.cpp", "#include \"platform/console.h\"", true},
    {"paths/notices.cpp", "#include \"ui/screen.h\"", true},
    {"ui/menu.cpp", "#include \"browse/boxed_list_browser.h\"", false},
    {"listing/file_dir.cpp", "#include \"files/dir_reader.h\"", false},
    {"platform/dos_find.cpp", "#include \"core/item.h\"", false},
    {"core/tool.h", "#include \"app/program.h\"", false},
    {"files/open_file.h", "  #  include \"browse/line_tool.h\"", false},
    {"tools/dos_args.cpp", "#include \"platform/dos_path.h\"", true},
    {"tools/dos_args.cpp", "#include \"core/item.h\"", false},
    {"tests/core/list_test.cpp", "#include \"app/program.h\"", true},
    {"bench/core_bench.cpp", "#include \"app/program.h\"", true},
    {"core/heap.cpp", "#include <sys/mman.h>", true},
    {"core/heap.cpp", "#include \"support/temp_tree.h\"", true},
    {"core/heap.cpp", "// #include \"app/program.h\" is not an include", true},
};

// status stays -1 when the pipe cannot be opened or the script does not exit normally.
struct CheckResult {
  int status = -1;
  std::string output;
};

CheckResult RunCheck(const std::string& root) {
  const std::string command =
      "'" + (SourceDir() / "scripts" / "check-layers").string() + "' '" + root + "' 2>&1";
  CheckResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
  const int status = pclose(pipe);
  // A script killed by a signal reports -1, so it meets neither the 0 nor the 1 expectation.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(LayerCheck, FailsOnAnIncludeOfAFolderAboveAndNamesIt) {
  for (const IncludeCase& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.include);
    TempTree tree;
    // Every tree holds core/item.h, so includes of it name a file that is really there.
    tree.File("core/item.h", "#pragma once\n");
    tree.File(c.file, std::string("#pragma once\n") + c.include + "\n");
    const CheckResult result = RunCheck(tree.root());
    if (c.allowed) {
      EXPECT_EQ(result.status, 0);
      // An accepted include must print nothing at all, not just exit with 0.
      EXPECT_EQ(result.output, "");
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.output.find(std::string(c.file) + ":2:"), std::string::npos)
          << result.output;
    }
  }
}

TEST(LayerCheck, NamesEveryUpwardIncludeOfATree) {
  TempTree tree;
  // Several files in one tree, each mixing allowed and upward includes. All the upward ones must
  // be named in a single run, each with its own file and line.
  tree.File("ui/menu.cpp", "#include \"ui/menu.h\"\n#include \"browse/list_browser.h\"\n");
  tree.File("paths/path_row.h", "#include \"files/dir_reader.h\"\n#include \"core/item.h\"\n");
  tree.File("app/main.cpp", "#include \"browse/help.h\"\n");
  const CheckResult result = RunCheck(tree.root());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("ui/menu.cpp:2: browse/list_browser.h"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("paths/path_row.h:1: files/dir_reader.h"), std::string::npos)
      << result.output;
  // app/ may include browse/, so main.cpp must not show up anywhere in the output.
  EXPECT_EQ(result.output.find("app/main.cpp"), std::string::npos) << result.output;
}

}  // namespace layer_check_test

/*
 * Checks the command-line readers against small argument lists: the action ReadCommandLine picks,
 * the message CommandLineError gives, the paths PathArguments keeps and what each option reader
 * returns. Each case builds its argv with Argv, so argc counts the program name but not the
 * closing null. The same rules recur throughout: an option counts only before the first "--", and
 * a text that merely contains an option name, such as "./--help", is a path. Help and the report
 * also win over errors.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace command_line_test {

// Mirrors main's argv: one pointer per literal plus a closing null. The const_cast only suits a
// char** parameter; the strings are literals, so the functions under test must only read them.
std::vector<char*> Argv(const std::vector<const char*>& args) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  return argv;
}

// argc is the number of literals without the closing null: {"qim", "a"} gives argc 2 and a null
// argv[2].
CommandLineAction Read(const std::vector<const char*>& args) {
  std::vector<char*> argv = Argv(args);
  return ReadCommandLine(static_cast<int>(args.size()), argv.data());
}

// Builds the same argv as Read and hands it to PathArguments, which keeps the texts taken as
// paths, in their order.
std::vector<std::string> Paths(const std::vector<const char*>& args) {
  std::vector<char*> argv = Argv(args);
  return PathArguments(static_cast<int>(args.size()), argv.data());
}

TEST(CommandLine, OptionsAndPaths) {
  // With no options, or with paths only, the program just runs.
  EXPECT_EQ(Read({"qim"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "a", "b"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "--help"}), CommandLineAction::kHelp);
  // An option after a path is still an option, so --version after "a" gives kVersion.
  EXPECT_EQ(Read({"qim", "a", "--version"}), CommandLineAction::kVersion);
  // Only an argument that starts with "--" can be an option, so "./--help" is a path.
  EXPECT_EQ(Read({"qim", "./--help"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "--", "--help"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "a", "--", "--version"}), CommandLineAction::kRun);
  // A "--" after an option does not undo the option read before it.
  EXPECT_EQ(Read({"qim", "--help", "--"}), CommandLineAction::kHelp);
  EXPECT_EQ(Read({"qim", "--report", "a", "b"}), CommandLineAction::kReport);
  // --report wins even after other options and a path.
  EXPECT_EQ(Read({"qim", "a", "--content", "--report"}), CommandLineAction::kReport);
  EXPECT_EQ(Read({"qim", "./--report"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "--", "--report", "a"}), CommandLineAction::kRun);
}

// Any other "--" argument before "--" is an error that says what is wrong, never a path;
// a value option given without its '=' says where the value goes.
TEST(CommandLine, UnknownOptionsAreErrors) {
  struct Case {
    std::vector<const char*> args;
    const char* error;  // null: none
  };
  const std::vector<Case> cases = {
      {{"qim", "--bogus"}, "unknown option: --bogus"},
      {{"qim", "--mask=*.py", "a"}, "unknown option: --mask=*.py"},
      {{"qim", "--exclude", ".git", "a"},
       "option --exclude takes its value after '=': --exclude=..."},
      {{"qim", "--time-tolerance", "2"},
       "option --time-tolerance takes its value after '=': --time-tolerance=..."},
      {{"qim", "--exclude=.git", "--compare", "--content", "--differences", "--no-mouse",
        "--ignore-hour-shift", "--time-tolerance=2", "a"},
       nullptr},
      {{"qim", "-x", "./--bogus"}, nullptr},
      {{"qim", "a", "--", "--bogus"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.at(1));
    std::vector<char*> argv = Argv(c.args);
    std::string error;
    // CommandLineError returns true and fills error when an argument is wrong. The same args must
    // then make Read answer kError, and kRun otherwise.
    const bool wrong = CommandLineError(static_cast<int>(c.args.size()), argv.data(), error);
    EXPECT_EQ(wrong, c.error != nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Read(c.args),
              c.error != nullptr ? CommandLineAction::kError : CommandLineAction::kRun);
  }
  // Help and the report come first: the report reads its own options.
  EXPECT_EQ(Read({"qim", "--bogus", "--help"}), CommandLineAction::kHelp);
  // --mask=*.C is an unknown option in a plain run (see the second case), yet beside --report it
  // raises no error.
  EXPECT_EQ(Read({"qim", "--report", "--mask=*.C", "a"}), CommandLineAction::kReport);
}

// Only the first "--" ends the options; it is no path itself.
TEST(CommandLine, EndOfOptionsIsLeftOutOfThePaths) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> paths;
  };
  // A second "--" is an ordinary path: {"a", "--", "--", "b"} keeps "a", "--" and "b".
  const std::vector<Case> cases = {
      {{"qim"}, {}},
      {{"qim", "--"}, {}},
      {{"qim", "--", "--help"}, {"--help"}},
      {{"qim", "a", "--", "--", "b"}, {"a", "--", "b"}},
      {{"qim", "./--help"}, {"./--help"}},
      {{"qim", "--no-mouse", "a"}, {"a"}},
      {{"qim", "a", "--", "--no-mouse"}, {"a", "--no-mouse"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(Paths(c.args), c.paths);
  }
}

// MouseWanted takes the variable's value as its third argument. Only "0" turns the mouse off;
// unset, empty or "1" leave it on. --no-mouse turns it off only before "--".
TEST(CommandLine, NoMouseOptionAndVariable) {
  struct Case {
    std::vector<const char*> args;
    const char* qim_mouse;
    bool wanted;
  };
  const std::vector<Case> cases = {
      {{"qim"}, nullptr, true},
      {{"qim", "a"}, "1", true},
      {{"qim", "a"}, "", true},
      {{"qim", "a"}, "0", false},
      {{"qim", "a", "--no-mouse"}, nullptr, false},
      {{"qim", "--", "--no-mouse"}, nullptr, true},
      {{"qim", "./--no-mouse"}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<char*> argv = Argv(c.args);
    EXPECT_EQ(MouseWanted(static_cast<int>(c.args.size()), argv.data(), c.qim_mouse), c.wanted);
    EXPECT_EQ(Read(c.args), CommandLineAction::kRun);
  }
}

// The environment's patterns come first, then every option's, each in DOS form.
TEST(CommandLine, ExclusionsComeFromTheEnvironmentAndRepeatedOptions) {
  struct Case {
    std::vector<const char*> args;
    const char* environment;
    std::vector<std::string> patterns;
    std::vector<std::string> paths;
  };
  // The environment text is split at ';', with blanks around pieces and empty pieces dropped:
  // "*.o; .git;;" gives "*.O" and ".GIT".
  const std::vector<Case> cases = {
      {{"qim", "a"}, nullptr, {}, {"a"}},
      {{"qim", "a"}, "", {}, {"a"}},
      {{"qim"}, "*.o; .git;;", {"*.O", ".GIT"}, {}},
      {{"qim", "--exclude=*.o", "a", "--exclude=Build"}, nullptr, {"*.O", "BUILD"}, {"a"}},
      {{"qim", "--exclude=*.tmp", "b"}, "*.o", {"*.O", "*.TMP"}, {"b"}},
      // One option is one pattern: its ";" is part of it.
      {{"qim", "--exclude=a;b"}, nullptr, {"A;B"}, {}},
      {{"qim", "--exclude=", "a"}, nullptr, {}, {"a"}},
      {{"qim", "--exclude=caf\xC3\xA9"}, nullptr, {"CAF\xC3\x89"}, {}},
      // After "--" it is a path.
      {{"qim", "--exclude=*.o", "--", "--exclude=x"}, nullptr, {"*.O"}, {"--exclude=x"}},
      // "--exclude" without '=' is an error (UnknownOptionsAreErrors); after "--" a path.
      {{"qim", "--", "--exclude"}, nullptr, {}, {"--exclude"}},
  };
  for (const Case& c : cases) {
    // PrintToString puts the whole argument list in a failure message, since several cases share a
    // size.
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<char*> argv = Argv(c.args);
    // An empty environment or "--exclude=" adds no pattern, and an option's pattern is upper-cased
    // just like the environment's.
    EXPECT_EQ(ExclusionArguments(static_cast<int>(c.args.size()), argv.data(), c.environment),
              c.patterns);
    EXPECT_EQ(Paths(c.args), c.paths);
    EXPECT_EQ(Read(c.args), CommandLineAction::kRun);
  }
}

// "--differences" is an option before "--" and a path after it.
TEST(CommandLine, DifferencesOptionIsNoPath) {
  struct Case {
    std::vector<const char*> args;
    bool on;
    std::vector<std::string> paths;
  };
  // --differences counts before or after the paths. After "--", or inside "./--differences", it is
  // a path.
  const std::vector<Case> cases = {
      {{"qim", "a"}, false, {"a"}},
      {{"qim", "--differences", "a", "b"}, true, {"a", "b"}},
      {{"qim", "a", "--differences"}, true, {"a"}},
      {{"qim", "--", "--differences"}, false, {"--differences"}},
      {{"qim", "./--differences"}, false, {"./--differences"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<char*> argv = Argv(c.args);
    EXPECT_EQ(DifferencesOnlyOption(static_cast<int>(c.args.size()), argv.data()), c.on);
    EXPECT_EQ(Read(c.args), CommandLineAction::kRun);
    EXPECT_EQ(Paths(c.args), c.paths);
  }
}

// "--no-trash" turns the trash off for what copies replace, and is no path.
TEST(CommandLine, NoTrashOptionIsNoPath) {
  struct Case {
    std::vector<const char*> args;
    bool trash;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {{"qim", "a"}, true, {"a"}},
      {{"qim", "--no-trash", "a", "b"}, false, {"a", "b"}},
      {{"qim", "--", "--no-trash"}, true, {"--no-trash"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<char*> argv = Argv(c.args);
    EXPECT_EQ(TrashWanted(static_cast<int>(c.args.size()), argv.data()), c.trash);
    EXPECT_EQ(Paths(c.args), c.paths);
  }
}

// "--compare" likewise, and neither flag stands for the other.
TEST(CommandLine, CompareOptionIsNoPath) {
  struct Case {
    std::vector<const char*> args;
    bool compare;
    bool differences;
    std::vector<std::string> paths;
  };
  // Each flag is read on its own: --differences before "--" stays on even when --compare after it
  // has become a path.
  const std::vector<Case> cases = {
      {{"qim", "a"}, false, false, {"a"}},
      {{"qim", "--compare", "a", "b"}, true, false, {"a", "b"}},
      {{"qim", "a", "--compare", "--differences"}, true, true, {"a"}},
      {{"qim", "--", "--compare"}, false, false, {"--compare"}},
      {{"qim", "--differences", "--", "--compare"}, false, true, {"--compare"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<char*> argv = Argv(c.args);
    const int argc = static_cast<int>(c.args.size());
    EXPECT_EQ(CompareModeOption(argc, argv.data()), c.compare);
    EXPECT_EQ(DifferencesOnlyOption(argc, argv.data()), c.differences);
    EXPECT_EQ(Paths(c.args), c.paths);
  }
}

// "--no-cache" is no path either, up to "--".
TEST(CommandLine, NoCacheOptionIsNoPath) {
  struct Case {
    std::vector<const char*> args;
    bool no_cache;
    std::vector<std::string> paths;
  };
  // --no-cache is found among other options such as --content.
  const std::vector<Case> cases = {
      {{"qim", "a"}, false, {"a"}},
      {{"qim", "--content", "--no-cache", "a"}, true, {"a"}},
      {{"qim", "--", "--no-cache"}, false, {"--no-cache"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<char*> argv = Argv(c.args);
    EXPECT_EQ(NoCacheOption(static_cast<int>(c.args.size()), argv.data()), c.no_cache);
    EXPECT_EQ(Paths(c.args), c.paths);
  }
}

// The rule options of the screen: no paths, a tolerance that is a count of seconds.
TEST(CommandLine, VersionRuleOptionsAreNoPaths) {
  struct Case {
    std::vector<const char*> args;
    int status;
    bool content;
    bool hour_shift;
    std::int64_t tolerance;
    std::vector<std::string> paths;
  };
  // Status 0 fills the rules. Status 2 comes with an error text for an empty, negative, non-digit
  // or too large tolerance: 2147483647 is still taken, while 99999999999 is refused.
  const std::vector<Case> cases = {
      {{"qim", "a"}, 0, false, false, 0, {"a"}},
      {{"qim", "--content", "a", "--time-tolerance=2", "b"}, 0, true, false, 2, {"a", "b"}},
      {{"qim", "--ignore-hour-shift", "--time-tolerance=0", "a"}, 0, false, true, 0, {"a"}},
      {{"qim", "--time-tolerance=2147483647", "a"}, 0, false, false, 2147483647, {"a"}},
      {{"qim", "--", "--content", "--time-tolerance=5"},
       0,
       false,
       false,
       0,
       {"--content", "--time-tolerance=5"}},
      {{"qim", "--time-tolerance=", "a"}, 2, false, false, 0, {"a"}},
      {{"qim", "--time-tolerance=-1", "a"}, 2, false, false, 0, {"a"}},
      {{"qim", "--time-tolerance=9x", "a"}, 2, false, false, 0, {"a"}},
      {{"qim", "--time-tolerance=99999999999", "a"}, 2, false, false, 0, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<char*> argv = Argv(c.args);
    VersionRules rules;
    std::string error;
    EXPECT_EQ(VersionRuleArguments(static_cast<int>(c.args.size()), argv.data(), rules, error),
              c.status);
    // An error text is set exactly when the status is not 0, and the rules are checked only on
    // success.
    EXPECT_EQ(error.empty(), c.status == 0) << error;
    if (c.status == 0) {
      EXPECT_EQ(rules.content, c.content);
      EXPECT_EQ(rules.ignore_hour_shift, c.hour_shift);
      EXPECT_EQ(rules.tolerance_seconds, c.tolerance);
    }
    // Even a refused tolerance option is no path, so only "a" remains.
    EXPECT_EQ(Paths(c.args), c.paths);
  }
}

// Host texts lose the slashes that name nothing; DOS texts keep their backslashes.
TEST(CommandLine, TrailingSlashNamesTheDirectoryItself) {
  // The tree backs DOS drive T, so a host path inside the tree can read as a T: text.
  TempTree tree;
  tree.File("rel1/f.txt", "x");
  ScopedDosDrive drive('T', tree.root());
  struct Case {
    const char* argument;
    std::string text;
  };
  // Host texts drop trailing and doubled slashes, so "rel1///sub/" becomes "rel1/sub". A bare "/"
  // or "//" gives "C:\\". Texts with a backslash after the drive keep their trailing backslash,
  // while "t:rel1/" only loses its slash.
  const std::vector<Case> cases = {
      {"rel1", "rel1"},         {"rel1/", "rel1"},
      {"rel1//", "rel1"},       {"rel1///sub/", "rel1/sub"},
      {"./--help", "./--help"}, {"/", "C:\\"},
      {"//", "C:\\"},           {"T:\\REL1\\", "T:\\REL1\\"},
      {"T:\\REL1", "T:\\REL1"}, {"t:rel1/", "t:rel1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(PathArgumentText(c.argument), c.text);
  }
  // A host path to a directory reads as its DOS text, the trailing slash gone.
  EXPECT_EQ(PathArgumentText((tree.root() + "/rel1/").c_str()),
            PathArgumentText((tree.root() + "/rel1").c_str()));
}

TEST(CommandLine, UsageAndVersionTexts) {
  std::ostringstream usage, version;
  PrintUsage(usage);
  PrintVersion(version);
  // rfind from position 0 can only match at the start, so this checks that the usage text begins
  // with this line.
  EXPECT_EQ(usage.str().rfind("Usage: qim [OPTION...] [PATH...]\n", 0), 0u);
  EXPECT_NE(usage.str().find("  --exclude=PATTERN"), std::string::npos);
  EXPECT_NE(usage.str().find("QIM_EXCLUDE"), std::string::npos);
  EXPECT_NE(usage.str().find("  --differences\n"), std::string::npos);
  EXPECT_NE(usage.str().find("  --compare  start in compare mode"), std::string::npos);
  EXPECT_NE(usage.str().find("  --         end of options"), std::string::npos);
  EXPECT_NE(usage.str().find("  --no-mouse leave the mouse"), std::string::npos);
  EXPECT_NE(usage.str().find("QIM_MOUSE=0"), std::string::npos);
  EXPECT_NE(usage.str().find("  --content  start with content checks"), std::string::npos);
  EXPECT_NE(usage.str().find("  --time-tolerance=SECONDS\n"), std::string::npos);
  EXPECT_NE(usage.str().find("  --ignore-hour-shift\n"), std::string::npos);
  // The version line is exactly the program name, the QIM_VERSION macro and a newline.
  EXPECT_EQ(version.str(), std::string("qim ") + QIM_VERSION + "\n");
}

}  // namespace command_line_test

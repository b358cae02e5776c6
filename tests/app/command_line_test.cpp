#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

CommandLineAction Read(std::vector<const char*> args) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  return ReadCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(CommandLine, OptionsAndPaths) {
  EXPECT_EQ(Read({"qim"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "a", "b"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "--help"}), CommandLineAction::kHelp);
  EXPECT_EQ(Read({"qim", "a", "--version"}), CommandLineAction::kVersion);
  EXPECT_EQ(Read({"qim", "./--help"}), CommandLineAction::kRun);
  EXPECT_EQ(Read({"qim", "--report", "a", "b"}), CommandLineAction::kReport);
  EXPECT_EQ(Read({"qim", "a", "--content", "--report"}), CommandLineAction::kReport);
  EXPECT_EQ(Read({"qim", "./--report"}), CommandLineAction::kRun);
}

TEST(CommandLine, UsageAndVersionTexts) {
  std::ostringstream usage, version;
  PrintUsage(usage);
  PrintVersion(version);
  EXPECT_EQ(usage.str().rfind("Usage: qim [PATH...]\n", 0), 0u);
  EXPECT_EQ(version.str(), std::string("qim ") + QIM_VERSION + "\n");
}

}  // namespace

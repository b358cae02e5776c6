#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project_files.h"
#include "support/child_process.h"

// The exit-to-directory shell function (scripts/qim-cd.sh), run in real shells
// against a stand-in for the qim program.

namespace fs = std::filesystem;

namespace shell_function_test {

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// bash always; zsh where it is installed.
std::vector<std::string> AvailableShells() {
  std::vector<std::string> shells = {"bash"};
  if (!FindOnPath("zsh").empty()) shells.push_back("zsh");
  return shells;
}

// Stands in for qim: records what the function handed it, writes the directory the
// test chose (if any) into the exit-to-directory file, and exits with the chosen status.
constexpr char kFakeQim[] = R"(#!/bin/sh
if [ -n "${QIM_CHDIR_FILE+set}" ]; then
  printf '%s' "$QIM_CHDIR_FILE" > "$FAKE_QIM_LOG/file"
  stat -c %a -- "$QIM_CHDIR_FILE" > "$FAKE_QIM_LOG/mode"
  if [ -s "$QIM_CHDIR_FILE" ]; then echo 'not empty' >> "$FAKE_QIM_LOG/mode"; fi
fi
: > "$FAKE_QIM_LOG/args"
for arg in "$@"; do printf '%s|' "$arg" >> "$FAKE_QIM_LOG/args"; done
if [ -n "${FAKE_QIM_DIR+set}" ]; then printf '%s' "$FAKE_QIM_DIR" > "$QIM_CHDIR_FILE"; fi
exit "$FAKE_QIM_STATUS"
)";

// Sources the function the way ~/.bashrc would, calls it from START with arguments
// that word splitting or globbing would change, and records where the shell ended up.
constexpr char kSession[] = R"(. "$QIM_SOURCE_DIR/scripts/qim-cd.sh" || exit 90
cd -- "$START" || exit 91
qim "two words" "" "*"
rc=$?
pwd -P > "$FAKE_QIM_LOG/pwd"
printf '%s' "${QIM_CHDIR_FILE-unset}" > "$FAKE_QIM_LOG/env"
exit $rc
)";

constexpr char kArgsSeen[] = "two words||*|";

class ShellFunction : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qim-shell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = fs::canonical(pattern);
    fs::create_directories(scratch_ / "bin");
    fs::create_directories(scratch_ / "log");
    fs::create_directories(scratch_ / "tmp");
    fs::create_directories(scratch_ / "start");
    // A file to expand, should the function let "*" be globbed.
    WriteFile(scratch_ / "start" / "stray", "");
    WriteFile(scratch_ / "bin" / "qim", kFakeQim);
    fs::permissions(scratch_ / "bin" / "qim", fs::perms::owner_all);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  // Runs the session in the shell under test; `written` is what the stand-in writes
  // into the exit-to-directory file (nothing when null).
  ChildResult Run(int status, const std::string* written, const fs::path& tmpdir) {
    std::string shell = FindOnPath(GetParam());
    std::vector<std::string> env = {
        "PATH=" + (scratch_ / "bin").string() + ":/usr/bin:/bin",
        "HOME=" + scratch_.string(),
        "LANG=C.UTF-8",
        "TMPDIR=" + tmpdir.string(),
        "QIM_SOURCE_DIR=" + SourceDir().string(),
        "START=" + (scratch_ / "start").string(),
        "FAKE_QIM_LOG=" + (scratch_ / "log").string(),
        "FAKE_QIM_STATUS=" + std::to_string(status),
    };
    if (written != nullptr) env.push_back("FAKE_QIM_DIR=" + *written);
    std::vector<std::string> args = {shell};
    if (GetParam() == "zsh") args.push_back("-f");  // no personal start-up files
    args.push_back("-c");
    args.push_back(kSession);
    return RunInChild([&] {
      std::vector<char*> argv, envp;
      for (auto& arg : args) argv.push_back(arg.data());
      for (auto& var : env) envp.push_back(var.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      return 127;
    });
  }

  // Where the shell stood after the function returned.
  std::string FinalDirectory() {
    std::string pwd = ReadFile(scratch_ / "log" / "pwd");
    if (!pwd.empty() && pwd.back() == '\n') pwd.pop_back();
    return pwd;
  }

  fs::path scratch_;
};

enum class Target { kDirectory, kRegularFile, kNothing };

struct ExitCase {
  const char* label;
  std::string name;  // written as scratch/name; empty: the stand-in writes nothing
  Target target;
  int status;
};

TEST_P(ShellFunction, ChangesExactlyToTheWrittenDirectory) {
  const ExitCase cases[] = {
      {"blank in the name", "dest dir", Target::kDirectory, 0},
      {"newline in the name", "line\nbreak", Target::kDirectory, 3},
      {"trailing newline", "ends in newline\n", Target::kDirectory, 0},
      {"byte that is not UTF-8", "caf\xe9", Target::kDirectory, 0},
      {"shell syntax in the name", "$(touch pwned); touch pwned", Target::kDirectory, 0},
      {"a regular file", "plain", Target::kRegularFile, 4},
      {"a directory that does not exist", "gone", Target::kNothing, 5},
      {"nothing written", "", Target::kNothing, 0},
      {"nothing written, QIM failed", "", Target::kNothing, 3},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    fs::path target = scratch_ / c.name;
    if (c.target == Target::kDirectory) {
      fs::create_directory(target);
      // A lookalike that a reader stripping the trailing newline would land in.
      if (c.name.back() == '\n')
        fs::create_directory(scratch_ / c.name.substr(0, c.name.size() - 1));
    } else if (c.target == Target::kRegularFile) {
      WriteFile(target, "");
    }
    std::string written = target.string();
    ChildResult result = Run(c.status, c.name.empty() ? nullptr : &written, scratch_ / "tmp");

    EXPECT_EQ(result.exit_code, c.status) << result.err;
    std::string expected =
        c.target == Target::kDirectory ? target.string() : (scratch_ / "start").string();
    EXPECT_EQ(FinalDirectory(), expected);
    // QIM got its arguments unchanged and a private, empty file in TMPDIR ...
    EXPECT_EQ(ReadFile(scratch_ / "log" / "args"), kArgsSeen);
    EXPECT_EQ(ReadFile(scratch_ / "log" / "mode"), "600\n");
    EXPECT_EQ(fs::path(ReadFile(scratch_ / "log" / "file")).parent_path(), scratch_ / "tmp");
    // ... which is gone afterwards, and the variable did not leak into the shell.
    EXPECT_TRUE(fs::is_empty(scratch_ / "tmp"));
    EXPECT_EQ(ReadFile(scratch_ / "log" / "env"), "unset");
    // The file's text is a path, never a command.
    EXPECT_FALSE(fs::exists(scratch_ / "start" / "pwned"));
    EXPECT_FALSE(fs::exists(scratch_ / "pwned"));
  }
}

TEST_P(ShellFunction, RunsQimEvenWithoutATemporaryFile) {
  ChildResult result = Run(6, nullptr, scratch_ / "no such directory");

  EXPECT_EQ(result.exit_code, 6) << result.err;
  EXPECT_EQ(ReadFile(scratch_ / "log" / "args"), kArgsSeen);
  EXPECT_FALSE(fs::exists(scratch_ / "log" / "file"));  // no QIM_CHDIR_FILE given
  EXPECT_EQ(FinalDirectory(), (scratch_ / "start").string());
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellFunction, testing::ValuesIn(AvailableShells()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace shell_function_test

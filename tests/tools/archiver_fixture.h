#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "support/archive_writer.h"

// What a program a test ran did.
struct ProgramRun {
  bool started = false;
  int exit_code = -1;       // -1 when a signal ended it or it did not start
  std::string start_error;  // why it could not be started
  std::string output;       // standard output
  std::string errors;       // standard error
};

// A scratch directory per test, the archiver programs of this build, and the
// archive-making programs, all run with a time zone away from UTC so that a
// date that slips through UTC shows.
class ArchiverTest : public testing::Test {
 protected:
  static constexpr const char* kZone = "Asia/Tokyo";

  void SetUp() override {
    setenv("TZ", kZone, 1);
    tzset();
    std::string pattern = (std::filesystem::temp_directory_path() / "qim-tools-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static std::string BuildDir() {
    if (const char* dir = std::getenv("QIM_BUILD_DIR")) return dir;
    // Run by hand: build/tests/test_tools.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
  }

  static std::string Program(const std::string& name) { return BuildDir() + "/tools/bin/" + name; }

  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

  void WriteFile(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    WriteBytesToFile(Path(relative), bytes);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Sets a file's modification time to a local wall-clock time.
  void SetTime(const std::string& relative, const StoredMember& when) {
    struct timespec times[2] = {{LocalTime(when), 0}, {LocalTime(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  static time_t LocalTime(const StoredMember& when) {
    struct tm t = {};
    t.tm_year = when.year - 1900;
    t.tm_mon = when.month - 1;
    t.tm_mday = when.day;
    t.tm_hour = when.hour;
    t.tm_min = when.minute;
    t.tm_sec = when.second;
    t.tm_isdst = -1;
    return mktime(&t);
  }

  static time_t ModificationTime(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
  }

  // Runs a program in a directory of the scratch tree ("" for its top).
  ProgramRun Run(const std::vector<std::string>& argv, const std::string& in = "",
                 std::vector<std::string> env = {}) {
    SpawnOptions options;
    options.working_dir = in.empty() ? dir_ : Path(in);
    options.extra_env = std::move(env);
    options.capture_output = true;
    options.capture_errors = true;
    SpawnResult spawned = SpawnAndWait(argv, options);
    ProgramRun run;
    run.started = spawned.Started();
    if (!run.started) {
      run.start_error = (argv.empty() ? "" : argv[0]) + ": " + std::strerror(spawned.code);
    } else if (spawned.outcome == SpawnResult::Outcome::kExited) {
      run.exit_code = spawned.code;
    }
    run.output = std::move(spawned.output);
    run.errors = std::move(spawned.errors);
    return run;
  }

  std::string dir_;
};

#include "platform/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/child_process.h"
#include "support/temp_tree.h"

namespace temp_dir_test {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const char* content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Runs the body in a child whose TMPDIR is the given value (null: unset).
ChildResult InChildWithTmpdir(const char* tmpdir, const std::function<int()>& body) {
  return RunInChild([&]() -> int {
    tmpdir ? ::setenv("TMPDIR", tmpdir, 1) : ::unsetenv("TMPDIR");
    return body();
  });
}

TEST(RunTempDir, IsPrivateAndUnderTmpdirWhenUsable) {
  TempTree scratch;  // TMPDIR, and the outside world removal must not touch
  std::string tmpdir = scratch.root();
  struct Case {
    std::string tmpdir;  // "-": unset
    std::string parent;
  } cases[] = {
      {tmpdir, tmpdir},
      {tmpdir + "//", tmpdir},
      {"-", "/var/tmp"},
      {"relative/dir", "/var/tmp"},
      {tmpdir + "/missing", "/var/tmp"},
  };
  for (const Case& c : cases) {
    ChildResult r = InChildWithTmpdir(c.tmpdir == "-" ? nullptr : c.tmpdir.c_str(), [&]() -> int {
      ::umask(0);  // the mode must not depend on it
      CHILD_CHECK(RunTempDirPath() == nullptr);
      CHILD_CHECK(MakeRunTempDir() == 0);
      const char* path = RunTempDirPath();
      CHILD_CHECK(path != nullptr);
      fs::path made(path);
      CHILD_CHECK(made.parent_path() == c.parent);
      CHILD_CHECK(made.filename().string().rfind("qim-", 0) == 0);
      struct stat st;
      CHILD_CHECK(::lstat(path, &st) == 0 && S_ISDIR(st.st_mode));
      CHILD_CHECK((st.st_mode & 07777) == 0700);
      CHILD_CHECK(st.st_uid == ::geteuid());
      // Made once per run.
      CHILD_CHECK(MakeRunTempDir() == 0 && std::string(RunTempDirPath()) == path);
      RemoveRunTempDir();
      CHILD_CHECK(!fs::exists(made));
      CHILD_CHECK(RunTempDirPath() == nullptr);
      return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << "TMPDIR " << c.tmpdir << "\n" << r.err;
  }
}

TEST(RunTempDir, TwoRunsNeverShareOne) {
  TempTree scratch;  // TMPDIR, and the outside world removal must not touch
  std::string made[2];
  for (std::string& path : made) {
    // The child keeps its directory so that both exist at once.
    ChildResult r = InChildWithTmpdir(scratch.root().c_str(), []() -> int {
      CHILD_CHECK(MakeRunTempDir() == 0);
      std::fprintf(stderr, "%s", RunTempDirPath());
      return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.err;
    path = r.err;
  }
  EXPECT_NE(made[0], made[1]);
  EXPECT_TRUE(fs::is_directory(made[0]));
  EXPECT_TRUE(fs::is_directory(made[1]));
}

TEST(RunTempDir, BelongsToTheProcessThatMadeIt) {
  TempTree scratch;  // TMPDIR, and the outside world removal must not touch
  ChildResult r = InChildWithTmpdir(scratch.root().c_str(), []() -> int {
    CHILD_CHECK(MakeRunTempDir() == 0);
    std::string mine = RunTempDirPath();
    ChildResult forked = RunInChild([&]() -> int {
      // A forked copy neither sees nor removes it, and makes its own.
      CHILD_CHECK(RunTempDirPath() == nullptr);
      RemoveRunTempDir();
      CHILD_CHECK(fs::is_directory(mine));
      CHILD_CHECK(MakeRunTempDir() == 0);
      CHILD_CHECK(std::string(RunTempDirPath()) != mine);
      RemoveRunTempDir();
      return 0;
    });
    CHILD_CHECK(forked.exit_code == 0);
    CHILD_CHECK(fs::is_directory(mine));
    RemoveRunTempDir();
    CHILD_CHECK(!fs::exists(mine));
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(RunTempDir, RemovalTakesNestedContentButNeverFollowsLinks) {
  TempTree scratch;  // TMPDIR, and the outside world removal must not touch
  fs::path outside = fs::path(scratch.root()) / "outside";
  fs::create_directories(outside / "inner");
  WriteFile(outside / "keep.txt", "keep");
  WriteFile(outside / "inner" / "keep2.txt", "keep");
  ChildResult r = InChildWithTmpdir(scratch.root().c_str(), [&]() -> int {
    CHILD_CHECK(MakeRunTempDir() == 0);
    fs::path dir = RunTempDirPath();
    // Deep enough to need several levels, wide enough to need several reads of
    // one directory.
    fs::path deep = dir / "a" / "b b" / "c" / "d" / "e";
    fs::create_directories(deep);
    WriteFile(deep / "leaf.txt", "x");
    for (int i = 0; i < 300; ++i) {
      WriteFile(dir / "a" / ("member-with-a-longish-name-" + std::to_string(i)), "m");
    }
    fs::create_directory_symlink(outside, dir / "link-to-dir");
    fs::create_directory_symlink(outside, dir / "a" / "b b" / "link-to-dir");
    fs::create_symlink(outside / "keep.txt", dir / "link-to-file");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    fs::permissions(deep / "leaf.txt", fs::perms::owner_read);  // read-only is no obstacle
    RemoveRunTempDir();
    CHILD_CHECK(!fs::exists(fs::symlink_status(dir)));
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "inner" / "keep2.txt"));
}

TEST(RunTempDir, CreatesAndRemovesNamedFiles) {
  TempTree scratch;  // TMPDIR, and the outside world removal must not touch
  fs::path outside = fs::path(scratch.root()) / "outside.txt";
  ChildResult r = InChildWithTmpdir(scratch.root().c_str(), [&]() -> int {
    CHILD_CHECK(CreateRunTempFile("TMP1.$$$") == ENOENT);  // no directory yet
    CHILD_CHECK(MakeRunTempDir() == 0);
    fs::path dir = RunTempDirPath();
    CHILD_CHECK(CreateRunTempFile("TMP1.$$$") == 0);
    CHILD_CHECK(fs::is_regular_file(dir / "TMP1.$$$") && fs::file_size(dir / "TMP1.$$$") == 0);
    CHILD_CHECK(CreateRunTempFile("TMP1.$$$") == EEXIST);
    // A link in the way is not followed.
    fs::create_symlink(outside, dir / "TMP2.$$$");
    CHILD_CHECK(CreateRunTempFile("TMP2.$$$") == EEXIST);
    CHILD_CHECK(!fs::exists(outside));
    for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
      CHILD_CHECK(CreateRunTempFile(bad) == EINVAL);
      CHILD_CHECK(RemoveRunTempFile(bad) == EINVAL);
    }
    CHILD_CHECK(RemoveRunTempFile("TMP1.$$$") == 0);
    CHILD_CHECK(!fs::exists(dir / "TMP1.$$$"));
    CHILD_CHECK(RemoveRunTempFile("TMP1.$$$") == ENOENT);
    RemoveRunTempDir();
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace temp_dir_test

// Every kind of member comes out: permission bits kept (never set-id bits), hard-linked
// members as files of their data, symbolic links as links where they stay inside.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archiver_fixture.h"

namespace member_kinds_test {

// Describes one archive: a system tool builds it, then the program under test unpacks it with the
// command's arguments.
struct Maker {
  std::string archive;
  std::string program;
  // The working directory is "src", so targets such as "../t.tar" land in the fixture root, where
  // Path(archive) later finds them.
  std::vector<std::string> make;     // run in src
  // The archive path is appended after these arguments, and any member names follow the archive
  // path.
  std::vector<std::string> extract;  // the program's extract command before the archive
};

// lstat does not follow a link. The mask keeps the permission, set-id and sticky bits. A missing
// file gives 01000000, which lies outside that mask, so it can never equal an expected mode.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

// The set-id file starts at 06755 and must come out as 0755: the 04000 and 02000 bits go while the
// permission bits stay.
TEST_F(ArchiverTest, MembersKeepTheirPermissionBitsButNoSetId) {
  const struct {
    const char* name;
    mode_t mode, expected;
  } files[] = {{"run.sh", 0755, 0755}, {"frozen.txt", 0444, 0444}, {"setid", 06755, 0755}};
  for (const auto& f : files) {
    WriteFile(std::string("src/") + f.name, f.name);
    // chmod runs after WriteFile, so the 0444 file has already been written before it becomes
    // read-only.
    ASSERT_EQ(chmod(Path(std::string("src/") + f.name).c_str(), f.mode), 0);
  }
  const Maker makers[] = {
      {"t.tar", "QAR.EXE", {"tar", "-cf", "../t.tar", "."}, {"-e", "-o"}},
      {"t.zip", "PKUNZIP.EXE", {"zip", "-qr", "../t.zip", "."}, {"-e", "-o"}},
      {"t.7z", "QAR.EXE", {"7z", "a", "-bd", "-bso0", "../t.7z", "."}, {"-e", "-o"}},
      {"t.arj",
       "ARJ.EXE",
       {"arj", "a", "-y", "../t.arj", "run.sh", "frozen.txt", "setid"},
       {"e", "-y", "--"}},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.archive);
    ProgramRun made = Run(m.make, "src");
    ASSERT_TRUE(made.started) << made.start_error;
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    // Clearing and recreating out for each maker stops files left by an earlier archive from
    // passing this archive's checks.
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    std::vector<std::string> argv = {Program(m.program)};
    argv.insert(argv.end(), m.extract.begin(), m.extract.end());
    argv.push_back(Path(m.archive));
    // Extraction runs with out as its working directory, so members land at out/<name>.
    ProgramRun run = Run(argv, "out");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    for (const auto& f : files) {
      EXPECT_EQ(ModeOf(Path(std::string("out/") + f.name)), f.expected) << f.name;
    }
  }
}

// A hard-linked member lists with its size and extracts as a file holding the data it
// shares, alone or with the member that holds it.
TEST_F(ArchiverTest, HardLinkedMembersAreFilesOfTheirData) {
  // "shared data\n" is 12 bytes, which is the size the listing is searched for.
  WriteFile("src/data.txt", "shared data\n");
  // After link, again.txt and data.txt are two names for one inode, so the archivers see a hard
  // link rather than two separate files.
  ASSERT_EQ(link(Path("src/data.txt").c_str(), Path("src/again.txt").c_str()), 0);
  const Maker makers[] = {
      {"t.tar", "QAR.EXE", {"tar", "--sort=name", "-cf", "../t.tar", "."}, {"-e", "-o"}},
      {"t.iso", "QAR.EXE", {"genisoimage", "-quiet", "-R", "-o", "../t.iso", "."}, {"-e", "-o"}},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.archive);
    ProgramRun made = Run(m.make, "src");
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    ProgramRun listed = Run({Program(m.program), "-v", Path(m.archive)});
    EXPECT_EQ(listed.exit_code, 0) << listed.errors;
    for (const char* name : {"again.txt", "data.txt"}) {
      // This search does not depend on name; each pass asks that a size of 12 appears somewhere in
      // the listing.
      EXPECT_NE(listed.output.find(std::string("     12  ")), std::string::npos) << listed.output;
      EXPECT_NE(listed.output.find(std::string("  ") + name + "\n"), std::string::npos) << name;
    }
    // No member may list as size 0, which is how a link entry shown without the size of its data
    // would look.
    EXPECT_EQ(listed.output.find("      0  "), std::string::npos) << listed.output;
    // Members are asked for in upper case but expected on disk under their stored lower-case
    // names.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"AGAIN.TXT"},
          std::vector<std::string>{"DATA.TXT", "AGAIN.TXT"}}) {
      std::filesystem::remove_all(Path("out"));
      std::filesystem::create_directory(Path("out"));
      std::vector<std::string> argv = {Program(m.program)};
      argv.insert(argv.end(), m.extract.begin(), m.extract.end());
      argv.push_back(Path(m.archive));
      argv.insert(argv.end(), names.begin(), names.end());
      ProgramRun run = Run(argv, "out");
      EXPECT_EQ(run.exit_code, 0) << run.errors;
      // again.txt is asked for in both runs, so it must hold the data each time; data.txt is
      // checked only when it was asked for too.
      EXPECT_EQ(ReadFile(Path("out/again.txt")), "shared data\n");
      if (names.size() == 2) {
        EXPECT_EQ(ReadFile(Path("out/data.txt")), "shared data\n");
      }
    }
  }
}

// A symbolic link lists as one (attribute s, the length of its target) and comes out as
// a link where it points inside what is extracted; one pointing outside is refused by
// name, and the others still come out.
TEST_F(ArchiverTest, LinksAreMadeAgainOnlyWhereTheyPointInside) {
  WriteFile("src/d/f.txt", "data\n");
  const struct {
    const char* path;
    const char* target;
    bool made;
  } links[] = {{"to_file", "d/f.txt", true},
               {"to_dir", "d", true},
               {"d/back", "../to_file", true},
               {"absolute", "/etc/passwd", false},
               {"d/up", "../../x", false}};
  for (const auto& l : links) {
    // symlink stores the target string unchanged, so read_symlink can later be compared with it
    // exactly.
    ASSERT_EQ(symlink(l.target, Path(std::string("src/") + l.path).c_str()), 0) << l.path;
  }
  const Maker makers[] = {
      {"t.tar", "QAR.EXE", {"tar", "-cf", "../t.tar", "."}, {"-e", "-o"}},
      {"t.zip", "PKUNZIP.EXE", {"zip", "-qry", "../t.zip", "."}, {"-e", "-o"}},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.archive);
    ProgramRun made = Run(m.make, "src");
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    ProgramRun listed = Run({Program(m.program), "-v", Path(m.archive)});
    EXPECT_EQ(listed.exit_code, 0) << listed.errors;
    // The attribute field ends in "s" and is followed by the name.
    EXPECT_NE(listed.output.find("--sw  to_file\n"), std::string::npos) << listed.output;
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    std::vector<std::string> argv = {Program(m.program)};
    argv.insert(argv.end(), m.extract.begin(), m.extract.end());
    // D selects the directory and so brings d/f.txt, d/back and d/up. Exit code 1 is expected
    // because the refused links count as errors while the rest are still extracted.
    argv.insert(argv.end(), {Path(m.archive), "TO_FILE", "TO_DIR", "ABSOLUTE", "D"});
    ProgramRun run = Run(argv, "out");
    EXPECT_EQ(run.exit_code, 1);
    for (const auto& l : links) {
      const std::string at = Path(std::string("out/") + l.path);
      if (l.made) {
        // The error_code overload turns a missing link into an empty path and a failed comparison
        // instead of an exception.
        std::error_code ignored;
        EXPECT_EQ(std::filesystem::read_symlink(at, ignored).string(), l.target) << l.path;
      } else {
        // symlink_status makes even a dangling link count as existing.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(at))) << l.path;
        EXPECT_NE(run.errors.find(std::string(l.path) + ": a link to " + l.target +
                                  ", outside the copy; not made"),
                  std::string::npos)
            << run.errors;
      }
    }
    // The regular file inside d must still come out despite the refusals.
    EXPECT_EQ(ReadFile(Path("out/d/f.txt")), "data\n");
  }
}

// A Squeezed .ARC member, which lsar cannot unpack, comes out through arc itself.
TEST_F(ArchiverTest, ASqueezedArcMemberComesOutThroughArc) {
  // The letters repeat unevenly (16 a, 8 b, 3 c, one of each other), so the data is far from
  // uniform.
  const std::string alphabet =
      "aaaaaaaaaaaaaaaabbbbbbbbcccdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string data;
  // A fixed seed makes the 300000 characters the same on every run. Bits from 33 up are used
  // because the low bits of a power-of-two LCG cycle with short periods.
  std::uint64_t state = 12345;
  for (int i = 0; i < 300000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    data += alphabet[(state >> 33) % alphabet.size()];
  }
  WriteFile("src/SQ.TXT", data);
  ProgramRun made = Run({"arc", "a", "../X.ARC", "SQ.TXT"}, "src");
  ASSERT_EQ(made.exit_code, 0) << made.errors;
  ProgramRun listed = Run({"arc", "v", "X.ARC"});
  ASSERT_NE(listed.output.find("Squeezed"), std::string::npos) << listed.output;
  std::filesystem::create_directory(Path("out"));
  ProgramRun run = Run({Program("PKUNPAK.EXE"), "-r", Path("X.ARC"), "SQ.TXT"}, "out");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  // EXPECT_TRUE with == keeps 300000 characters out of any failure message.
  EXPECT_TRUE(ReadFile(Path("out/SQ.TXT")) == data);
  // Every other name left in out is collected, so a stray file fails the test and is named.
  EXPECT_EQ(std::vector<std::string>{}, [&] {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Path("out"))) {
      if (e.path().filename() != "SQ.TXT") left.push_back(e.path().filename().string());
    }
    return left;
  }());
}

// An extraction ended by a signal (QIM stopping it) leaves no temporary file behind.
TEST_F(ArchiverTest, AStoppedExtractionLeavesNoTemporaryFile) {
  WriteFile("src/big.bin", "");
  // 256 << 20 is 268435456 bytes of zeros: the archive compresses small, but extraction writes for
  // long enough to be caught midway.
  ASSERT_EQ(truncate(Path("src/big.bin").c_str(), 256 << 20), 0);
  ASSERT_EQ(Run({"tar", "--zstd", "-cf", "../t.tar.zst", "big.bin"}, "src").exit_code, 0);
  std::filesystem::remove(Path("src/big.bin"));
  std::filesystem::create_directory(Path("out"));
  const std::string program = Program("QAR.EXE"), archive = Path("t.tar.zst");
  // fork and execl are used instead of Run, so the test can watch the directory while the child
  // writes and then signal it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(Path("out").c_str()) == 0) {
      execl(program.c_str(), program.c_str(), "-e", "-o", archive.c_str(), "BIG.BIN", nullptr);
    }
    // If chdir or execl fails, _exit(127) ends the child without running the parent's exit
    // handlers.
    _exit(127);
  }
  bool writing = false;
  // Polls up to 20000 times, sleeping 500 µs between scans, for a name starting with
  // ".qim-extract-"; rfind(..., 0) == 0 is a prefix test.
  for (int i = 0; i < 20000 && !writing; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
      writing = writing || entry.path().filename().string().rfind(".qim-extract-", 0) == 0;
    }
    if (!writing) usleep(500);
  }
  // The signal is sent whether or not writing was seen, and waitpid reaps the child before any
  // assertion can return early.
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(writing) << "the member was never seen being written";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // An empty out means the temporary file was removed and no partial big.bin was left.
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

}  // namespace member_kinds_test

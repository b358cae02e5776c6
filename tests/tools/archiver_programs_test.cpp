// The archiver programs run on real archives: .zip, .arj, .arc and .tar.gz made by
// zip, arj, arc and tar, .lzh and .zoo by the tests' own writer.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "archive_rows.h"
#include "archiver_fixture.h"

namespace archiver_programs_test {

// StoredMember fields run path, data, then year, month, day, hour, minute, second, and a directory
// flag. All the seconds here are even, because formats that keep DOS times store seconds in
// two-second steps and ExpectExtracted compares modification times exactly.
const StoredMember kTop{"top.txt", "world\n", 1993, 12, 31, 12, 34, 56};
// A blank in the name and a leap day; its data "hello\n" is what FailsOnATruncatedArchive searches
// for.
const StoredMember kBlank{"dir/a b.txt", "hello\n", 2024, 2, 29, 8, 9, 10};
// A 192-character base name under dir, far longer than an 8.3 name.
const StoredMember kLong{"dir/" + std::string(192, 'x') + ".txt", "long\n", 2001, 1, 2, 3, 4, 6};
// Stands for the directory entry: MakeTree gives src/dir its time, and the ZIP, TGZ and LZH
// listings expect it as "dir/".
const StoredMember kDir{"dir", "", 2024, 2, 29, 8, 9, 10, true};

// name is how the listing must show the member, and member gives the expected size and date.
struct ExpectedEntry {
  std::string name;
  const StoredMember* member;
  bool read_only = false;
};

// A member asked for the way QIM asks (upper case, backslashes) and the file
// that extraction must write for it.
struct Request {
  std::string name;
  std::string file;
  const StoredMember* member;
};

// The unsigned char cast keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "dir/a b.txt" becomes "DIR\A B.TXT".
std::string DosName(const std::string& path) {
  std::string name = Upper(path);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// Gives ".ZIP", ".TGZ" and so on, so each row's archive is T with its label as the extension.
std::string Extension(const ArchiveRow& row) {
  return std::string(".") + row.label;
}

// Each TEST_P below runs once per row of ArchiveRows(), with a fresh scratch directory and time
// zone from ArchiverTest.
class ArchiverProgramsTest : public ArchiverTest, public testing::WithParamInterface<ArchiveRow> {
 protected:
  const ArchiveRow& row() const { return GetParam(); }
  std::string ArchiveName() const { return "T" + Extension(row()); }
  std::string ArchivePath() const { return Path(ArchiveName()); }

  // Writes each file under src and sets its time. src/dir's time is set after all the writes,
  // since adding files to a directory changes its modification time; every call includes a file
  // under dir, which that step needs. top.txt is then made 0444 so that archives keeping
  // attributes mark it read-only.
  void MakeTree(const std::vector<const StoredMember*>& files) {
    for (const auto* m : files) {
      WriteFile("src/" + m->path, m->data);
      SetTime("src/" + m->path, *m);
    }
    SetTime("src/dir", kDir);
    ASSERT_EQ(chmod(Path("src/top.txt").c_str(), 0444), 0);
  }

  // Runs in src so member paths are relative; the tool writes the archive one level up, at the top
  // of the scratch tree.
  void MakeToolArchive(const std::vector<std::string>& argv) {
    ProgramRun made = Run(argv, "src");
    ASSERT_TRUE(made.started) << made.start_error;
    ASSERT_EQ(made.exit_code, 0) << made.output << made.errors;
  }

  // Builds T.<ext> and gives what its listing must show.
  std::vector<ExpectedEntry> MakeArchive() {
    const std::string label = row().label;
    // zip -0 stores without compression, so member data appears as it is in the file, and -r adds
    // the directory entry listed as "dir/".
    if (label == "ZIP") {
      MakeTree({&kTop, &kBlank, &kLong});
      MakeToolArchive({"zip", "-r", "-q", "-0", "../" + ArchiveName(), "top.txt", "dir"});
      return {{"top.txt", &kTop, true},
              {"dir/", &kDir},
              {"dir/a b.txt", &kBlank},
              {kLong.path, &kLong}};
    }
    if (label == "TGZ") {
      MakeTree({&kTop, &kBlank, &kLong});
      // --sort=name fixes the member order, and the whole archive is gzip-compressed.
      MakeToolArchive({"tar", "--sort=name", "-czf", "../" + ArchiveName(), "top.txt", "dir"});
      return {{"top.txt", &kTop, true},
              {"dir/", &kDir},
              {"dir/a b.txt", &kBlank},
              {kLong.path, &kLong}};
    }
    if (label == "ARJ") {
      MakeTree({&kTop, &kBlank, &kLong});
      // -m0 stores without compression; the expected listing has no directory entry.
      MakeToolArchive({"arj", "a", "-r", "-m0", "-y", "../" + ArchiveName(), "top.txt", "dir"});
      return {{"top.txt", &kTop, true}, {"dir/a b.txt", &kBlank}, {kLong.path, &kLong}};
    }
    if (label == "ARC") {  // member names are 12 characters at most, without directories
      MakeTree({&kTop, &kBlank});
      MakeToolArchive({"arc", "as", "../" + ArchiveName(), "top.txt", "dir/a b.txt"});
      return {{"top.txt", &kTop}, {"a_b.txt", &kBlank}};
    }
    // LZH and ZOO come from the tests' own writer rather than a tool, and their expected dates are
    // the StoredMember values; only the LZH archive carries the directory.
    if (label == "LZH") {
      WriteFile(ArchiveName(), LzhArchiveBytes({kTop, kDir, kBlank, kLong}));
      return {{"top.txt", &kTop}, {"dir/", &kDir}, {"dir/a b.txt", &kBlank}, {kLong.path, &kLong}};
    }
    // Of the six labels only ZOO reaches this point.
    WriteFile(ArchiveName(), ZooArchiveBytes({kTop, kBlank, kLong}));
    return {{"top.txt", &kTop}, {"dir/a b.txt", &kBlank}, {kLong.path, &kLong}};
  }

  // Each name is the upper-case, backslash form of a path, while the file written is only its last
  // component, directly in the output directory.
  std::vector<Request> Requests() const {
    if (std::string(row().label) == "ARC") {
      // The listing shows the blank as '_'; the file gets its real name.
      return {{"A_B.TXT", "a b.txt", &kBlank}, {"TOP.TXT", "top.txt", &kTop}};
    }
    return {{DosName(kBlank.path), "a b.txt", &kBlank},
            {"TOP.TXT", "top.txt", &kTop},
            {DosName(kLong.path), std::string(192, 'x') + ".txt", &kLong}};
  }

  // Member names or a list-file argument are appended by the caller after the archive.
  std::vector<std::string> ExtractCommand(const std::string& archive) const {
    std::vector<std::string> argv = {Program(row().program)};
    argv.insert(argv.end(), row().extract_args.begin(), row().extract_args.end());
    argv.push_back(archive);
    return argv;
  }

  // For each request, checks the file's bytes and its modification time against the member's
  // wall-clock time in the fixture's time zone. It also checks that the file is regular rather
  // than a link, and that it has no set-user-ID, set-group-ID or owner-execute bit.
  void ExpectExtracted(const std::string& in, const std::vector<Request>& requests) {
    for (const auto& request : requests) {
      std::string file = Path(in + "/" + request.file);
      EXPECT_EQ(ReadFile(file), request.member->data) << request.name;
      EXPECT_EQ(ModificationTime(file), LocalTime(*request.member)) << request.name;
      struct stat st;
      ASSERT_EQ(lstat(file.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID | S_IXUSR), 0u) << request.name;
    }
  }
};

TEST_P(ArchiverProgramsTest, ListingHasTheShapeOfTheRow) {
  std::vector<ExpectedEntry> expected = MakeArchive();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> argv = {Program(row().program)};
  argv.insert(argv.end(), row().list_args.begin(), row().list_args.end());
  argv.push_back("D:\\" + ArchiveName());  // a DOS path, through the drive table
  // QIM_DRIVES maps D: to the scratch directory for this run only.
  ProgramRun listed = Run(argv, "", {"QIM_DRIVES=D=" + dir_});
  ASSERT_TRUE(listed.started) << listed.start_error;
  ASSERT_EQ(listed.exit_code, 0) << listed.errors;

  ReadListingResult read = ReadListing(row(), listed.output);
  ASSERT_TRUE(read.table_found) << listed.output;
  EXPECT_TRUE(read.ended) << listed.output;
  // googletest streams the message only on failure, so front() is read only when problems is
  // non-empty.
  EXPECT_TRUE(read.problems.empty()) << read.problems.front() << "\n" << listed.output;

  // Both sides are sorted by name, so the check does not depend on the order in which the program
  // lists members.
  auto by_name = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(expected.begin(), expected.end(), by_name);
  std::sort(read.entries.begin(), read.entries.end(), by_name);
  ASSERT_EQ(read.entries.size(), expected.size()) << listed.output;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ListedEntry& got = read.entries[i];
    const StoredMember& want = *expected[i].member;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(got.name, expected[i].name);
    // A directory lists with size 0.
    EXPECT_EQ(got.size, want.directory ? 0 : want.data.size());
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    // Where the row has an attribute column: R only on entries marked read-only, D on directories,
    // and never H or S.
    if (row().attr) {
      EXPECT_EQ(got.attributes.find('R') != std::string::npos, expected[i].read_only);
      EXPECT_EQ(got.attributes.find('D') != std::string::npos, want.directory);
      EXPECT_EQ(got.attributes.find_first_of("HS"), std::string::npos);
    }
  }
}

// The list file holds the requested names, one per CRLF-ended line.
TEST_P(ArchiverProgramsTest, ExtractsMembersNamedInAListFile) {
  MakeArchive();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<Request> requests = Requests();
  std::string list;
  for (const auto& request : requests) list += request.name + "\r\n";
  WriteFile("list.txt", list);
  std::filesystem::create_directory(Path("out"));

  std::vector<std::string> argv = ExtractCommand(ArchivePath());
  if (!row().list_prefix) {  // ZOO.EXE takes "@..." as a member name
    argv.push_back("@D:\\list.txt");
    ProgramRun run = Run(argv, "out", {"QIM_DRIVES=D=" + dir_});
    // ZOO.EXE has no list-file form, so the argument must fail as an unknown member.
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.errors.find("@D:\\list.txt: no such member"), std::string::npos) << run.errors;
    return;
  }
  // The list file is given as a DOS path on D:, resolved through QIM_DRIVES.
  argv.push_back(row().list_prefix + std::string("D:\\list.txt"));
  ProgramRun run = Run(argv, "out", {"QIM_DRIVES=D=" + dir_});
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  ExpectExtracted("out", requests);
  // Exactly one entry per request, so nothing else, not even a directory, may be written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")), {}),
            static_cast<long>(requests.size()));
}

TEST_P(ArchiverProgramsTest, ExtractsMembersNamedOnTheCommandLine) {
  MakeArchive();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<Request> requests = Requests();
  std::filesystem::create_directory(Path("out"));
  std::vector<std::string> argv = ExtractCommand(ArchivePath());
  for (const auto& request : requests) argv.push_back(request.name);
  // The archive is given as a host path here, so no drive table is needed.
  ProgramRun run = Run(argv, "out");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  ExpectExtracted("out", requests);
}

TEST_P(ArchiverProgramsTest, FailsOnAnUnknownMemberAndStillExtractsTheOthers) {
  MakeArchive();
  ASSERT_FALSE(HasFatalFailure());
  std::filesystem::create_directory(Path("out"));
  std::vector<std::string> argv = ExtractCommand(ArchivePath());
  // The unknown member comes first, so TOP.TXT is extracted after a failure has already happened.
  argv.insert(argv.end(), {"NO\\SUCH.TXT", "TOP.TXT"});
  ProgramRun run = Run(argv, "out");
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.errors.find("NO\\SUCH.TXT: no such member"), std::string::npos) << run.errors;
  // The failure sets the exit code but does not stop the other members.
  EXPECT_EQ(ReadFile(Path("out/top.txt")), kTop.data);
}

TEST_P(ArchiverProgramsTest, FailsOnATruncatedArchive) {
  MakeArchive();
  ASSERT_FALSE(HasFatalFailure());
  // Cut inside the stored data of the member whose name has a blank (a compressed
  // archive in its middle).
  std::string bytes = ReadFile(ArchivePath());
  // For a non-TGZ row the cut falls inside the stored bytes of a b.txt, found as "hello\n". A
  // .tar.gz is compressed whole, so it is cut at its middle instead. cut + 2 keeps two bytes past
  // that point.
  std::size_t cut = row().label == std::string("TGZ") ? bytes.size() / 2 : bytes.find(kBlank.data);
  ASSERT_NE(cut, std::string::npos);
  WriteFile(ArchiveName(), bytes.substr(0, cut + 2));
  std::filesystem::create_directory(Path("out"));

  std::vector<std::string> list = {Program(row().program)};
  list.insert(list.end(), row().list_args.begin(), row().list_args.end());
  list.push_back(ArchivePath());
  std::vector<std::string> extract = ExtractCommand(ArchivePath());
  for (const auto& request : Requests()) extract.push_back(request.name);
  // Both the listing and the extraction must fail and name the program in their message; argv[1]
  // in the failure output tells which of the two failed.
  for (const auto& argv : {list, extract}) {
    ProgramRun run = Run(argv, "out");
    EXPECT_NE(run.exit_code, 0) << argv[1] << "\n" << run.output;
    EXPECT_NE(run.errors.find(row().program), std::string::npos) << run.errors;
  }
  // Nothing half-written is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
    const std::string name = entry.path().filename().string();
    // A name holding ".qim-extract" is taken as a file left half-written.
    EXPECT_EQ(name.find(".qim-extract"), std::string::npos) << name;
  }
}

// Runs every TEST_P once per row, each instance named by the row's label.
INSTANTIATE_TEST_SUITE_P(Rows, ArchiverProgramsTest, testing::ValuesIn(ArchiveRows()),
                         [](const auto& info) { return std::string(info.param.label); });

// Shared extraction rules, shown through PKUNZIP.EXE.
class ArchiverExtractionTest : public ArchiverTest {
 protected:
  // Stored with -0, so "world" appears raw in T.ZIP; the files keep the times they were written
  // with.
  void MakeZip() {
    WriteFile("src/top.txt", kTop.data);
    WriteFile("src/dir/a b.txt", kBlank.data);
    ProgramRun made = Run({"zip", "-r", "-q", "-0", "../T.ZIP", "top.txt", "dir"}, "src");
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    std::filesystem::create_directory(Path("out"));
  }

  // Runs PKUNZIP.EXE -e -o on T.ZIP inside out, with the given member names and extra environment.
  ProgramRun Extract(std::vector<std::string> names, std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {Program("PKUNZIP.EXE"), "-e", "-o", Path("T.ZIP")};
    argv.insert(argv.end(), names.begin(), names.end());
    return Run(argv, "out", std::move(env));
  }
};

TEST_F(ArchiverExtractionTest, ReplacesARegularFileButNeverWritesThroughALink) {
  MakeZip();
  ASSERT_FALSE(HasFatalFailure());
  WriteFile("out/top.txt", "old contents\n");
  WriteFile("outside.txt", "keep\n");
  // a b.txt in out is a link to a file outside. Extraction must refuse it, still replace top.txt,
  // and leave both the link and the outside file as they were.
  ASSERT_EQ(symlink(Path("outside.txt").c_str(), Path("out/a b.txt").c_str()), 0);

  ProgramRun run = Extract({"TOP.TXT", "DIR\\A B.TXT"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.errors.find("not a regular file"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFile(Path("out/top.txt")), kTop.data);
  EXPECT_EQ(ReadFile(Path("outside.txt")), "keep\n");
  struct stat st;
  ASSERT_EQ(lstat(Path("out/a b.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A file without any write bit is read-only for every user, root included, as QIM
// shows it: extraction leaves it as it was.
TEST_F(ArchiverExtractionTest, NeverReplacesAReadOnlyFile) {
  MakeZip();
  ASSERT_FALSE(HasFatalFailure());
  WriteFile("out/top.txt", "old contents\n");
  // No write bit for anyone; the existing content must survive while a b.txt is still written.
  ASSERT_EQ(chmod(Path("out/top.txt").c_str(), 0444), 0);

  ProgramRun run = Extract({"TOP.TXT", "DIR\\A B.TXT"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.errors.find("top.txt: read-only; not replaced"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFile(Path("out/top.txt")), "old contents\n");
  EXPECT_EQ(ReadFile(Path("out/a b.txt")), kBlank.data);  // the others still come out
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
    names.push_back(entry.path().filename());
  }
  // Sorted so the comparison does not depend on directory order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a b.txt", "top.txt"}));  // no temporary left
}

TEST_F(ArchiverExtractionTest, RefusesDamagedDataAndLeavesNoFile) {
  MakeZip();
  ASSERT_FALSE(HasFatalFailure());
  std::string bytes = ReadFile(Path("T.ZIP"));
  std::size_t at = bytes.find("world");
  ASSERT_NE(at, std::string::npos);
  // The member's CRC no longer matches its stored bytes; the first "world" is in the data, since
  // neither member name contains it.
  bytes[at] = 'W';
  WriteFile("T.ZIP", bytes);

  ProgramRun run = Extract({"TOP.TXT"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.errors.find("top.txt: damaged data"), std::string::npos) << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

// .ZIP members come out in one pass of the program itself, with no lsar or unar
// to run: one that lies under a directory too.
TEST_F(ArchiverExtractionTest, ExtractsZipMembersWithoutOutsidePrograms) {
  MakeZip();
  ASSERT_FALSE(HasFatalFailure());
  // PATH=/nonexistent leaves no outside program to find, so this passes only if PKUNZIP.EXE reads
  // the .ZIP itself.
  ProgramRun run = Extract({"DIR\\A B.TXT", "TOP.TXT"}, {"PATH=/nonexistent"});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(ReadFile(Path("out/top.txt")), kTop.data);
  EXPECT_EQ(ReadFile(Path("out/a b.txt")), kBlank.data);
}

// An encrypted member is listed, but extracting it says why it cannot be done.
TEST_F(ArchiverExtractionTest, SaysWhyAnEncryptedMemberCannotBeExtracted) {
  WriteFile("src/secret.txt", "hidden\n");
  // zip -P encrypts the member with the given password.
  ProgramRun made = Run({"zip", "-q", "-P", "password", "../T.ZIP", "secret.txt"}, "src");
  ASSERT_EQ(made.exit_code, 0) << made.errors;
  std::filesystem::create_directory(Path("out"));
  ProgramRun listed = Run({Program("PKUNZIP.EXE"), "-v", Path("T.ZIP")});
  EXPECT_EQ(listed.exit_code, 0) << listed.errors;
  EXPECT_NE(listed.output.find("secret.txt"), std::string::npos) << listed.output;
  ProgramRun run = Extract({"SECRET.TXT"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.errors.find("secret.txt: encrypted"), std::string::npos) << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

// Exit code 1 is expected for failures while running, and 2 for command lines no program takes.
// With PATH emptied, the ZOO and ARJ programs must report that lsar cannot run, even on a .ZIP. No
// failure may print a listing table, looked for as "---", and out must stay empty.
TEST_F(ArchiverExtractionTest, ReportsFailures) {
  MakeZip();
  ASSERT_FALSE(HasFatalFailure());
  WriteFile("junk.zip", "this is no archive\n");
  const std::string pkunzip = Program("PKUNZIP.EXE");
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string message;
    int exit_code;
  } cases[] = {
      {{pkunzip, "-v", Path("missing.zip")}, {}, "missing.zip: No such file or directory", 1},
      {{pkunzip, "-v", Path("out")}, {}, "not a regular file", 1},
      {{pkunzip, "-v", Path("junk.zip")}, {}, "junk.zip: not a ZIP archive", 1},
      {{Program("ARJ.EXE"), "v", Path("junk.zip")}, {}, "junk.zip: not an ARJ archive", 1},
      // An archive of another format is refused, not listed or extracted from.
      {{Program("LHA.EXE"), "v", Path("T.ZIP")}, {}, "T.ZIP: not an LZH archive", 1},
      {{Program("ZOO.EXE"), "l", Path("T.ZIP")}, {}, "T.ZIP: not a ZOO archive", 1},
      {{Program("PKUNPAK.EXE"), "-r", Path("T.ZIP"), "TOP.TXT"}, {}, "not an ARC archive", 1},
      {{pkunzip, "-v", "Q:\\T.ZIP"}, {}, "Q:\\T.ZIP: no such drive", 1},
      {{pkunzip, "-e", Path("T.ZIP"), "@" + Path("nolist.txt")}, {}, "nolist.txt", 1},
      {{Program("ZOO.EXE"), "l", Path("T.ZIP")}, {"PATH=/nonexistent"}, "cannot run lsar", 1},
      {{Program("ARJ.EXE"), "e", "-y", "--", Path("T.ZIP"), "TOP.TXT"},
       {"PATH=/nonexistent"},
       "cannot run lsar",
       1},
      {{pkunzip, "-x", Path("T.ZIP")}, {}, "unknown switch -x", 2},
      {{Program("ARJ.EXE"), "q", Path("T.ZIP")}, {}, "unknown command q", 2},
      {{Program("ZOO.EXE"), "l"}, {}, "no archive given", 2},
      {{pkunzip, "-v", Path("T.ZIP"), "TOP.TXT"}, {}, "a listing takes no member names", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Every case runs in out, so any file a failed run writes shows in the final emptiness check.
    ProgramRun run = Run(c.argv, "out", c.env);
    ASSERT_TRUE(run.started) << run.start_error;
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("---"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

// Member paths that climb out or start at the root are written only under
// their last component, inside the working directory.
TEST_F(ArchiverTest, HostileMemberPathsStayInsideTheWorkingDirectory) {
  // The process ID keeps the absolute name unique to this run, since that path lies outside the
  // scratch tree.
  const std::string absolute = "/qim-tools-abs-" + std::to_string(getpid()) + ".txt";
  // Three ways out: a parent step, an absolute path, and more parent steps than there are
  // components.
  std::vector<StoredMember> members = {
      {"../up.txt", "up\n"}, {absolute, "abs\n"}, {"a/../../../deep.txt", "deep\n"}};
  WriteFile("work/lzh/H.LZH", LzhArchiveBytes(members));
  WriteFile("work/zoo/H.ZOO", ZooArchiveBytes(members));
  struct Case {
    std::string in;
    std::vector<std::string> argv;
  } cases[] = {{"work/lzh", {Program("LHA.EXE"), "e", "/p", "H.LZH"}},
               {"work/zoo", {Program("ZOO.EXE"), "x:OS", "H.ZOO"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ProgramRun run = Run(c.argv, c.in);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(ReadFile(Path(c.in + "/up.txt")), "up\n");
    // The absolute member lands under its name without the leading '/'.
    EXPECT_EQ(ReadFile(Path(c.in + "/" + absolute.substr(1))), "abs\n");
    EXPECT_EQ(ReadFile(Path(c.in + "/deep.txt")), "deep\n");
    EXPECT_FALSE(std::filesystem::exists(absolute));
    // Removed in case a run did write it, so the file does not outlive the test.
    std::filesystem::remove(absolute);
  }
  for (const char* outside : {"work/up.txt", "up.txt", "deep.txt", "work/deep.txt"})
    EXPECT_FALSE(std::filesystem::exists(Path(outside))) << outside;
}

// QAR.EXE lists and extracts every modern format, made by its own tool: members
// with long names and blanks, and dates past 2079 shown with their real year.
TEST_F(ArchiverTest, QarReadsTheModernFormats) {
  // 2093 lies past 2079, the end of two-digit years, so only a four-digit year shows it.
  const StoredMember later{"sub/two.txt", "two\n", 2093, 5, 6, 7, 8, 9};
  // A name with blanks, 62 characters long before .txt.
  const std::string blank_name = "long name with blanks " + std::string(40, 'n') + ".txt";
  WriteFile("src/" + blank_name, "blank\n");
  WriteFile("src/" + later.path, later.data);
  SetTime("src/" + later.path, later);
  struct Case {
    std::string archive;
    std::vector<std::string> make;  // run in src
    // The time zone of dates in .iso (Rock Ridge) and .cab files as genisoimage and
    // gcab write them does not agree with libarchive's reading: those are left out.
    bool dates;
  } cases[] = {
      {"t.tar", {"tar", "--sort=name", "-cf", "../t.tar", "."}, true},
      {"t.tar.bz2", {"tar", "--sort=name", "-cjf", "../t.tar.bz2", "."}, true},
      {"t.txz", {"tar", "--sort=name", "-cJf", "../t.txz", "."}, true},
      {"t.tar.zst", {"tar", "--sort=name", "--zstd", "-cf", "../t.tar.zst", "."}, true},
      {"t.7z", {"7z", "a", "-bd", "-bso0", "../t.7z", "."}, true},
      {"t.iso", {"genisoimage", "-quiet", "-R", "-J", "-o", "../t.iso", "."}, false},
      {"t.cab", {"gcab", "-c", "../t.cab", later.path, blank_name}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ProgramRun made = Run(c.make, "src");
    ASSERT_TRUE(made.started) << made.start_error;
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    ProgramRun listed = Run({Program("QAR.EXE"), "-v", Path(c.archive)});
    EXPECT_EQ(listed.exit_code, 0) << listed.errors;
    if (c.dates) {
      // Month-day-year with the four-digit year, then hours and minutes.
      EXPECT_NE(listed.output.find("05-06-2093  07:08"), std::string::npos) << listed.output;
    }
    // The whole name ends the line, after two blanks.
    EXPECT_NE(listed.output.find("  " + blank_name + "\n"), std::string::npos) << listed.output;
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    // The members are asked for in upper case with backslashes, and the files are written under
    // their last component.
    ProgramRun run = Run({Program("QAR.EXE"), "-e", "-o", Path(c.archive), "SUB\\TWO.TXT",
                          "LONG NAME WITH BLANKS " + std::string(40, 'N') + ".TXT"},
                         "out");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(ReadFile(Path("out/two.txt")), later.data);
    if (c.dates) {
      EXPECT_EQ(ModificationTime(Path("out/two.txt")), LocalTime(later));
    }
    EXPECT_EQ(ReadFile(Path("out/" + blank_name)), "blank\n");
  }
}

// A single compressed file lists as the one file it holds, named like the archive
// without its last extension; one of zeros too, which a tar of no members resembles.
TEST_F(ArchiverTest, QarShowsASingleCompressedFileAsItsOneMember) {
  // 1 << 20 is 1048576 bytes, a seven-digit size, so the size column below needs no padding for
  // it.
  const std::string zeros(1 << 20, '\0');
  for (const std::string& content : {std::string(1000, 'q'), zeros}) {
    for (const char* tool : {"gzip", "bzip2", "xz", "zstd"}) {
      SCOPED_TRACE(std::string(tool) + " of " + std::to_string(content.size()));
      std::filesystem::remove_all(Path("src"));
      WriteFile("src/notes.txt", content);
      std::vector<std::string> make = {tool, "-q", "notes.txt"};
      if (std::string(tool) == "zstd") make.push_back("--rm");  // the others remove it anyway
      ProgramRun made = Run(make, "src");
      ASSERT_EQ(made.exit_code, 0) << made.errors;
      // The tool replaced notes.txt with the compressed file, so the directory's only entry is the
      // archive.
      std::string archive = std::filesystem::directory_iterator(Path("src"))->path().string();
      ProgramRun listed = Run({Program("QAR.EXE"), "-v", archive});
      EXPECT_EQ(listed.exit_code, 0) << listed.errors;
      const std::string size = std::to_string(content.size());
      // The size is right-aligned in seven columns and followed by two blanks: 1000 gets three
      // leading blanks, and 1048576 gets none.
      EXPECT_NE(
          listed.output.find(std::string(7 - std::min<size_t>(7, size.size()), ' ') + size + "  "),
          std::string::npos)
          << listed.output;
      EXPECT_NE(listed.output.find("  notes.txt\n"), std::string::npos) << listed.output;
      std::filesystem::remove_all(Path("out"));
      std::filesystem::create_directory(Path("out"));
      ProgramRun run = Run({Program("QAR.EXE"), "-e", "-o", archive, "NOTES.TXT"}, "out");
      EXPECT_EQ(run.exit_code, 0) << run.errors;
      EXPECT_EQ(ReadFile(Path("out/notes.txt")), content);
    }
  }
  // An empty tar, compressed, is a tar all the same: no members.
  ASSERT_EQ(Run({"tar", "-czf", "../empty.tar.gz", "-T", "/dev/null"}, "src").exit_code, 0);
  ProgramRun listed = Run({Program("QAR.EXE"), "-v", Path("empty.tar.gz")});
  EXPECT_EQ(listed.exit_code, 0) << listed.errors;
  // No member named after the archive may appear.
  EXPECT_EQ(listed.output.find("empty"), std::string::npos) << listed.output;
}

// An .xz file lists with the size its index gives, without being decompressed: data
// damaged in the middle still lists, and extracting it says the data is damaged.
TEST_F(ArchiverTest, QarListsAnXzFileFromItsIndex) {
  std::string data;
  std::uint64_t state = 7;
  // A fixed-seed linear congruential step yields 300000 bytes, each the top byte of the state, the
  // same on every run.
  for (int i = 0; i < 300000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    data += static_cast<char>(state >> 56);
  }
  WriteFile("src/noise.bin", data);
  ASSERT_EQ(Run({"xz", "-0", "noise.bin"}, "src").exit_code, 0);
  std::string xz = ReadFile(Path("src/noise.bin.xz"));
  // One byte in the middle of the compressed data is flipped, while the index at the end is left
  // untouched.
  xz[xz.size() / 2] = static_cast<char>(xz[xz.size() / 2] ^ 0x55);
  WriteFile("noise.bin.xz", xz);
  ProgramRun listed = Run({Program("QAR.EXE"), "-v", Path("noise.bin.xz")});
  EXPECT_EQ(listed.exit_code, 0) << listed.errors;
  // The size comes from the index although the data is damaged, followed by the method name xz.
  EXPECT_NE(listed.output.find(" 300000  xz"), std::string::npos) << listed.output;
  std::filesystem::create_directory(Path("out"));
  ProgramRun run = Run({Program("QAR.EXE"), "-e", "-o", Path("noise.bin.xz"), "NOISE.BIN"}, "out");
  // Extraction decompresses the data, meets the damage, exits with 1 and leaves no file.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.errors.find("damaged"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(Path("out/noise.bin")));
}

TEST_F(ArchiverTest, QarSaysWhatItCannotRead) {
  WriteFile("src/secret.txt", "secret\n");
  WriteFile("junk.7z", "no archive, not compressed either\n");
  ProgramRun made =
      Run({"7z", "a", "-bd", "-bso0", "-psecret", "-mhe=on", "../hidden.7z", "secret.txt"}, "src");
  ASSERT_EQ(made.exit_code, 0) << made.errors;
  made = Run({"7z", "a", "-bd", "-bso0", "-psecret", "../locked.7z", "secret.txt"}, "src");
  ASSERT_EQ(made.exit_code, 0) << made.errors;
  std::filesystem::create_directory(Path("out"));
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  } cases[] = {
      {{"-v", Path("junk.7z")}, "junk.7z: not an archive of a known format"},
      {{"-v", Path("hidden.7z")}, "hidden.7z: encrypted archive"},
      {{"-e", "-o", Path("locked.7z"), "SECRET.TXT"}, "secret.txt: encrypted; cannot be extracted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {Program("QAR.EXE")};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    ProgramRun run = Run(argv, "out");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

// ARJ, ZOO and ARC members come out of one unar run however many are asked for
// (and one lsar run checks them first), not one run per member.
TEST_F(ArchiverTest, UnarRunsOnceForAllMembers) {
  std::string real;
  // FindProgramOnPath must return 0, with the real unar's path put in real.
  ASSERT_EQ(FindProgramOnPath("unar", &real), 0);
  // A wrapper named unar logs one line per run, then execs the real unar with the same arguments.
  WriteFile("bin/unar",
            "#!/bin/sh\necho run >> '" + Path("unar.log") + "'\nexec '" + real + "' \"$@\"\n");
  ASSERT_EQ(chmod(Path("bin/unar").c_str(), 0755), 0);
  // The wrapper's directory comes first on PATH, so the programs find it before the real unar.
  const std::string path = "PATH=" + Path("bin") + ":" + std::getenv("PATH");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(std::string("src/") + name, name);
  // Each member's data is its own name, which the reads below compare.
  WriteFile("T.ZOO", ZooArchiveBytes({{"a.txt", "a.txt"}, {"b.txt", "b.txt"}, {"c.txt", "c.txt"}}));
  ASSERT_EQ(Run({"arj", "a", "-y", "../T.ARJ", "a.txt", "b.txt", "c.txt"}, "src").exit_code, 0);
  ASSERT_EQ(Run({"arc", "a", "../T.ARC", "a.txt", "b.txt", "c.txt"}, "src").exit_code, 0);
  struct Case {
    std::vector<std::string> argv;
  } cases[] = {
      {{Program("ARJ.EXE"), "e", "-y", "--", Path("T.ARJ")}},
      {{Program("ZOO.EXE"), "x:OS", Path("T.ZOO")}},
      {{Program("PKUNPAK.EXE"), "-r", Path("T.ARC")}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    std::filesystem::remove(Path("unar.log"));
    c.argv.insert(c.argv.end(), {"A.TXT", "B.TXT", "C.TXT"});
    ProgramRun run = Run(c.argv, "out", {path});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    // A single line means one unar run for all three members.
    EXPECT_EQ(ReadFile(Path("unar.log")), "run\n");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      EXPECT_EQ(ReadFile(Path(std::string("out/") + name)), name);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Path("out")))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the three files may be left: nothing temporary remains.
    EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  }
}

}  // namespace archiver_programs_test

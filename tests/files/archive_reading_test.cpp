// Archives read as directories through the archiver programs built with QIM: .zip, .arj
// and .arc made by zip, arj and arc, .lzh and .zoo by the tests' own writer.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/hash_package.h"
#include "core/list.h"
#include "files/archive_listing.h"
#include "files/archive_localizer.h"
#include "files/dir_reader.h"
#include "files/local_file.h"
#include "files/program_paths.h"
#include "files/temp_files.h"
#include "files_fixture.h"
#include "listing/file_dir.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_row.h"
#include "platform/dos_find.h"
#include "platform/dos_path.h"
#include "support/archive_writer.h"
#include "support/entry_names.h"
#include "support/scoped_exclusions.h"

namespace archive_reading_test {

const std::string kLongName = std::string(191, 'x') + ".txt";  // "docs/" + it: 200 characters
const std::string kLongDos = std::string(191, 'X') + ".TXT";

const StoredMember kTop{"top.txt", "top\n", 1993, 12, 31, 12, 34, 56};
const StoredMember kPlain{"README", "plain\n", 2010, 5, 6, 7, 8, 0};
const StoredMember kBlank{"docs/a b.txt", "hello\n", 2024, 2, 29, 8, 9, 10};
const StoredMember kLong{"docs/" + kLongName, "long\n", 2001, 1, 2, 3, 4, 6};
const StoredMember kDocs{"docs", "", 2024, 2, 29, 8, 9, 10, true};

std::uint16_t Date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

std::uint16_t Time(int hours, int minutes) {
  return static_cast<std::uint16_t>((hours << 11) | (minutes << 5));
}

std::string ArchiverDirectory() {
  std::string build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  return ArchiverDirectoryFor(build);
}

Ref<HashItem> Read(std::string_view path, std::string_view mask = "*.*", int dirs_only = 0) {
  return MReadEntriesUList(Path(path).get(), dirs_only, mask);
}

FileVersion* VersionOf(HashItem* read, std::string_view name) {
  ListWalk walk(static_cast<List*>(read));
  while (HashItem* e = walk.NextP()) {
    auto* entry = static_cast<FileEntry*>(e);
    if (entry->name() == name) return entry->VersionAtP(0);
  }
  ADD_FAILURE() << "no entry " << name;
  return nullptr;
}

// The bytes of a path as the viewer and copy read them.
std::string Contents(std::string_view path) {
  Ref<OpenFile> file = Open(path);
  if (!file) return "<cannot open>";
  FileReader reader(file.get());
  return ReadForward(reader);
}

// The found names of a listing made through the FileDir cache.
std::string FileDirNames(std::string_view path) {
  Ref<List> paths = List::OneU(PathName::FromTextU(path));
  Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
  Ref<FileDir> fd = MTryUFileDir(spec.get());
  if (!fd) return "<none>";
  std::string out;
  ListWalk walk(fd->entries());
  while (HashItem* e = walk.NextP()) {
    auto* entry = static_cast<FileEntry*>(e);
    if (entry->kind() != EntryKind::kFound) continue;
    if (!out.empty()) out += ' ';
    out += entry->name();
  }
  return out;
}

class ArchiveReadingTest : public FilesTest {
 protected:
  ArchiveReadingTest() : path_("PATH", (ArchiverDirectory() + ":/usr/bin:/bin").c_str()) {}

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(ArchiverDirectory() + "/PKUNZIP.EXE"));
  }

  // Writes the members under src/ with their times.
  void MakeSource(const std::vector<const StoredMember*>& members) {
    for (const StoredMember* m : members) {
      tree_.File("src/" + m->path, m->data);
      tree_.SetMtime("src/" + m->path,
                     LocalTime(m->year, m->month, m->day, m->hour, m->minute, m->second));
    }
  }

  // Runs an archive-making program in src/.
  void Make(const std::string& command) {
    std::string line = "cd '" + tree_.Path("src") + "' && " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
    Settle();
  }

  // Lets the archive's times fall a clock tick behind, so that a listing or member read
  // from it is not taken as made from a file still changing.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

  // Makes T:\X.<ext> holding top.txt, README, docs/a b.txt and docs/<long name>, as far as
  // the format allows; the .ARC format keeps neither directories nor long names.
  void MakeArchive(const std::string& extension) {
    std::vector<StoredMember> all = {kTop, kPlain, kBlank, kLong};
    if (extension == "ZIP") {
      MakeSource({&kTop, &kPlain, &kBlank, &kLong});
      Make("zip -r -q -0 ../X.ZIP top.txt README docs");
    } else if (extension == "ARJ") {
      MakeSource({&kTop, &kPlain, &kBlank, &kLong});
      Make("arj a -r -m0 -y ../X.ARJ top.txt README docs");
    } else if (extension == "ARC") {
      MakeSource({&kTop, &kPlain, &kBlank});
      Make("arc as ../X.ARC top.txt README 'docs/a b.txt'");
    } else if (extension == "LZH") {
      all.insert(all.begin() + 2, kDocs);
      WriteBytesToFile(tree_.Path("X.LZH"), LzhArchiveBytes(all));
    } else {
      WriteBytesToFile(tree_.Path("X.ZOO"), ZooArchiveBytes(all));
    }
    Settle();
  }

  ScopedEnv path_;
};

class EachFormatTest : public ArchiveReadingTest,
                       public testing::WithParamInterface<const char*> {};

TEST_P(EachFormatTest, ArchivesReadAsDirectoriesAndMembersAsFiles) {
  const std::string extension = GetParam();
  MakeArchive(extension);
  ASSERT_FALSE(HasFatalFailure());
  const std::string archive = "T:\\X." + extension;
  const bool arc = extension == "ARC";

  Ref<HashItem> root = Read(archive);
  EXPECT_EQ(Names(root.get()), arc ? "A_B.TXT README TOP.TXT" : "DOCS README TOP.TXT");
  if (FileVersion* top = VersionOf(root.get(), "TOP.TXT")) {
    EXPECT_EQ(top->date(), Date(1993, 12, 31));
    EXPECT_EQ(top->time(), Time(12, 34));
    EXPECT_EQ(top->size(), 4);
    EXPECT_EQ(top->paths()->ElementAtP(0), Path(archive).get());
  }
  EXPECT_EQ(Contents(archive + "\\TOP.TXT"), "top\n");
  EXPECT_EQ(Contents(archive + "\\README"), "plain\n");
  EXPECT_EQ(FileDirNames(archive), Names(root.get()));

  const std::string blank = arc ? archive + "\\A_B.TXT" : archive + "\\DOCS\\A B.TXT";
  EXPECT_EQ(Contents(blank), "hello\n");
  if (arc) {
    EXPECT_EQ(Names(Read(archive, "*.*", 1).get()), "");
    EXPECT_EQ(Names(Read(archive + "\\DOCS").get()), "<unreadable>");
    EXPECT_TRUE(ReportRecorder::reports().empty());
    return;
  }

  EXPECT_EQ(VersionOf(root.get(), "DOCS")->attribute() & 0x10, 0x10);
  EXPECT_EQ(Names(Read(archive, "*.*", 1).get()), "DOCS");
  Ref<HashItem> docs = Read(archive + "\\DOCS");
  EXPECT_EQ(Names(docs.get()), "A B.TXT " + kLongDos);
  if (FileVersion* a_b = VersionOf(docs.get(), "A B.TXT")) {
    EXPECT_EQ(a_b->date(), Date(2024, 2, 29));
    EXPECT_EQ(a_b->time(), Time(8, 9));
    EXPECT_EQ(a_b->size(), 6);
  }
  EXPECT_EQ(Names(Read(archive + "\\DOCS", "A*.*").get()), "A B.TXT");
  EXPECT_EQ(FileDirNames(archive + "\\DOCS"), "A B.TXT " + kLongDos);
  EXPECT_EQ(Contents(archive + "\\DOCS\\" + kLongDos), "long\n");
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormatTest,
                         testing::Values("ZIP", "ARJ", "ARC", "LZH", "ZOO"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// Members are left out like directory entries, at the archive's root and below it.
TEST_F(ArchiveReadingTest, ExcludedNamesLeaveArchiveListings) {
  MakeArchive("LZH");
  ASSERT_FALSE(HasFatalFailure());
  ScopedExclusions scoped({"README", "A B.TXT"});
  EXPECT_EQ(Names(Read("T:\\X.LZH").get()), "DOCS TOP.TXT");
  EXPECT_EQ(Names(Read("T:\\X.LZH\\DOCS").get()), kLongDos);
  EXPECT_EQ(FileDirNames("T:\\X.LZH\\DOCS"), kLongDos);
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

TEST_F(ArchiveReadingTest, AMemberIsExtractedOnceIntoATemporaryFile) {
  MakeArchive("ZIP");
  ASSERT_FALSE(HasFatalFailure());
  Ref<PathName> member = Path("T:\\X.ZIP\\DOCS\\A B.TXT");
  Ref<LocalFile> local = MLocalizeULocalFile(member.get(), 0);
  ASSERT_TRUE(local);
  const std::string temp_dir = MGetTempDirPChar();
  std::string text = local->path_text();
  EXPECT_EQ(text.substr(0, temp_dir.size() + 4), temp_dir + "\\TMP") << text;
  EXPECT_EQ(text.substr(text.size() - 4), ".$$$") << text;
  EXPECT_EQ(local->delete_on_release(), 1);

  // Remembered while the archive stays as it was: not extracted again.
  EXPECT_EQ(MLocalizeULocalFile(member.get(), 0), local);

  // A changed archive is read again, into a new temporary file.
  tree_.File("src/docs/a b.txt", "changed\n");
  Make("zip -q -0 ../X.ZIP 'docs/a b.txt'");
  Ref<LocalFile> again = MLocalizeULocalFile(member.get(), 0);
  ASSERT_TRUE(again);
  EXPECT_NE(again, local);
  EXPECT_EQ(Contents("T:\\X.ZIP\\DOCS\\A B.TXT"), "changed\n");
  // The old temporary file goes with its last holder.
  DosFindData data;
  EXPECT_EQ(DosLookUp(text, data), 0);
  local = Ref<LocalFile>();
  EXPECT_EQ(DosLookUp(text, data), ENOENT);

  // Forgotten, the member is extracted again.
  EXPECT_EQ(MLocalizeULocalFile(member.get(), 1), nullptr);
  EXPECT_NE(MLocalizeULocalFile(member.get(), 0), again);
}

// A member named like one of QIM's temporary files must not replace that file.
TEST_F(ArchiveReadingTest, AMemberCannotReplaceATemporaryFile) {
  MakeArchive("ZIP");
  ASSERT_FALSE(HasFatalFailure());
  Ref<LocalFile> listing = MLocalizeULocalFile(Path("T:\\X.ZIP").get(), 0);
  ASSERT_TRUE(listing);
  std::string text = listing->path_text();
  std::string name = text.substr(text.rfind('\\') + 1);
  tree_.File("src/" + name, "member\n");
  Make("zip -q -0 ../X.ZIP '" + name + "'");
  EXPECT_EQ(Contents("T:\\X.ZIP\\" + name), "member\n");
  // The listing held from before the change is still there, unchanged.
  std::string kept = Contents(text);
  EXPECT_NE(kept.find("README"), std::string::npos) << kept;
  EXPECT_EQ(kept.find(name), std::string::npos) << kept;
}

TEST_F(ArchiveReadingTest, ASubdirectoryWithoutMembersIsAskedForAgain) {
  MakeArchive("ZIP");
  ASSERT_FALSE(HasFatalFailure());
  Ref<PathName> archive = Path("T:\\X.ZIP");
  Ref<LocalFile> before = MLocalizeULocalFile(archive.get(), 0);
  EXPECT_EQ(MLocalizeULocalFile(archive.get(), 0), before);
  EXPECT_EQ(Names(Read("T:\\X.ZIP\\OTHER").get()), "<unreadable>");
  // The listing was dropped: the archiver lists the unchanged archive again.
  Ref<LocalFile> after = MLocalizeULocalFile(archive.get(), 0);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  // The archive changes; a listing kept from before would not show the new directory.
  StoredMember added{"other/f.txt", "new\n"};
  MakeSource({&added});
  Make("zip -r -q -0 ../X.ZIP other");
  EXPECT_EQ(Names(Read("T:\\X.ZIP\\OTHER").get()), "F.TXT");
  EXPECT_EQ(Contents("T:\\X.ZIP\\OTHER\\F.TXT"), "new\n");
}

TEST_F(ArchiveReadingTest, AListingShowsTheArchiveAsItIsNow) {
  MakeArchive("ZIP");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(FileDirNames("T:\\X.ZIP"), "DOCS README TOP.TXT");
  EXPECT_EQ(Contents("T:\\X.ZIP\\TOP.TXT"), "top\n");
  tree_.File("src/top.txt", "newer top\n");
  tree_.File("src/added.txt", "added\n");
  Make("zip -q -0 ../X.ZIP top.txt added.txt");
  EXPECT_EQ(FileDirNames("T:\\X.ZIP"), "ADDED.TXT DOCS README TOP.TXT");
  EXPECT_EQ(Contents("T:\\X.ZIP\\TOP.TXT"), "newer top\n");
}

TEST_F(ArchiveReadingTest, AnArchiveInsideAnArchiveIsExtractedFirst) {
  MakeArchive("ZIP");
  ASSERT_FALSE(HasFatalFailure());
  std::filesystem::rename(tree_.Path("X.ZIP"), tree_.Path("src/inner.zip"));
  Make("zip -q -0 ../OUTER.ZIP inner.zip");
  EXPECT_EQ(Names(Read("T:\\OUTER.ZIP").get()), "INNER.ZIP");
  EXPECT_EQ(Names(Read("T:\\OUTER.ZIP\\INNER.ZIP\\DOCS").get()), "A B.TXT " + kLongDos);
  EXPECT_EQ(Contents("T:\\OUTER.ZIP\\INNER.ZIP\\DOCS\\A B.TXT"), "hello\n");
  // Read as data, the inner archive is its own bytes.
  EXPECT_EQ(Contents("T:\\OUTER.ZIP\\INNER.ZIP[DATA]").substr(0, 2), "PK");
}

TEST_F(ArchiveReadingTest, MemberNamesOutsideAsciiReadInTheDosSpelling) {
  StoredMember cafe{"caf\xC3\xA9.txt", "accent\n"};
  StoredMember euro{"\xE2\x82\xAC.txt", "euro\n"};
  MakeSource({&cafe, &euro});
  Make("zip -q -0 ../X.ZIP caf\xC3\xA9.txt \xE2\x82\xAC.txt");
  // Signed byte order: the kept UTF-8 bytes sort before the code page 437 letter.
  EXPECT_EQ(Names(Read("T:\\X.ZIP").get()), "\xE2\x82\xAC.TXT CAF\xC3\x89.TXT");
  EXPECT_EQ(Contents("T:\\X.ZIP\\CAF\xC3\x89.TXT"), "accent\n");
  EXPECT_EQ(Contents("T:\\X.ZIP\\\xE2\x82\xAC.TXT"), "euro\n");
}

TEST_F(ArchiveReadingTest, AnUnusableListingOrAMissingMemberReadsAsNone) {
  tree_.File("BAD.ZIP", "not an archive");
  EXPECT_EQ(Names(Read("T:\\BAD.ZIP").get()), "<unreadable>");
  EXPECT_EQ(Names(Read("T:\\NONE.ZIP").get()), "<unreadable>");
  MakeArchive("ZIP");
  ASSERT_FALSE(HasFatalFailure());
  ReportRecorder::reports().clear();
  EXPECT_EQ(Contents("T:\\X.ZIP\\NO-SUCH.TXT"), "<cannot open>");
  ASSERT_FALSE(ReportRecorder::reports().empty());
  EXPECT_EQ(ReportRecorder::reports()[0].message.substr(0, 10), "rename(),\n");
}

// The path row of a FileDir of one path, as the path list shows it.
std::string RowText(std::string_view path) {
  Ref<List> paths = List::OneU(PathName::FromTextU(path));
  Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
  Ref<FileDir> fd = MTryUFileDir(spec.get());
  if (!fd || fd->path_rows()->count() != 1) return "<none>";
  return PathRowText(static_cast<PathRow*>(fd->path_rows()->ElementAtP(0)),
                     StringItem::MakeCopyU("*.*").get());
}

// An archive cut short lists what the archiver read before the cut, and its path row
// says the archive is damaged; one whose cut leaves nothing readable (an .xz of one
// block) is unreadable. Whole, the same archive is not marked.
TEST_F(ArchiveReadingTest, ACutOffArchiveListsWhatCouldBeReadMarkedDamaged) {
  struct Case {
    const char* name;
    const char* make;  // run in src/; none: written by the tests' writer
    bool partial;
  } cases[] = {
      {"X.TAR.GZ", "tar czf ../X.TAR.GZ big*", true},
      {"X.TAR", "tar cf ../X.TAR big*", true},
      {"X.TAR.XZ", "tar cJf ../X.TAR.XZ big*", false},
      {"X.7Z", "7z a -bd ../X.7Z big*", false},
      {"X.ARJ", "arj a -m0 -y ../X.ARJ big*", true},
      {"X.ZIP", "zip -q0 ../X.ZIP big*", true},
      {"X.ARC", "arc as ../X.ARC big0 big1 big2 big3 big4 big5 big6 big7", true},
      {"X.LZH", nullptr, true},
      {"X.ZOO", nullptr, true},
  };
  std::string noise;
  for (int i = 0; i < 40000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  std::vector<StoredMember> stored;
  for (int i = 0; i < 8; ++i) {
    tree_.File("src/big" + std::to_string(i), noise + char('a' + i));
    stored.push_back({"big" + std::to_string(i), noise + char('a' + i)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.make != nullptr) {
      Make(c.make);
    } else {
      const bool lzh = std::string(c.name) == "X.LZH";
      WriteBytesToFile(tree_.Path(c.name), lzh ? LzhArchiveBytes(stored) : ZooArchiveBytes(stored));
    }
    const std::string whole = tree_.Path(c.name);
    const std::string cut = tree_.Path(std::string("CUT-") + c.name);
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) * 6 / 10);
    Settle();
    const std::string row = RowText(std::string("T:\\CUT-") + c.name);
    const std::string names = FileDirNames(std::string("T:\\CUT-") + c.name);
    if (c.partial) {
      EXPECT_NE(row.find(" [DAMAGED ARCHIVE] "), std::string::npos) << row;
      EXPECT_EQ(names.rfind("BIG0", 0), 0u) << names;
      EXPECT_NE(names, FileDirNames(std::string("T:\\") + c.name));
    } else {
      EXPECT_EQ(row, "<none>");
    }
    EXPECT_EQ(RowText(std::string("T:\\") + c.name).find("DAMAGED"), std::string::npos);
  }
}

// Members and folders named with a leading dot are hidden, as on disk: a tree and its
// archive list them alike.
TEST_F(ArchiveReadingTest, DotNamesAreHiddenInArchivesAsOnDisk) {
  tree_.File("src/.git/objects/o", "object");
  tree_.File("src/.top", "top");
  tree_.File("src/plain", "plain");
  for (const char* make : {"tar cf ../X.TAR .", "zip -qr ../X.ZIP ."}) {
    SCOPED_TRACE(make);
    Make(make);
    const std::string archive = std::string("T:\\X.") + (make[0] == 't' ? "TAR" : "ZIP");
    Ref<HashItem> root = Read(archive);
    for (const char* name : {".GIT", ".TOP", "PLAIN"}) {
      FileVersion* in_archive = VersionOf(root.get(), name);
      FileVersion* on_disk = VersionOf(Read("T:\\SRC").get(), name);
      ASSERT_TRUE(in_archive && on_disk);
      EXPECT_EQ(in_archive->attribute() & 0x12, on_disk->attribute() & 0x12) << name;
      EXPECT_EQ((in_archive->attribute() & 0x02) != 0, name[0] == '.') << name;
    }
    EXPECT_EQ(VersionOf(Read(archive + "\\.GIT").get(), "OBJECTS")->attribute() & 0x02, 0);
  }
}

// A member that is a link has no bytes of its own to view: opening it is refused, and
// the link the archiver made is left in no place QIM reads from.
TEST_F(ArchiveReadingTest, AMemberThatIsALinkIsNotOpened) {
  tree_.File("src/d/f.txt", "data");
  std::filesystem::create_symlink("d/f.txt", tree_.Path("src/link"));
  Make("tar cf ../X.TAR .");
  EXPECT_EQ(Contents("T:\\X.TAR\\D\\F.TXT"), "data");
  ReportRecorder::reports().clear();
  EXPECT_EQ(Contents("T:\\X.TAR\\LINK"), "<cannot open>");
  EXPECT_FALSE(ReportRecorder::reports().empty());
  ResolvedPath temp;
  ASSERT_EQ(ResolveDosPath(MGetTempDirPChar(), temp), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.host)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
  }
}

}  // namespace archive_reading_test

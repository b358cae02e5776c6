/*
 * Checks the path text helpers (joining, normalising, splitting a component into name and
 * bracketed tag, default tags) and PathName, the interned chain a path text resolves to: the drive
 * at depth 1, then one node per component with a name, a tag and possibly a missing flag. The
 * fixture maps drive T: to a temporary host tree, so paths resolve against real entries, current
 * directories and host spellings. The tests hold that texts for one place give one object, that
 * display text reads back as the same object, and that DOS text reaches the host entry.
 */
#include "paths/path_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ref.h"
#include "files/archive_type.h"
#include "paths/path_text.h"
#include "platform/dos_drives.h"
#include "platform/dos_find.h"
#include "platform/dos_path.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace path_name_test {

Ref<PathName> Path(std::string_view text) {
  return PathName::FromTextU(text);
}

// MOutToV writes the display text plus the missing marker, which DisplayText leaves out.
std::string Written(PathName* path) {
  std::ostringstream out;
  path->MOutToV(&out);
  return out.str();
}

class PathNameTest : public testing::Test {
 protected:
  PathNameTest() : drive_('T', tree_.root()) {}

  TempTree tree_;
  ScopedDosDrive drive_;
};

TEST(PathTextTest, JoinAndNormalise) {
  struct Case {
    const char* b;
    const char* a;
    const char* joined;
    const char* normalised;
  } cases[] = {
      {"C:", "DOS", "C:\\DOS", "C:\\DOS"},
      {"C:\\", "\\DOS", "C:\\DOS", "C:\\DOS"},
      {"C:\\DOS", "", "C:\\DOS", "C:\\DOS"},
      {"c:\\dos", "..\\util", "c:\\dos\\..\\util", "C:\\UTIL"},
      {"C:", "..", "C:\\..", "C:"},
      {"C:\\A", "..\\..\\..\\B", "C:\\A\\..\\..\\..\\B", "C:\\B"},
      {"C:\\DOS", ".", "C:\\DOS\\.", "C:\\DOS"},
      {"C:\\HOME", ".cache\\..x\\...", "C:\\HOME\\.cache\\..x\\...", "C:\\HOME\\.CACHE\\..X\\..."},
      {"C:\\A", ".\\..", "C:\\A\\.\\..", "C:"},
      {"C:\\DOS", "X\\", "C:\\DOS\\X\\", "C:\\DOS\\X\\"},
      {"C:\\Caf\x82", "a", "C:\\Caf\x82\\a", "C:\\CAF\x82\\A"},
  };
  // Joining adds a backslash only where none is present. Normalising upper-cases ASCII letters,
  // leaves other bytes as they are, drops . components, applies .. without going above the drive,
  // keeps names like .cache or ... that merely start with dots, and keeps a trailing backslash.
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPathText(c.b, c.a), c.joined) << c.b << " + " << c.a;
    EXPECT_EQ(NormalisePathText(c.joined), c.normalised) << c.joined;
  }
}

TEST(PathTextTest, ComponentsSplitIntoNameAndTag) {
  struct Case {
    const char* component;
    const char* name;
    const char* tag;  // null: no bracketed tag
  } cases[] = {
      {"FOO.ZIP", "FOO.ZIP", nullptr},
      {"FOO.EXE[.ZIP]", "FOO.EXE", ".ZIP"},
      {"FOO.EXE[.ZIP", "FOO.EXE", ".ZIP"},
      {"README[TEXT]", "README", "TEXT"},
      {"FOO.ARJ[DATA]", "FOO.ARJ", "DATA"},
      {"DIR.D[]", "DIR.D", ""},
      {"ALBUM [LIVE]", "ALBUM [LIVE]", nullptr},
      {"PHOTO[1].JPG", "PHOTO[1].JPG", nullptr},
      {"X[.ZIP]Y", "X[.ZIP]Y", nullptr},
      {"A[B", "A[B", nullptr},
      {"FOO.EXE[.zip]", "FOO.EXE[.zip]", nullptr},  // tags are exact
      {"A[B][.ARC]", "A[B]", ".ARC"},
  };
  // A tag is a bracket at the very end of the component with no space before it, so ALBUM [LIVE],
  // PHOTO[1].JPG and X[.ZIP]Y have none; of two brackets only the last counts, an unclosed one
  // counts for FOO.EXE[.ZIP but not for A[B, and lowercase [.zip] stays in the name.
  for (const Case& c : cases) {
    ComponentParts parts = SplitComponent(c.component);
    EXPECT_EQ(parts.name, c.name) << c.component;
    EXPECT_EQ(parts.has_tag, c.tag != nullptr) << c.component;
    if (c.tag != nullptr) {
      EXPECT_EQ(parts.tag, c.tag) << c.component;
    }
  }
  // The tag starts at the last dot: names with several dots are common on this host.
  const std::pair<const char*, const char*> tags[] = {
      {"FOO.ZIP", ".ZIP"},
      {"PROJECT-1.2.3.ZIP", ".ZIP"},
      {"BACKUP.2024-01-02.ARJ", ".ARJ"},
      {"A.B.C", ".C"},
      {"README", ""},
      {".CACHE", ".CACHE"},
      {".CONFIG.ZIP", ".ZIP"},
      {"TRAILING.", "."},
      {"FOO.ZIP.BAK", ".BAK"},
  };
  // A name without a dot has the empty tag, a name whose only dot leads takes the whole name, and
  // a trailing dot gives just the dot.
  for (const auto& [name, tag] : tags) EXPECT_EQ(DefaultTag(name), tag) << name;
}

// The typed spelling of each component of the path a text names: tags cut off as
// the path's own, ".." applied, a host path in its own spelling.
TEST_F(PathNameTest, TypedComponentNamesFollowThePathsComponents) {
  tree_.Dir("Have/x");
  // Relative texts below resolve against T:\HAVE, which is why Made\Here gains a leading HAVE.
  ASSERT_EQ(DosChangeDirectory("T:\\HAVE"), 0);
  struct Case {
    std::string typed;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"T:\\New\\Sub", {"New", "Sub"}},
      {"t:/new/../Other/v2.0[]", {"Other", "v2.0"}},
      {"T:\\Arc\\foo.exe[.zip]\\In", {"Arc", "foo.exe", "In"}},
      {"Made\\Here", {"HAVE", "Made", "Here"}},
      {tree_.Path("Have/x/New One"), {}},  // checked below: ends in "New One"
      {"T:", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> names = TypedComponentNames(c.typed);
    // The count always equals depth minus the drive level, so no component is dropped or added.
    EXPECT_EQ(names.size(), static_cast<size_t>(Path(c.typed)->depth() - 1));
    if (!c.names.empty() || c.typed == "T:") {
      EXPECT_EQ(names, c.names);
    } else {
      ASSERT_GE(names.size(), 3u);
      // A host path keeps the host tree's own spelling, so the third from last is Have and the
      // last keeps its space.
      EXPECT_EQ(names[names.size() - 3], "Have");
      EXPECT_EQ(names.back(), "New One");
    }
  }
}

TEST_F(PathNameTest, TextsOfTheSamePlaceGiveOneObject) {
  tree_.Dir("dos");
  tree_.Dir("util");
  // Texts that normalise to one place give one interned object, so pointer equality is what is
  // checked.
  EXPECT_EQ(Path("t:\\dos\\..\\util"), Path("T:\\UTIL"));
  EXPECT_EQ(Path("T:\\DOS"), Path("T:\\DOS\\."));
  EXPECT_EQ(Path("T:/dos/"), Path("T:\\DOS\\"));
  // .. at the root stays at the drive, whose display text is T: while its DOS text keeps the
  // backslash.
  Ref<PathName> up = Path("T:\\..");
  EXPECT_EQ(up, Path("T:"));
  EXPECT_EQ(up, Path("T:\\"));
  EXPECT_EQ(up->depth(), 1);
  EXPECT_EQ(up->parent(), nullptr);
  EXPECT_EQ(up->DisplayText(), "T:");
  EXPECT_EQ(up->DosText(), "T:\\");
  EXPECT_EQ(Path("T:\\UTIL")->DisplayText(), "T:\\UTIL");
  EXPECT_EQ(Path("T:\\UTIL")->depth(), 2);
}

TEST_F(PathNameTest, DriveAloneIsItsRootAndDriveWithNameUsesItsCurrentDirectory) {
  TempTree other;
  other.Dir("sub/x");
  ASSERT_EQ(MapDosDrives("D=" + other.root()), 0);
  ASSERT_EQ(DosChangeDirectory("D:\\SUB"), 0);
  EXPECT_EQ(Path("D:")->DisplayText(), "D:");
  // A drive letter followed by a relative name resolves against that drive's current directory,
  // D:\SUB here.
  EXPECT_EQ(Path("D:X")->DisplayText(), "D:\\SUB\\X");
  EXPECT_EQ(Path("d:..\\sub")->DisplayText(), "D:\\SUB");
  // The current drive is T:, whose current directory is elsewhere.
  tree_.Dir("here");
  ASSERT_EQ(DosChangeDirectory("T:\\HERE"), 0);
  // The empty text names the current drive's root, while . names its current directory.
  EXPECT_EQ(Path("")->DisplayText(), "T:");
  EXPECT_EQ(Path(".")->DisplayText(), "T:\\HERE");
  EXPECT_EQ(Path("..\\X")->DisplayText(), "T:\\X");
  EXPECT_EQ(Path("\\X")->DisplayText(), "T:\\X");
  // A drive that does not exist still names a place.
  EXPECT_EQ(Path("Q:\\A")->DosText(), "Q:\\A");
}

TEST_F(PathNameTest, BackslashBeforeColonIsNoDrive) {
  // Only a character other than the separator names a drive; otherwise the chain would
  // start with an empty drive whose display text reads back as another path.
  for (const char* text : {"\\:", "\\:\\X"}) {
    Ref<PathName> path = Path(text);
    // The text reads as a component named : under the current drive rather than as an empty drive
    // letter, and its display text leads back to the same object.
    EXPECT_EQ(path->AncestorAtDepthP(1), Path("T:").get()) << text;
    EXPECT_EQ(Path(path->DisplayText()), path) << text;
  }
  EXPECT_EQ(Path("\\:")->DisplayText(), "T:\\:");
}

TEST_F(PathNameTest, TagsDecideArchivesAndShowOnlyWhenNotTheDefault) {
  Ref<PathName> zip = Path("T:\\ARC\\FOO.ZIP");
  // .ZIP is FOO.ZIP's own default tag, so it is not shown, yet the path still counts as inside an
  // archive.
  EXPECT_EQ(zip->tag_text(), ".ZIP");
  EXPECT_TRUE(zip->HasDefaultTag());
  EXPECT_EQ(zip->DisplayText(), "T:\\ARC\\FOO.ZIP");
  EXPECT_TRUE(zip->InArchive());

  Ref<PathName> exe = Path("T:\\ARC\\FOO.EXE[.ZIP]");
  EXPECT_EQ(exe->name_text(), "FOO.EXE");
  EXPECT_EQ(exe->tag_text(), ".ZIP");
  EXPECT_EQ(exe->DisplayText(), "T:\\ARC\\FOO.EXE[.ZIP]");
  // The DOS text drops the tag, so an operation reaches the host file FOO.EXE.
  EXPECT_EQ(exe->DosText(), "T:\\ARC\\FOO.EXE");
  // Typed through Path, the lowercase, unclosed tag still gives the same object, unlike
  // SplitComponent on its own.
  EXPECT_EQ(Path("T:\\ARC\\foo.exe[.zip"), exe);
  EXPECT_NE(exe, Path("T:\\ARC\\FOO.EXE"));
  EXPECT_FALSE(Path("T:\\ARC\\FOO.EXE")->InArchive());

  Ref<PathName> member = exe->ChildOrParentU("DIR")->ChildOrParentU("READ.ME");
  EXPECT_TRUE(member->InArchive());
  PathName* archive = nullptr;
  std::string inside;
  // MFindArchiveI returns 1 with the archive node and the remaining components joined by
  // backslashes, empty for the archive itself, and 0 when no ancestor is an archive.
  ASSERT_EQ(MFindArchiveI(member.get(), &archive, &inside), 1);
  EXPECT_EQ(archive, exe.get());
  EXPECT_EQ(inside, "DIR\\READ.ME");
  ASSERT_EQ(MFindArchiveI(exe.get(), &archive, &inside), 1);
  EXPECT_EQ(inside, "");
  EXPECT_EQ(MFindArchiveI(Path("T:\\ARC").get(), &archive, &inside), 0);

  // A directory browsed with the empty tag shows it.
  Ref<PathName> dir = Path("T:\\")->ChildOrParentU("SRC.D", "");
  EXPECT_EQ(dir->DisplayText(), "T:\\SRC.D[]");
  EXPECT_EQ(Path(dir->DisplayText()), dir);
  Ref<PathName> text = dir->WithTagU("TEXT");
  EXPECT_EQ(text->DisplayText(), "T:\\SRC.D[TEXT]");
  EXPECT_EQ(Ref<PathName>(text->WithTagU(".D")), Path("T:\\SRC.D"));
}

TEST_F(PathNameTest, TrailingBackslashIsAnotherPathThatReadsTheSame) {
  Ref<PathName> plain = Path("T:\\DOS");
  Ref<PathName> trailing = Path("T:\\DOS\\");
  // A trailing backslash is a child node with an empty name, though its display and DOS texts
  // match the plain path.
  EXPECT_NE(plain, trailing);
  EXPECT_EQ(trailing->name_text(), "");
  EXPECT_EQ(trailing->parent(), plain.get());
  EXPECT_EQ(trailing->DisplayText(), "T:\\DOS");
  EXPECT_EQ(trailing->DosText(), "T:\\DOS");
  EXPECT_EQ(trailing->DosTextJoined("X.TXT"), "T:\\DOS\\X.TXT");
}

TEST_F(PathNameTest, ChildParentAndMissing) {
  Ref<PathName> dos = Path("T:\\DOS");
  Ref<PathName> child = dos->ChildOrParentU("SUB");
  EXPECT_EQ(child, Path("T:\\DOS\\SUB"));
  // A null name moves to the parent; at the drive it stays put, since the drive has no parent.
  EXPECT_EQ(Ref<PathName>(child->ChildOrParentU(std::nullopt)), dos);
  Ref<PathName> drive = Path("T:");
  EXPECT_EQ(Ref<PathName>(drive->ChildOrParentU(std::nullopt)), drive);

  Ref<PathName> missing = child->WithMissingU();
  Ref<PathName> below = missing->ChildOrParentU("A")->ChildOrParentU("B");
  EXPECT_NE(missing, child);
  EXPECT_EQ(child->IsMissingI(), 0);
  EXPECT_EQ(missing->IsMissingI(), 1);
  // IsMissingI counts levels from the missing node down, inclusive: the missing node is 1 and two
  // children below it make 3.
  EXPECT_EQ(below->IsMissingI(), 3);
  EXPECT_EQ(Written(child.get()), "T:\\DOS\\SUB");
  EXPECT_EQ(Written(missing.get()), "T:\\DOS\\SUB [DOES NOT EXIST]");
  EXPECT_EQ(Written(below.get()), "T:\\DOS\\SUB\\A\\B [DOES NOT EXIST]");
  EXPECT_EQ(missing->DisplayText(), "T:\\DOS\\SUB");

  EXPECT_TRUE(PathName::IsAtOrUnder(dos.get(), dos.get()));
  EXPECT_TRUE(PathName::IsAtOrUnder(dos.get(), below.get()));
  EXPECT_FALSE(PathName::IsAtOrUnder(child.get(), below.get()));  // below hangs off the missing one
  EXPECT_FALSE(PathName::IsAtOrUnder(child.get(), dos.get()));
  // T:\DO is no ancestor of T:\DOS\SUB, as whole components are compared rather than text
  // prefixes.
  EXPECT_FALSE(PathName::IsAtOrUnder(Path("T:\\DO").get(), child.get()));
}

TEST_F(PathNameTest, PathOrderIsTreeOrder) {
  const char* ordered[] = {"T:", "T:\\A", "T:\\A\\Z", "T:\\A.B[]", "T:\\A.B", "T:\\AB", "T:\\B"};
  for (size_t i = 0; i < std::size(ordered); ++i) {
    for (size_t j = 0; j < std::size(ordered); ++j) {
      // Each pair is checked both ways: the drive comes first, a directory's subtree comes before
      // its later siblings, and a name with the empty tag comes before the same name with its
      // default tag.
      int c = PathName::PathOrderI(Path(ordered[i]).get(), Path(ordered[j]).get());
      EXPECT_EQ(c < 0, i < j) << ordered[i] << " vs " << ordered[j];
      EXPECT_EQ(c == 0, i == j) << ordered[i] << " vs " << ordered[j];
    }
  }
  Ref<PathName> a = Path("T:\\A");
  Ref<PathName> missing = a->WithMissingU();
  EXPECT_LT(PathName::PathOrderI(a.get(), missing.get()), 0);
  // A missing path sorts after the whole tree of the same path without the flag.
  EXPECT_GT(PathName::PathOrderI(missing.get(), Path("T:\\A\\Z").get()), 0);
  // Drive letters order first, so S: sorts ahead of any T: path.
  EXPECT_LT(PathName::PathOrderI(Path("S:\\Z").get(), a.get()), 0);
}

TEST_F(PathNameTest, HostPathsFindTheirEntries) {
  tree_.File("Album [Live]/track.txt", "song");
  tree_.File("home/user/.cache/x", "cached");
  tree_.File("Caf\xC3\xA9/menu", "menu");
  struct Case {
    std::string text;
    const char* display_end;
  } cases[] = {
      {DosTextFromHostArgument(tree_.Path("Album [Live]")), "\\ALBUM [LIVE]"},
      {DosTextFromHostArgument(tree_.Path("home/user/.cache/x")), "\\HOME\\USER\\.CACHE\\X"},
      {DosTextFromHostArgument(tree_.Path("Caf\xC3\xA9")), "\\CAF\xC3\x89"},
      {tree_.Path("home/user/.cache/../.cache"), "\\HOME\\USER\\.CACHE"},
      {"T:/home/user/./.cache", "\\HOME\\USER\\.CACHE"},
  };
  // Each host path, however typed, must display upper-cased, read back as the same object and be
  // found by DosLookUp through its DOS text.
  for (const Case& c : cases) {
    Ref<PathName> path = Path(c.text);
    std::string display = path->DisplayText();
    ASSERT_GE(display.size(), std::string(c.display_end).size()) << c.text;
    EXPECT_EQ(display.substr(display.size() - std::string(c.display_end).size()), c.display_end)
        << c.text;
    EXPECT_EQ(Path(display), path) << display;
    DosFindData data;
    EXPECT_EQ(DosLookUp(path->DosText(), data), 0) << path->DosText();
  }
  // The bracket after a space stays part of the name, so the album has the empty tag and is no
  // archive.
  Ref<PathName> album = Path(DosTextFromHostArgument(tree_.Path("Album [Live]")));
  EXPECT_EQ(album->name_text(), "ALBUM [LIVE]");
  EXPECT_EQ(album->tag_text(), "");
  EXPECT_FALSE(album->InArchive());
}

// What an operation reaches is the host entry of the names, whatever tags the
// display text shows; and the display text reads back as the same PathName,
// also for a name that itself ends in something like a tag.
TEST_F(PathNameTest, PathsLeadToTheHostEntriesOfTheirNames) {
  tree_.Dir("V2.0/dir[]");
  tree_.Dir("x[.zip");
  tree_.Dir("Album [Live]");
  tree_.File("tools/foo.exe", "MZ");
  Ref<PathName> root = Path("T:\\");
  auto child = [](const Ref<PathName>& parent, const char* name,
                  std::optional<std::string_view> tag) {
    // An empty tag means browsed as a directory; nullopt leaves the name's default tag.
    return parent->ChildOrParentU(name, tag);
  };
  Ref<PathName> version = child(root, "V2.0", "");  // browsed as a directory
  struct Case {
    Ref<PathName> path;
    std::string display;
    std::string host;  // relative to the tree
  };
  const std::vector<Case> cases = {
      {version, "T:\\V2.0[]", "V2.0"},
      {child(root, "V2.0", std::nullopt), "T:\\V2.0", "V2.0"},
      {child(version, "DIR[]", ""), "T:\\V2.0[]\\DIR[][]", "V2.0/dir[]"},
      {child(root, "X[.ZIP", ""), "T:\\X[.ZIP[]", "x[.zip"},
      {child(root, "ALBUM [LIVE]", ""), "T:\\ALBUM [LIVE]", "Album [Live]"},
      {child(child(root, "TOOLS", ""), "FOO.EXE", ".ZIP"), "T:\\TOOLS\\FOO.EXE[.ZIP]",
       "tools/foo.exe"},
  };
  // Display text gains [] only where the empty tag is not the default: V2.0's default is .0, so it
  // shows, while ALBUM [LIVE] has no dot and shows none; names ending in brackets, like DIR[] and
  // X[.ZIP, get an extra [] so they read back as names, not tags.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(c.path->DisplayText(), c.display);
    EXPECT_EQ(Path(c.display), c.path);
    std::string host;
    // DosPathToHost reaches the lowercase host entries from the upper-case names, and no tag
    // enters the host path.
    ASSERT_EQ(DosPathToHost(c.path->DosText(), host), 0) << c.path->DosText();
    EXPECT_EQ(host, tree_.Path(c.host));
    DosFindData data;
    EXPECT_EQ(DosLookUp(c.path->DosText(), data), 0);
  }
}

TEST_F(PathNameTest, UnusualNamesRoundTripThroughTheirDisplayText) {
  Ref<PathName> root = Path("T:\\");
  for (const char* name : {"PHOTO[1].JPG", "MY FILE.TXT", "A.B.C", "STAR*NAME", "README~1",
                           ".CACHE", "ALBUM [LIVE]"}) {
    Ref<PathName> child = root->ChildOrParentU(name);
    // Given no tag, each child takes its name's default, so no brackets are shown and even names
    // with brackets, stars or dots read back unchanged.
    EXPECT_TRUE(child->HasDefaultTag()) << name;
    EXPECT_EQ(child->DisplayText(), std::string("T:\\") + name);
    EXPECT_EQ(Path(child->DisplayText()), child) << name;
  }
}

}  // namespace path_name_test

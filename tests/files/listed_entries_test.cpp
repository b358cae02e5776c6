// Operations given the listing the user saw act only while each name they select
// still leads to the host entry listed under it.
#include "files/listed_entries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "file_ops_fixture.h"
#include "listing/file_dir.h"
#include "paths/list_spec.h"

namespace listed_entries_test {

constexpr char kChanged[] =
    "\nchanged on disk since it was listed.\nThe listing is read again; nothing was done.";

class ListedEntriesTest : public FileOpsTest {
 protected:
  ListedEntriesTest() { ForgetAllFileDirsV(); }
  ~ListedEntriesTest() override { ForgetAllFileDirsV(); }

  // The listing of one path, as the main window would show it.
  Ref<FileDir> Listing(const std::string& text) {
    Ref<ListSpec> spec = ListSpec::MakeU(List::OneU(PathName::FromTextU(text)), 0, nullptr);
    return MTryUFileDir(spec.get());
  }
};

// What may happen to an entry between the listing and the delete, and whether the
// delete goes on. Only names the listing shows are held to it.
TEST_F(ListedEntriesTest, DeleteGoesOnOnlyWhileTheNamesLeadToTheEntriesListed) {
  const time_t noon = LocalTime(2020, 6, 1, 12);
  struct Case {
    const char* what;
    const char* mask;
    std::function<void(TempTree&, const std::string&)> change;
    const char* changed;  // the name reported, or null when the delete goes on
  };
  const std::vector<Case> cases = {
      {"nothing", "README~1", [](TempTree&, const std::string&) {}, nullptr},
      {"written, same size", "README~1",
       [&](TempTree& t, const std::string& d) {
         t.File(d + "/ReadMe", "MIXED");
         t.SetMtime(d + "/ReadMe", noon + 60);
       },
       "README~1"},
      {"grown, same time", "README~1",
       [&](TempTree& t, const std::string& d) {
         t.File(d + "/ReadMe", "mixed and more");
         t.SetMtime(d + "/ReadMe", noon);
       },
       "README~1"},
      {"respelled: the alias leads to the same inode under another name", "README~1",
       [](TempTree& t, const std::string& d) {
         std::rename(t.Path(d + "/ReadMe").c_str(), t.Path(d + "/rEADME").c_str());
       },
       "README~1"},
      {"gone", "README~1",
       [](TempTree& t, const std::string& d) { std::remove(t.Path(d + "/ReadMe").c_str()); },
       "README~1"},
      {"the first spelling gone: README~1 is another entry now", "README*",
       [](TempTree& t, const std::string& d) { std::remove(t.Path(d + "/README").c_str()); },
       "README"},
      {"a name not listed is the mask's to select", "*",
       [](TempTree& t, const std::string& d) { t.File(d + "/new.txt", "n"); }, nullptr},
      {"a directory whose contents changed is still the one listed", "SUB",
       [](TempTree& t, const std::string& d) { t.File(d + "/sub/later.txt", "l"); }, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages().clear();
    const std::string dir = "c" + std::to_string(n++);
    tree_.File(dir + "/README", "upper");
    tree_.File(dir + "/ReadMe", "mixed");
    tree_.SetMtime(dir + "/README", noon);
    tree_.SetMtime(dir + "/ReadMe", noon);
    tree_.Dir(dir + "/sub");
    const std::string text = "T:\\C" + std::to_string(n - 1);
    Ref<FileDir> listing = Listing(text);
    ASSERT_TRUE(listing);
    c.change(tree_, dir);
    const std::string before = Snapshot(dir);
    const int result = MDeleteEntriesI(Path(text).get(), c.mask, Notices::kShow, listing.get());
    if (c.changed == nullptr) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(messages().empty());
    } else {
      EXPECT_EQ(result, kEntryChanged);
      EXPECT_EQ(messages(), std::vector<std::string>{text + "\\" + c.changed + kChanged});
      EXPECT_EQ(Snapshot(dir), before);
    }
  }
}

// Rename and copy check the names they act on; a copy also the destination entries it
// would replace, while a destination name that is gone replaces nothing.
TEST_F(ListedEntriesTest, RenameAndCopyCheckTheEntriesTheyActOn) {
  tree_.File("a/f.txt", "source");
  tree_.File("b/f.txt", "target");
  Ref<ListSpec> spec = ListSpec::MakeU(
      List::AppendU(List::OneU(PathName::FromTextU("T:\\A")), PathName::FromTextU("T:\\B")), 0,
      nullptr);
  Ref<FileDir> listing = MTryUFileDir(spec.get());
  ASSERT_TRUE(listing);

  // The destination's copy went away: nothing is replaced, the copy goes on.
  std::rename(tree_.Path("b/f.txt").c_str(), tree_.Path("b.old").c_str());
  EXPECT_EQ(MCopyEntriesI(Path("T:\\A").get(), Path("T:\\B").get(), "F.TXT", Notices::kShow,
                          listing.get()),
            0);
  EXPECT_EQ(tree_.Read("b/f.txt"), "source");
  EXPECT_TRUE(messages().empty());

  // Now the destination holds another entry than the one listed.
  EXPECT_EQ(MCopyEntriesI(Path("T:\\A").get(), Path("T:\\B").get(), "F.TXT", Notices::kShow,
                          listing.get()),
            kEntryChanged);
  EXPECT_EQ(messages(), std::vector<std::string>{std::string("T:\\B\\F.TXT") + kChanged});

  // The source respelled: rename and copy refuse it, and the lower-case old name
  // typed by the user is the same name.
  messages().clear();
  std::rename(tree_.Path("a/f.txt").c_str(), tree_.Path("a/F.txt").c_str());
  EXPECT_EQ(MRenameEntryI(Path("T:\\A").get(), "f.txt", "g.txt", listing.get()), kEntryChanged);
  EXPECT_EQ(
      MCopyEntriesI(Path("T:\\A").get(), Path("T:\\B").get(), "*.*", Notices::kShow, listing.get()),
      kEntryChanged);
  EXPECT_EQ(messages(), (std::vector<std::string>{std::string("T:\\A\\F.TXT") + kChanged,
                                                  std::string("T:\\A\\F.TXT") + kChanged}));
  EXPECT_TRUE(tree_.Exists("a/F.txt"));
  EXPECT_FALSE(tree_.Exists("a/g.txt"));

  // Without a listing, or for a name it does not show, nothing is checked.
  EXPECT_EQ(MRenameEntryI(Path("T:\\A").get(), "f.txt", "g.txt"), 0);
  EXPECT_EQ(MCheckListedEntryI(listing.get(), Path("T:\\A").get(), "G.TXT"), 0);
}

// Whether host names of a directory share DOS names, so that removing one can move
// the aliases of others.
TEST_F(ListedEntriesTest, NamesCollideWhileTwoSpellingsShareADosName) {
  tree_.File("d/notes.txt");
  EXPECT_FALSE(MNamesCollideI(Path("T:\\D").get()));
  tree_.File("d/NOTES.TXT");
  EXPECT_TRUE(MNamesCollideI(Path("T:\\D").get()));
  EXPECT_FALSE(MNamesCollideI(Path("T:\\NONE").get()));
}

}  // namespace listed_entries_test

/*
 * Checks ListSpec, the interned set of paths with a picker and a file mask, built by MakeU and
 * changed by MChangeListSpecU, along with key texts and the path-list lines drawn from PathRow.
 * The fixture maps drive T: to a temporary tree and routes the Continue prompt to Messages, which
 * records each text and returns the preset answer; the destructor removes that hook again.
 */
#include "paths/list_spec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/ref.h"
#include "paths/notices.h"
#include "paths/path_name.h"
#include "paths/path_row.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace list_spec_test {

Ref<PathName> Path(std::string_view text) {
  return PathName::FromTextU(text);
}

// A null mask leaves MakeU to supply its default, which the tests show is the interned text *.*.
Ref<ListSpec> Spec(std::vector<const char*> texts, int picker = 0, const char* mask = nullptr) {
  Ref<List> paths = List::EmptyU();
  for (const char* text : texts) paths = List::AppendU(std::move(paths), PathName::FromTextU(text));
  return ListSpec::MakeU(
      std::move(paths), picker,
      mask != nullptr ? Ref<StringItem>(StringItem::MakeInternedU(mask)) : nullptr);
}

std::string Texts(ListSpec* spec) {
  std::string out;
  ListWalk walk(spec->paths());
  while (HashItem* p = walk.NextP()) out += static_cast<PathName*>(p)->DisplayText() + " ";
  return out;
}

// Records the Continue messages shown and answers them as told.
struct Messages {
  // Static so that the plain function pointer given to SetContinueMessage can reach them; the
  // fixture clears both before every test.
  static inline std::vector<std::string> shown;
  static inline int answer = 0;
  static int Show(const char* text) {
    shown.emplace_back(text);
    return answer;
  }
};

class ListSpecTest : public testing::Test {
 protected:
  ListSpecTest() : drive_('T', tree_.root()) {
    Messages::shown.clear();
    Messages::answer = 0;
    SetContinueMessage(Messages::Show);
  }
  ~ListSpecTest() override { SetContinueMessage(nullptr); }

  TempTree tree_;
  ScopedDosDrive drive_;
};

TEST_F(ListSpecTest, EqualSpecsAreOneObjectWithPathsInPathOrder) {
  Ref<ListSpec> a = Spec({"T:\\B", "T:\\A", "T:\\A\\X"});
  Ref<ListSpec> b = Spec({"T:\\A\\X", "T:\\B", "T:\\A", "T:\\B"});
  // Paths come out sorted with the repeated T:\B dropped, and since specs are interned, equal
  // contents give the same pointer.
  EXPECT_EQ(a, b);
  EXPECT_EQ(Texts(a.get()), "T:\\A T:\\A\\X T:\\B ");
  EXPECT_EQ(a->mask()->text(), std::string("*.*"));
  EXPECT_EQ(a->mask(), Spec({}, 0)->mask());
  EXPECT_NE(a, Spec({"T:\\B", "T:\\A", "T:\\A\\X"}, 1));
  EXPECT_NE(a, Spec({"T:\\B", "T:\\A", "T:\\A\\X"}, 0, "*.TXT"));
  // A null path list and an empty one make the same spec, whose paths are the shared empty list.
  EXPECT_EQ(Spec({}), ListSpec::MakeU(nullptr, 0, nullptr));
  EXPECT_EQ(Spec({})->paths(), List::EmptyP());
}

TEST_F(ListSpecTest, ChangeRemovesAndInsertsInPathOrder) {
  Ref<ListSpec> spec = Spec({"T:\\A", "T:\\C"}, 1, "*.TXT");
  // A null path to remove only inserts, and a null path to add only removes; picker and mask carry
  // over unchanged.
  Ref<ListSpec> added = MChangeListSpecU(spec.get(), nullptr, Path("T:\\B").get());
  EXPECT_EQ(Texts(added.get()), "T:\\A T:\\B T:\\C ");
  EXPECT_EQ(added->picker(), 1);
  EXPECT_EQ(added->mask(), spec->mask());
  Ref<ListSpec> swapped = MChangeListSpecU(added.get(), Path("T:\\A").get(), Path("T:\\D").get());
  EXPECT_EQ(Texts(swapped.get()), "T:\\B T:\\C T:\\D ");
  Ref<ListSpec> back = MChangeListSpecU(added.get(), Path("T:\\B").get(), nullptr);
  // Removing the path just added gives back the very object spec, again through interning.
  EXPECT_EQ(back, spec);
  EXPECT_TRUE(Messages::shown.empty());
}

TEST_F(ListSpecTest, DuplicatePathAsksAndFailsWhenAbandoned) {
  tree_.Dir("dos");
  Ref<ListSpec> spec = Spec({"T:\\DOS"});
  // A second text for the same directory is the same path.
  Ref<ListSpec> kept = MChangeListSpecU(spec.get(), nullptr, Path("T:\\DOS\\.").get());
  EXPECT_EQ(kept, spec);
  ASSERT_EQ(Messages::shown.size(), 1u);
  EXPECT_EQ(Messages::shown[0],
            "Attempting to create duplicate path.\nT:\\DOS\n\nDuplicate will be removed.");
  // Answer 0 keeps the spec without the duplicate; answer 1 abandons the change and the call
  // returns null after showing the message again.
  Messages::answer = 1;
  EXPECT_EQ(MChangeListSpecU(spec.get(), nullptr, Path("t:\\dos").get()), nullptr);
  EXPECT_EQ(Messages::shown.size(), 2u);
}

TEST_F(ListSpecTest, KeysRunFromOneToNineThenLetters) {
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += PathKeyChar(i);
  EXPECT_EQ(keys, "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_");
}

TEST_F(ListSpecTest, KeysPastZAreTwoLetters) {
  struct Case {
    int index;
    const char* key;
  };
  // After nine digits and 26 single letters, indexes from 35 take two letters counted base 26 from
  // A: 61 - 35 = 26 gives B then A.
  for (Case c : {Case{0, "1"}, Case{8, "9"}, Case{9, "A"}, Case{34, "Z"}, Case{35, "AA"},
                 Case{36, "AB"}, Case{60, "AZ"}, Case{61, "BA"}, Case{35 + 26 * 26 - 1, "ZZ"}}) {
    EXPECT_EQ(PathKeyText(c.index), c.key) << c.index;
  }
}

TEST_F(ListSpecTest, PathListLines) {
  Ref<StringItem> mask = StringItem::MakeInternedU("*.TXT");
  Ref<PathRow> row = PathRow::MakeU(PathName::FromTextU("T:\\DOS"), 12, 123456);
  Ref<PathName> gone = Path("T:\\DOS")->ChildOrParentU("OLD");
  Ref<PathRow> missing = PathRow::MakeU(gone->WithMissingU());
  Ref<PathRow> big = PathRow::MakeU(PathName::FromTextU("T:\\"), 123456, 12345678901LL);
  // Bytes are right-aligned in ten places and files in six, then path and mask; a wider byte count
  // pushes the rest over rather than being cut, and the drive root shows as T:.
  EXPECT_EQ(PathListHeadingText(), "KEY -----BYTES -FILES PATH FILE-MASK");
  EXPECT_EQ(PathRowText(row.get(), mask.get()), "    123456     12 T:\\DOS *.TXT");
  EXPECT_EQ(PathRowText(missing.get(), mask.get()),
            "         0      0 T:\\DOS\\OLD [DOES NOT EXIST] *.TXT");
  EXPECT_EQ(PathRowText(big.get(), mask.get()), "12345678901 123456 T: *.TXT");

  Ref<List> pair = MakeKeyPairU(StringItem::MakeInternedU("A"), row);
  // A key line is the key right-aligned in three places, a space, then the row text.
  EXPECT_EQ(KeyListLineText(pair.get(), mask.get()), "  A     123456     12 T:\\DOS *.TXT");

  // The key-list tool prints the same lines, the empty item as the heading.
  Ref<KeyListTool> tool = AdoptRef(new KeyListTool(AdoptRef(new PathRowTool(mask))));
  std::ostringstream line, heading;
  PrintGuardedV(tool.get(), pair.get(), &line);
  PrintGuardedV(tool.get(), EmptyPHashItem(), &heading);
  EXPECT_EQ(line.str(), KeyListLineText(pair.get(), mask.get()));
  EXPECT_EQ(heading.str(), PathListHeadingText());
}

TEST_F(ListSpecTest, PathRowsOrderByPath) {
  Ref<PathRow> a = PathRow::MakeU(PathName::FromTextU("T:\\A"), 5, 5);
  Ref<PathRow> b = PathRow::MakeU(PathName::FromTextU("T:\\A\\B"));
  EXPECT_LT(PathRow::RowOrderI(a.get(), b.get()), 0);
  EXPECT_GT(PathRow::RowOrderI(b.get(), a.get()), 0);
  // MAdjustedU returns a new row with files 5 - 2 = 3 and bytes 5 - 3 = 2, leaving a unchanged.
  Ref<PathRow> c = a->MAdjustedU(-2, -3);
  EXPECT_EQ(c->files(), 3);
  EXPECT_EQ(c->bytes(), 2);
  EXPECT_EQ(c->path(), a->path());
  EXPECT_EQ(a->files(), 5);
}

}  // namespace list_spec_test

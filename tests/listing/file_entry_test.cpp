#include "listing/file_entry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/ref.h"
#include "paths/path_name.h"
#include "platform/dos_time.h"

namespace file_entry_test {

constexpr std::uint16_t Date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t Time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

Ref<FileVersion> Version(std::uint16_t date, std::uint16_t time, std::int64_t size,
                         std::uint8_t attribute = 0x20) {
  return FileVersion::MakeU(date, time, size, attribute, List::EmptyU());
}

int Sign(int c) {
  return (c > 0) - (c < 0);
}

TEST(FileVersionTest, ExactAndLooseOrders) {
  struct Case {
    Ref<FileVersion> placed, other;
    int exact, loose;  // -1: placed goes first (newer), 0 same version, 1 after
  } cases[] = {
      {Version(Date(1994, 1, 1), Time(9, 0, 0), 1), Version(Date(1993, 12, 31), Time(9, 0, 0), 1),
       -1, -1},
      {Version(Date(1993, 1, 1), Time(17, 0, 0), 1), Version(Date(1993, 1, 1), Time(1, 0, 0), 1),
       -1, -1},  // times from 16:00 on are later, not "negative"
      {Version(Date(2050, 1, 1), 0, 1), Version(Date(1980, 1, 1), 0, 1), -1, -1},
      {Version(Date(1993, 1, 1), Time(9, 0, 0), 5), Version(Date(1993, 1, 1), Time(9, 0, 0), 9), 1,
       1},
      {Version(Date(1993, 1, 1), Time(9, 0, 10), 5), Version(Date(1993, 1, 1), Time(9, 0, 2), 5),
       -1, 0},  // seconds count only in the exact order
      {Version(Date(1993, 1, 1), Time(9, 1, 0), 5), Version(Date(1993, 1, 1), Time(9, 0, 58), 5),
       -1, -1},
      {Version(Date(1993, 1, 1), 0, 5, 0x20), Version(Date(1993, 1, 1), 0, 5, 0x00), 1, 0},
      {Version(Date(1993, 1, 1), 0, 5, 0x00), Version(Date(1993, 1, 1), 0, 5, 0x20), 1, 0},
      {Version(Date(1993, 1, 1), 0, 5, 0x21), Version(Date(1993, 1, 1), 0, 5, 0x20), 1, 1},
      {Version(Date(1993, 1, 1), 0, 5, 0x21), Version(Date(1993, 1, 1), 0, 5, 0x21), 0, 0},
      {Version(0, 0, FileVersion::kPlaceholderSize), Version(Date(1999, 1, 1), 7, 3), 0, 0},
      {Version(Date(1999, 1, 1), 7, 3), Version(0, 0, FileVersion::kPlaceholderSize), 0, 0},
      {Version(Date(1999, 1, 1), 0, std::int64_t{5} << 32), Version(Date(1999, 1, 1), 0, 1), -1,
       -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Case& c = cases[i];
    EXPECT_EQ(Sign(FileVersion::ExactOrderI(c.placed.get(), c.other.get())), c.exact) << i;
    EXPECT_EQ(Sign(FileVersion::LooseOrderI(c.placed.get(), c.other.get())), c.loose) << i;
  }
}

// Every modification time is kept exactly, however many bits it needs, with and without
// an identity behind it, and through a change of the path set.
TEST(FileVersionTest, TimesOfEveryWidthAreKeptWithTheIdentity) {
  constexpr std::int64_t k47 = std::int64_t{1} << 47;
  const std::int64_t times[] = {0,    1,   -1,       1700000000, k47 - 1,
                                -k47, k47, -k47 - 1, INT64_MAX,  INT64_MIN + 1};
  Ref<PathName> a = PathName::FromTextU("C:\\A");
  Ref<PathName> b = PathName::FromTextU("C:\\B");
  const EntryIdentity identity = EntryIdentity::Of(3, 77, "x", 1, 2, false);
  for (std::int64_t t : times) {
    Ref<FileVersion> plain = FileVersion::MakeU(Date(2001, 1, 1), 0, 5, 0x20, List::OneU(a), {}, t);
    Ref<FileVersion> known =
        FileVersion::MakeU(Date(2001, 1, 1), 0, 5, 0x20, List::OneU(a), identity, t);
    EXPECT_EQ(plain->mtime(), t) << t;
    EXPECT_EQ(plain->IdentityP(a.get()), nullptr) << t;
    EXPECT_EQ(plain->WithPathsU(List::OneU(b))->mtime(), t) << t;  // no identity at all
    EXPECT_EQ(known->mtime(), t) << t;
    ASSERT_NE(known->IdentityP(a.get()), nullptr) << t;
    EXPECT_EQ(*known->IdentityP(a.get()), identity) << t;
    Ref<FileVersion> both = known->WithPathsU(List::AppendU(List::OneU(a), b));
    EXPECT_EQ(both->mtime(), t) << t;
    ASSERT_NE(both->IdentityP(a.get()), nullptr) << t;
    EXPECT_EQ(*both->IdentityP(a.get()), identity) << t;
    EXPECT_EQ(both->IdentityP(b.get()), nullptr) << t;
    EXPECT_EQ(both->paths()->count(), 2) << t;
    EXPECT_EQ(both->size(), 5) << t;
  }
  // Not read: the packed date and time stand for it.
  Ref<FileVersion> unread = Version(Date(2001, 1, 1), 0, 5);
  EXPECT_EQ(unread->mtime(), static_cast<std::int64_t>(UnpackDosDateTime(Date(2001, 1, 1), 0)));
}

// The host spelling and a link's target are kept with every width of time and through a
// change of the path set; the identities behind them stay where they are found.
TEST(FileVersionTest, SpellingsAndLinkTargetsAreKeptWithTheRest) {
  constexpr std::int64_t k47 = std::int64_t{1} << 47;
  Ref<PathName> a = PathName::FromTextU("C:\\A");
  Ref<PathName> b = PathName::FromTextU("C:\\B");
  const EntryIdentity identity = EntryIdentity::Of(3, 77, "x", 1, 2, false);
  struct Case {
    HostSpelling spelling;
    const char* host;    // HostName("READ.ME")
    const char* target;  // null: no link
  };
  const Case cases[] = {
      {{}, "READ.ME", nullptr},
      {{"READ.ME", "READ.ME", false, {}}, "READ.ME", nullptr},
      {{"READ.ME", "read.me", false, {}}, "read.me", nullptr},
      {{"READ.ME", "Read.me", false, {}}, "Read.me", nullptr},
      {{"READ.ME", "read.me", true, "../x"}, "read.me", "../x"},
      {{"READ.ME", "ReAd.Me", true, "a-rather-long-target/of/a/link"},
       "ReAd.Me",
       "a-rather-long-target/of/a/link"},
      {{"READ.ME", "Re", true, ""}, "Re", ""},
  };
  for (std::int64_t t : {std::int64_t{1700000000}, k47, -k47 - 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.host) + " " + std::to_string(t));
      Ref<FileVersion> v =
          FileVersion::MakeU(Date(2001, 1, 1), 0, 5, 0x20, List::OneU(a), identity, t, c.spelling);
      Ref<FileVersion> both = v->WithPathsU(List::AppendU(List::OneU(a), b));
      for (FileVersion* version : {v.get(), both.get()}) {
        EXPECT_EQ(version->mtime(), t);
        EXPECT_EQ(version->HostName("READ.ME"), c.host);
        EXPECT_EQ(version->IsLink(), c.target != nullptr);
        if (c.target != nullptr) {
          EXPECT_STREQ(version->LinkTargetP(), c.target);
        }
        ASSERT_NE(version->IdentityP(a.get()), nullptr);
        EXPECT_EQ(*version->IdentityP(a.get()), identity);
        EXPECT_TRUE(FileVersion::SameHostFacts(version, v.get()));
      }
      // Another spelling or target is another version; the same is the same.
      Ref<FileVersion> other = FileVersion::MakeU(Date(2001, 1, 1), 0, 5, 0x20, List::OneU(b),
                                                  identity, t, {"READ.ME", "READ.ME", false, {}});
      const bool plain = std::string(c.host) == "READ.ME" && c.target == nullptr;
      EXPECT_EQ(FileVersion::ExactOrderI(v.get(), other.get()) == 0, plain);
      EXPECT_EQ(FileVersion::LooseOrderI(v.get(), other.get()), 0);
    }
  }
}

// The fingerprint tells host names and, for anything but a directory, modification
// times apart; a directory's time follows its contents and does not count.
TEST(EntryIdentityTest, FingerprintCoversNameAndTimeOfFiles) {
  const EntryIdentity base = EntryIdentity::Of(7, 42, "ReadMe", 1000, 5, false);
  struct Case {
    const char* what;
    EntryIdentity other;
    bool same;
  } cases[] = {
      {"the same", EntryIdentity::Of(7, 42, "ReadMe", 1000, 5, false), true},
      {"other inode", EntryIdentity::Of(7, 43, "ReadMe", 1000, 5, false), false},
      {"other device", EntryIdentity::Of(8, 42, "ReadMe", 1000, 5, false), false},
      {"other spelling", EntryIdentity::Of(7, 42, "readme", 1000, 5, false), false},
      {"other second", EntryIdentity::Of(7, 42, "ReadMe", 1001, 5, false), false},
      {"other nanosecond", EntryIdentity::Of(7, 42, "ReadMe", 1000, 6, false), false},
  };
  for (const Case& c : cases) EXPECT_EQ(base == c.other, c.same) << c.what;
  EXPECT_EQ(EntryIdentity::Of(7, 42, "DIR", 1000, 0, true),
            EntryIdentity::Of(7, 42, "DIR", 2000, 9, true));
  EXPECT_NE(EntryIdentity::Of(7, 42, "DIR", 1000, 0, true),
            EntryIdentity::Of(7, 42, "Dir", 1000, 0, true));
  EXPECT_FALSE(EntryIdentity{}.known());
  EXPECT_TRUE(base.known());
}

TEST(FileEntryTest, EntryOrderByKindThenSignedName) {
  Ref<FileEntry> parent = FileEntry::ParentU();
  Ref<FileEntry> present = FileEntry::PresentPathU();
  auto found = [](const char* name) { return FileEntry::MakeU(0x20, name, List::EmptyU()); };
  Ref<FileEntry> ordered[] = {parent,         present,     found("\x82T\x82"), found("A"),
                              found("A\x82"), found("AB"), found("B"),         found("a")};
  for (size_t i = 0; i < std::size(ordered); ++i) {
    for (size_t j = 0; j < std::size(ordered); ++j) {
      int c = FileEntry::EntryOrderI(ordered[i].get(), ordered[j].get());
      EXPECT_EQ(Sign(c), i < j ? -1 : i > j ? 1 : 0) << i << " " << j;
    }
  }
  // Equal names are one entry whatever the attributes.
  Ref<FileEntry> dir = FileEntry::MakeU(0x10, "AB", List::EmptyU());
  EXPECT_EQ(FileEntry::EntryOrderI(dir.get(), ordered[5].get()), 0);
}

TEST(FileEntryTest, PseudoEntriesAndSearchKeysAreShared) {
  EXPECT_EQ(FileEntry::ParentU(), FileEntry::ParentU());
  EXPECT_NE(FileEntry::ParentU(), FileEntry::PresentPathU());
  Ref<FileEntry> key = FileEntry::SearchKeyU("READ");
  EXPECT_EQ(key, FileEntry::SearchKeyU("READ"));
  EXPECT_EQ(key->attribute(), 255);
  EXPECT_STREQ(key->name(), "READ");
  EXPECT_EQ(key->version_count(), 0);
  EXPECT_EQ(FileEntry::ParentU()->name(), nullptr);
}

// The versions in order, read through each way the entry offers them.
std::vector<FileVersion*> ByIndex(FileEntry* e) {
  std::vector<FileVersion*> out;
  for (std::int32_t i = 0; i < e->version_count(); ++i) out.push_back(e->VersionAtP(i));
  return out;
}
std::vector<FileVersion*> ByWalk(FileEntry* e) {
  std::vector<FileVersion*> out;
  VersionWalk walk(e);
  while (FileVersion* v = walk.NextP()) out.push_back(v);
  return out;
}
std::vector<FileVersion*> ByList(FileEntry* e) {
  std::vector<FileVersion*> out;
  NonnullRef<List> list = e->VersionsU();
  ListWalk walk(list.get());
  while (HashItem* v = walk.NextP()) out.push_back(static_cast<FileVersion*>(v));
  return out;
}

// However the versions are given (none, one by itself, a list of one or of several),
// the entry offers them in order, and entries of the same versions are equal.
TEST(FileEntryTest, VersionsGivenAloneOrInAListAreOfferedAndComparedAlike) {
  Ref<FileVersion> a = Version(Date(2001, 1, 1), 0, 1);
  Ref<FileVersion> b = Version(Date(2000, 1, 1), 0, 2);
  Ref<FileVersion> c = Version(Date(1999, 1, 1), 0, 3);
  auto list = [](std::vector<Ref<FileVersion>> versions) {
    Ref<List> out = List::EmptyU();
    for (Ref<FileVersion>& v : versions) out = List::AppendU(std::move(out), std::move(v));
    return out;
  };
  struct Case {
    Ref<HashItem> given;
    std::vector<FileVersion*> expected;
  } cases[] = {
      {nullptr, {}},
      {List::EmptyU(), {}},
      {a, {a.get()}},
      {list({a}), {a.get()}},
      {list({a, b}), {a.get(), b.get()}},
      {list({c, a, b}), {c.get(), a.get(), b.get()}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Ref<FileEntry> e = FileEntry::MakeU(0x20, "X", cases[i].given);
    EXPECT_EQ(ByIndex(e.get()), cases[i].expected) << i;
    EXPECT_EQ(ByWalk(e.get()), cases[i].expected) << i;
    EXPECT_EQ(ByList(e.get()), cases[i].expected) << i;
    EXPECT_EQ(e->VersionAtP(-1), nullptr) << i;
    EXPECT_EQ(e->VersionAtP(e->version_count()), nullptr) << i;
    for (size_t j = 0; j < std::size(cases); ++j) {
      Ref<FileEntry> other = FileEntry::MakeU(0x20, "X", cases[j].given);
      EXPECT_EQ(FileEntry::UnequalI(e.get(), other.get()) != 0,
                cases[i].expected != cases[j].expected)
          << i << " " << j;
    }
  }
  // From two versions to one and back keeps name, attribute and order.
  Ref<FileEntry> two = FileEntry::MakeU(0x21, "LONG.NAME", list({a, b}));
  Ref<FileEntry> one = two->WithVersionsU(b);
  EXPECT_STREQ(one->name(), "LONG.NAME");
  EXPECT_EQ(one->attribute(), 0x21);
  EXPECT_EQ(ByWalk(one.get()), std::vector<FileVersion*>{b.get()});
  Ref<FileEntry> again = one->WithVersionsU(list({a, b}));
  EXPECT_EQ(FileEntry::UnequalI(again.get(), two.get()), 0);
  // The same values in other objects are other versions.
  Ref<FileEntry> copy = FileEntry::MakeU(0x20, "X", Version(Date(2001, 1, 1), 0, 1));
  EXPECT_NE(FileEntry::UnequalI(copy.get(), FileEntry::MakeU(0x20, "X", a).get()), 0);
}

// The name lives in the entry's own block: every length is kept whole, up to one too
// long for the allocator's own blocks, and it outlives the entry it was copied from.
TEST(FileEntryTest, NamesOfEveryLengthAreKeptWhole) {
  for (size_t length : {size_t{0}, size_t{1}, size_t{12}, size_t{13}, size_t{255}, size_t{40000}}) {
    std::string name(length, 'N');
    if (length > 0) name.back() = 'Z';
    Ref<FileEntry> e = FileEntry::MakeU(0x20, name, Version(Date(2001, 1, 1), 0, 1));
    ASSERT_NE(e->name(), nullptr) << length;
    EXPECT_EQ(std::string(e->name()), name) << length;
    Ref<FileEntry> moved = e->WithVersionsU(nullptr);
    e.Reset();
    EXPECT_EQ(std::string(moved->name()), name) << length;
    Ref<FileEntry> key = FileEntry::SearchKeyU(name);
    EXPECT_EQ(FileEntry::EntryOrderI(key.get(), moved.get()), 0) << length;
  }
}

// A version of so many paths that its identities outgrow the allocator's own blocks is
// still held and offered like any other.
TEST(FileEntryTest, AVersionOfVeryManyPathsIsHeldToo) {
  Ref<List> paths = List::EmptyU();
  for (int i = 0; i < 1400; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "C:\\P%04d", i);
    paths = List::AppendU(std::move(paths), PathName::FromTextU(text));
  }
  Ref<PathName> first = ShareRef(static_cast<PathName*>(paths->ElementAtP(0)));
  const EntryIdentity identity = EntryIdentity::Of(3, 77, "x", 1, 2, false);
  Ref<FileVersion> one =
      FileVersion::MakeU(Date(2001, 1, 1), 0, 5, 0x20, List::OneU(first), identity, 1000);
  Ref<FileVersion> many = one->WithPathsU(paths);
  ASSERT_EQ(many->paths()->count(), 1400);
  ASSERT_NE(many->IdentityP(first.get()), nullptr);
  Ref<FileEntry> e = FileEntry::MakeU(0x20, "MANY", many);
  EXPECT_EQ(ByIndex(e.get()), std::vector<FileVersion*>{many.get()});
  EXPECT_EQ(ByWalk(e.get()), std::vector<FileVersion*>{many.get()});
  EXPECT_EQ(FileEntry::UnequalI(e.get(), FileEntry::MakeU(0x20, "MANY", many).get()), 0);
  EXPECT_EQ(*e->VersionAtP(0)->IdentityP(first.get()), identity);
  EXPECT_EQ(e->VersionAtP(0)->mtime(), 1000);
}

}  // namespace file_entry_test

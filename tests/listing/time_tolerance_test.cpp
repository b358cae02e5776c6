// Versions merged by the run's time tolerance and hour shift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "listing/file_dir.h"
#include "listing/version_rules.h"
#include "paths/list_spec.h"
#include "support/dos_test_drive.h"
#include "support/entry_names.h"
#include "support/temp_tree.h"

namespace time_tolerance_test {

// Sets the listing rules for one test and puts the defaults back after it.
class ScopedListingRules {
 public:
  explicit ScopedListingRules(const VersionRules& rules) { SetListingRules(rules); }
  ~ScopedListingRules() { SetListingRules({}); }
};

Ref<ListSpec> Spec(std::vector<std::string> texts) {
  Ref<List> paths = List::EmptyU();
  for (const std::string& text : texts) {
    paths = List::AppendU(std::move(paths), PathName::FromTextU(text));
  }
  return ListSpec::MakeU(std::move(paths), 0, nullptr);
}

FileEntry* Entry(FileDir* fd, const char* name) {
  return EntryNamed(fd->entries(), name);
}

// The versions of an entry, "holders@hh:mm:ss" each, newest first: "12@12:00:00".
std::string Versions(FileDir* fd, FileEntry* entry) {
  std::string out;
  VersionWalk versions(entry);
  while (HashItem* element = versions.NextP()) {
    auto* v = static_cast<FileVersion*>(element);
    if (!out.empty()) out += ' ';
    ListWalk pairs(fd->key_list());
    while (HashItem* pair = pairs.NextP()) {
      auto* key = static_cast<StringItem*>(static_cast<List*>(pair)->ElementAtP(0));
      auto* row = static_cast<PathRow*>(static_cast<List*>(pair)->ElementAtP(1));
      if (FindPathI(v->paths(), row->path()) >= 0) out += key->text();
    }
    char time[16];
    std::snprintf(time, sizeof time, "@%02u:%02u:%02u", v->time() >> 11, (v->time() >> 5) & 0x3Fu,
                  2u * (v->time() & 0x1Fu));
    out += time;
  }
  return out;
}

class TimeToleranceTest : public testing::Test {
 protected:
  TimeToleranceTest() : drive_('T', tree_.root()) { ForgetAllFileDirsV(); }
  ~TimeToleranceTest() override { ForgetAllFileDirsV(); }

  // F.TXT in trees A and B, B's this many seconds after A's; the listing of both.
  Ref<FileDir> Pair(long apart, const char* content_b = "12345") {
    const time_t noon = LocalTime(2024, 1, 10, 12, 0, 0);
    tree_.File("a/f.txt", "12345");
    tree_.File("b/f.txt", content_b);
    tree_.SetMtime("a/f.txt", noon);
    tree_.SetMtime("b/f.txt", noon + apart);
    return MTryUFileDir(Spec({"T:\\A", "T:\\B"}).get());
  }

  TempTree tree_;
  ScopedDosDrive drive_;
};

struct ToleranceCase {
  std::int64_t tolerance;
  bool hour_shift;
  long apart;            // seconds from A's time to B's
  const char* versions;  // as Versions() writes them (packed times keep even seconds)
};

TEST_F(TimeToleranceTest, TimesThatCloseAreOneVersionOfBothPaths) {
  const ToleranceCase cases[] = {
      // Off: only equal times merge, to the second.
      {0, false, 0, "12@12:00:00"},
      {0, false, 1, "2@12:00:00 1@12:00:00"},
      {0, false, 2, "2@12:00:02 1@12:00:00"},
      // FAT-style two-second steps.
      {2, false, 1, "12@12:00:00"},
      {2, false, -2, "12@12:00:00"},
      {2, false, 3, "2@12:00:02 1@12:00:00"},
      {0, false, 3600, "2@13:00:00 1@12:00:00"},
      // The tolerance holds up to its last second.
      {10, false, 10, "12@12:00:00"},
      {10, false, 11, "2@12:00:10 1@12:00:00"},
      {10, false, -10, "12@12:00:00"},
      {10, false, -11, "1@12:00:00 2@11:59:48"},
      // Whole hours from 1 to 24, each within the tolerance.
      {0, true, 3600, "12@12:00:00"},
      {0, true, 3601, "2@13:00:00 1@12:00:00"},
      {0, true, -7200, "12@12:00:00"},
      {2, true, 3602, "12@12:00:00"},
      {2, true, 3598, "12@12:00:00"},
      {2, true, 3603, "2@13:00:02 1@12:00:00"},
      {0, true, 24 * 3600, "12@12:00:00"},
      {0, true, 25 * 3600, "2@13:00:00 1@12:00:00"},
  };
  for (const ToleranceCase& c : cases) {
    VersionRules rules;
    rules.tolerance_seconds = c.tolerance;
    rules.ignore_hour_shift = c.hour_shift;
    ScopedListingRules scoped(rules);
    ForgetAllFileDirsV();
    Ref<FileDir> fd = Pair(c.apart);
    ASSERT_TRUE(fd);
    FileEntry* entry = Entry(fd.get(), "F.TXT");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Versions(fd.get(), entry), c.versions)
        << "tolerance " << c.tolerance << (c.hour_shift ? " with hour shift" : "") << ", "
        << c.apart << " s apart";
  }
}

TEST_F(TimeToleranceTest, OtherSizesStayApartAndMergedVersionsCountOnce) {
  VersionRules rules;
  rules.tolerance_seconds = 60;
  ScopedListingRules scoped(rules);
  Ref<FileDir> fd = Pair(30, "123456");
  EXPECT_EQ(Versions(fd.get(), Entry(fd.get(), "F.TXT")), "2@12:00:30 1@12:00:00");
  ForgetAllFileDirsV();
  fd = Pair(30, "54321");
  // Equal sizes: one version, counted once in each path's totals.
  EXPECT_EQ(Versions(fd.get(), Entry(fd.get(), "F.TXT")), "12@12:00:00");
  ListWalk rows(fd->path_rows());
  while (HashItem* r = rows.NextP()) {
    EXPECT_EQ(static_cast<PathRow*>(r)->files(), 1);
    EXPECT_EQ(static_cast<PathRow*>(r)->bytes(), 5);
  }
}

}  // namespace time_tolerance_test

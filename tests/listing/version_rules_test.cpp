/*
 * Checks VersionRules::Compare, which decides from two VersionFacts (packed date and time, mtime,
 * size, attributes) whether they are one version, and NewestFirst, which orders versions. At()
 * builds the facts each case starts from, and Rules() sets the tolerance, the hour shift and loose
 * matching. Each Compare case is run both ways round, so a verdict must not depend on argument
 * order.
 */
#include "listing/version_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace version_rules_test {

using Verdict = VersionRules::Verdict;

// 2024-05-01, 12:00:04 and a file time to go with it.
constexpr std::uint16_t kDate = (44 << 9) | (5 << 5) | 1;
// Packed as hour << 11, minute << 5 and seconds / 2, so the low field 2 stands for four seconds.
constexpr std::uint16_t kTime = (12 << 11) | (0 << 5) | 2;
constexpr std::int64_t kMtime = 1714564804;

// Offset 0 always gives kTime, whatever time is passed; any other offset moves only mtime unless a
// packed time is given, so At(60) alone keeps the packed time of At(0).
VersionFacts At(std::int64_t offset, std::uint16_t time = kTime) {
  VersionFacts facts;
  facts.date = kDate;
  facts.time = offset == 0 ? kTime : time;
  facts.mtime = kMtime + offset;
  facts.size = 100;
  facts.attributes = 0x20;
  return facts;
}

struct Case {
  const char* name;
  VersionRules rules;
  VersionFacts a, b;
  bool same;
};

VersionRules Rules(std::int64_t tolerance, bool hour_shift = false, bool loose = false) {
  VersionRules rules;
  rules.tolerance_seconds = tolerance;
  rules.ignore_hour_shift = hour_shift;
  rules.loose = loose;
  return rules;
}

TEST(VersionRules, TimesSizesAndAttributes) {
  // Another packed time for each offset, so that only the rules can make them the same.
  const std::uint16_t other = (13 << 11) | (7 << 5) | 9;
  // Each variant differs from At(0) in one respect; other_seconds moves the packed seconds field
  // by 5, which is ten seconds, and mtime by 10 to match.
  VersionFacts bigger = At(0);
  bigger.size = 101;
  VersionFacts read_only = At(0);
  read_only.attributes = 0x21;
  VersionFacts no_archive_bit = At(0);
  no_archive_bit.attributes = 0;
  VersionFacts other_seconds = At(0);
  other_seconds.time = kTime + 5;
  other_seconds.mtime += 10;
  VersionFacts other_minute = At(0);
  other_minute.time = kTime + (1 << 5);
  other_minute.mtime += 60;
  const std::vector<Case> cases = {
      {"equal", Rules(0), At(0), At(0), true},
      {"other time", Rules(0), At(0), At(60, other), false},
      {"other size", Rules(0), At(0), bigger, false},
      {"other attributes", Rules(0), At(0), read_only, false},
      {"tolerance at N", Rules(5), At(0), At(5, other), true},
      {"tolerance at N + 1", Rules(5), At(0), At(6, other), false},
      {"tolerance backwards", Rules(5), At(0), At(-5, other), true},
      {"tolerance never joins other sizes", Rules(5), At(0), bigger, false},
      {"an hour without the shift", Rules(0), At(0), At(3600, other), false},
      {"an hour with the shift", Rules(0, true), At(0), At(3600, other), true},
      {"minus three hours", Rules(0, true), At(0), At(-3 * 3600, other), true},
      {"a day", Rules(0, true), At(0), At(24 * 3600, other), true},
      {"more than a day", Rules(0, true), At(0), At(25 * 3600, other), false},
      {"half an hour", Rules(0, true), At(0), At(1800, other), false},
      {"shift and a second", Rules(0, true), At(0), At(3601, other), false},
      {"shift and a second within tolerance", Rules(1, true), At(0), At(3601, other), true},
      {"exact: seconds count", Rules(0), At(0), other_seconds, false},
      {"loose: seconds do not count", Rules(0, false, true), At(0), other_seconds, true},
      {"loose: minutes count", Rules(0, false, true), At(0), other_minute, false},
      {"exact: archive bit counts", Rules(0), At(0), no_archive_bit, false},
      {"loose: archive bit does not", Rules(0, false, true), At(0), no_archive_bit, true},
  };
  // The backwards tolerance case shows the gap counts either way, and 3601 s with one second of
  // tolerance and the hour shift shows the tolerance also applies around each whole-hour shift.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = c.same ? Verdict::kSame : Verdict::kDifferent;
    EXPECT_EQ(c.rules.Compare(c.a, c.b), expected);
    EXPECT_EQ(c.rules.Compare(c.b, c.a), expected);
  }
}

TEST(VersionRules, ContentsDecideWhateverTheTimes) {
  VersionRules rules;
  const std::uint16_t other = (13 << 11) | (7 << 5) | 9;
  VersionFacts bigger = At(60, other);
  bigger.size = 5;
  VersionFacts read_only = At(60, other);
  read_only.attributes = 0x21;
  EXPECT_EQ(rules.Compare(At(0), At(60, other)), Verdict::kDifferent);
  // With content set, facts that would otherwise match become kSameIfContentsEqual, even at times
  // no tolerance joins, while a size or attribute difference still gives kDifferent.
  rules.content = true;
  // Equal times do not make equal bytes; other sizes or attributes cannot be made the
  // same by them.
  EXPECT_EQ(rules.Compare(At(0), At(0)), Verdict::kSameIfContentsEqual);
  EXPECT_EQ(rules.Compare(At(0), bigger), Verdict::kDifferent);
  EXPECT_EQ(rules.Compare(At(0), read_only), Verdict::kDifferent);
  EXPECT_EQ(rules.Compare(At(0), At(60, other)), Verdict::kSameIfContentsEqual);
  // Times matched by the tolerance are checked too.
  rules.tolerance_seconds = 60;
  EXPECT_EQ(rules.Compare(At(0), At(60, other)), Verdict::kSameIfContentsEqual);
  rules.content = false;
  EXPECT_EQ(rules.Compare(At(0), At(60, other)), Verdict::kSame);
}

TEST(VersionRules, NewestFirst) {
  VersionFacts older = At(0);
  VersionFacts newer = At(60, kTime + (1 << 5));
  VersionFacts larger = At(0);
  larger.size = 200;
  // Newer times sort first; at equal times the larger size sorts first, and identical facts give
  // 0.
  EXPECT_LT(VersionRules::NewestFirst(newer, older), 0);
  EXPECT_GT(VersionRules::NewestFirst(older, newer), 0);
  EXPECT_LT(VersionRules::NewestFirst(larger, older), 0);
  EXPECT_EQ(VersionRules::NewestFirst(older, At(0)), 0);
}

}  // namespace version_rules_test

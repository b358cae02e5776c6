#include "listing/version_rules.h"

namespace {
constexpr std::uint8_t kArchiveBit = 0x20;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kLargestShiftHours = 24;

std::int64_t Distance(std::int64_t a, std::int64_t b) {
  return a > b ? a - b : b - a;
}

VersionRules& Rules() {
  static VersionRules rules;
  return rules;
}
}  // namespace

const VersionRules& ListingRules() {
  return Rules();
}

void SetListingRules(const VersionRules& rules) {
  Rules() = rules;
}

bool VersionRules::TimesMatch(const VersionFacts& a, const VersionFacts& b) const {
  if (a.date == b.date) {
    if (a.time == b.time) return true;
    // Hours and minutes only: the seconds are the low five bits.
    if (loose && (a.time >> 5) == (b.time >> 5)) return true;
  }
  const std::int64_t apart = Distance(a.mtime, b.mtime);
  if (apart <= tolerance_seconds) return true;
  if (!ignore_hour_shift) return false;
  const std::int64_t hours = (apart + kHour / 2) / kHour;
  return hours >= 1 && hours <= kLargestShiftHours &&
         Distance(apart, hours * kHour) <= tolerance_seconds;
}

VersionRules::Verdict VersionRules::Compare(const VersionFacts& a, const VersionFacts& b) const {
  if (a.size != b.size) return Verdict::kDifferent;
  const std::uint8_t ignored = loose ? kArchiveBit : 0;
  if ((a.attributes & ~ignored) != (b.attributes & ~ignored)) return Verdict::kDifferent;
  // With content checks the bytes decide, whatever the times say: equal times do not
  // make equal bytes.
  if (content) return Verdict::kSameIfContentsEqual;
  return TimesMatch(a, b) ? Verdict::kSame : Verdict::kDifferent;
}

int VersionRules::NewestFirst(const VersionFacts& a, const VersionFacts& b) {
  if (a.date != b.date) return a.date > b.date ? -1 : 1;
  if (a.time != b.time) return a.time > b.time ? -1 : 1;
  if (a.size != b.size) return a.size > b.size ? -1 : 1;
  if (a.attributes != b.attributes) return a.attributes < b.attributes ? -1 : 1;
  return 0;
}

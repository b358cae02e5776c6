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
  if (loose) {
    // Hours and minutes of the packed time only: the seconds are its low five bits.
    if (a.date == b.date && (a.time >> 5) == (b.time >> 5)) return true;
  } else if (a.mtime == b.mtime) {
    // The full time: the packed one has two-second steps and is clamped to 1980...2107.
    return true;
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
  if (a.mtime != b.mtime) return a.mtime > b.mtime ? -1 : 1;
  if (a.size != b.size) return a.size > b.size ? -1 : 1;
  if (a.attributes != b.attributes) return a.attributes < b.attributes ? -1 : 1;
  return 0;
}

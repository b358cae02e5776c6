#pragma once

#include <cstdint>

// When two files of one name, found in two trees, are the same version. As in a listing,
// versions are told apart by the full modification time (seconds since the epoch, not
// the packed DOS time, which is clamped and has two-second steps), size and attributes;
// the settings below (all off by default) make more of them the same:
// - `loose`, a listing's archive mode: the packed times by hours and minutes only, and the
//   archive attribute left out, since archives keep neither seconds nor that bit reliably;
// - `tolerance_seconds`: times at most that many seconds apart;
// - `ignore_hour_shift`: times a whole number of hours apart (1 to 24, within the
//   tolerance), as time zones and daylight saving shift them;
// - `content`: the bytes decide instead of the times: equal sizes and attributes, and
//   equal bytes, whether the times are equal or not.
struct VersionFacts {
  std::uint16_t date = 0;  // packed DOS date and time
  std::uint16_t time = 0;
  std::int64_t mtime = 0;  // modification time, seconds since the epoch
  std::int64_t size = 0;
  std::uint8_t attributes = 0;
};

class VersionRules {
 public:
  bool loose = false;
  bool content = false;
  bool ignore_hour_shift = false;
  std::int64_t tolerance_seconds = 0;
  // Permission bits beyond the read-only attribute count too, where trees on disk hold
  // them (compared by the tree comparison, not by Compare).
  bool modes = false;

  enum class Verdict { kSame, kDifferent, kSameIfContentsEqual };
  // Whether two versions are the same; with `content` set, versions of equal sizes and
  // attributes are the same when their bytes are, which the caller reads only then.
  Verdict Compare(const VersionFacts& a, const VersionFacts& b) const;
  // Whether two times count as the same under the tolerance and the hour shift.
  bool TimesMatch(const VersionFacts& a, const VersionFacts& b) const;
  // Version order, newest first: negative when a goes before b.
  static int NewestFirst(const VersionFacts& a, const VersionFacts& b);
  // True when times may match although their packed words differ.
  bool Loosened() const { return tolerance_seconds > 0 || ignore_hour_shift; }
};

// The rules the listings of this run merge versions by: the tolerance and the hour shift
// of the command line (`loose` and `content` are not taken from here: archive mode is a
// listing's own, and content checks are made over a listing). Set before the first
// listing is read; all off by default.
const VersionRules& ListingRules();
void SetListingRules(const VersionRules& rules);

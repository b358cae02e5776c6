/*
 * Matches names against patterns with '*', '?', backslash quoting and bracket sets ('~' negates,
 * '-' makes a range), reading text as UTF-8 characters and keeping stray bytes apart from every
 * character. CompiledPattern turns a pattern into elements and set ranges once. Its Matches then
 * walks the text once, holding the set of pattern positions reachable so far and using generation
 * stamps to keep out duplicates. MaskMatcher adds one rule on top: a name with no dot also matches
 * when the part after the mask's first unquoted dot can match nothing and the part before it
 * matches the name. A pattern with an unclosed bracket is reported and matches nothing.
 */
#include "platform/mask.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/diagnostic.h"

namespace {
// At most this many pattern positions are followed at once.
constexpr size_t kMaxLive = 140;

// The first dot not quoted by a backslash, or npos.
size_t FirstDot(std::string_view mask) {
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '\\') {
      // The quoted character is skipped, so an escaped dot is never taken as the separator.
      ++i;
    } else if (mask[i] == '.') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The character at text[i], advancing i: a UTF-8 character's code point, or a byte that
// is not part of one as a value above every code point.
char32_t NextUnit(std::string_view text, size_t& i) {
  const size_t start = i;
  // Bytes below 0x80 bypass DecodeUtf8; a negative result from it marks a byte that starts no
  // valid character.
  const long ch = static_cast<unsigned char>(text[i]) < 0x80 ? -1 : DecodeUtf8(text, i);
  if (ch >= 0) return static_cast<char32_t>(ch);
  i = start + 1;
  const auto byte = static_cast<unsigned char>(text[start]);
  // Offsetting a stray byte by 0x110000 puts it above every code point, so a lone 0xE9 byte never
  // equals U+00E9.
  return byte < 0x80 ? byte : 0x110000 + byte;
}

void ReportMissingBracket() {
  WriteDiagnostic("missing ]\n");
}
}  // namespace

bool CompiledPattern::Compile(std::string_view pattern) {
  compiled_ = false;
  elements_.clear();
  ranges_.clear();
  size_t n = pattern.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c == '*') {
      // A run of stars becomes a single element, since "**" matches what "*" does.
      if (elements_.empty() || elements_.back().kind != Kind::kStar) {
        elements_.push_back({Kind::kStar, false, 0, 0, 0});
      }
      ++i;
    } else if (c == '?') {
      elements_.push_back({Kind::kAny, false, 0, 0, 0});
      ++i;
    } else if (c == '\\') {
      ++i;
      // A backslash at the very end stands for a literal backslash.
      const char32_t quoted = i < n ? NextUnit(pattern, i) : U'\\';
      elements_.push_back({Kind::kLiteral, false, quoted, 0, 0});
    } else if (c == '[') {
      // set_begin is where this set's ranges start in ranges_; set_end is filled in once they are
      // collected.
      Element set{Kind::kSet, false, 0, static_cast<uint32_t>(ranges_.size()), 0};
      size_t j = i + 1;
      if (j < n && pattern[j] == '~') {
        set.negated = true;
        ++j;
      }
      // One set character at j, quoted or not; false past the end.
      auto take = [&](char32_t& out) {
        if (j >= n) return false;
        if (pattern[j] == '\\') {
          if (++j >= n) return false;
        }
        out = NextUnit(pattern, j);
        return true;
      };
      bool closed = false;
      while (j < n) {
        if (pattern[j] == ']') {
          closed = true;
          ++j;
          break;
        }
        char32_t low, high;
        if (!take(low)) break;
        high = low;
        // A hyphen before the closing bracket is an ordinary character.
        if (j + 1 < n && pattern[j] == '-' && pattern[j + 1] != ']') {
          ++j;
          if (!take(high)) break;
        }
        ranges_.emplace_back(low, high);
      }
      // The whole pattern then fails, and compiled_ stays false, so Matches returns false.
      if (!closed) return false;
      set.set_end = static_cast<uint32_t>(ranges_.size());
      elements_.push_back(set);
      i = j;
    } else {
      elements_.push_back({Kind::kLiteral, false, NextUnit(pattern, i), 0, 0});
    }
  }
  // There is one stamp per element plus one for the end position, whose index is elements_.size().
  stamps_.assign(elements_.size() + 1, 0);
  generation_ = 0;
  compiled_ = true;
  return true;
}

bool CompiledPattern::InSet(const Element& element, char32_t c) const {
  bool found = false;
  for (uint32_t k = element.set_begin; k < element.set_end && !found; ++k) {
    found = ranges_[k].first <= c && c <= ranges_[k].second;
  }
  return found != element.negated;
}

bool CompiledPattern::Matches(std::string_view text) const {
  // The position stamps exist only for a compiled pattern.
  if (!compiled_) return false;
  const size_t end = elements_.size();
  uint32_t live[kMaxLive], next[kMaxLive];
  size_t live_count = 0, next_count = 0;

  // Adds a position and, behind a star, the position after it (the star matching nothing).
  auto add = [&](uint32_t* set, size_t& count, uint32_t position) {
    // A stamp equal to generation_ means the position is already in this step's set, so each
    // position enters a set at most once per character.
    while (count < kMaxLive && stamps_[position] != generation_) {
      stamps_[position] = generation_;
      set[count++] = position;
      // A star also makes the position after it live. For "*a", adding 0 adds 1 as well.
      if (position == end || elements_[position].kind != Kind::kStar) break;
      ++position;
    }
  };

  // Bumping generation_ makes every old stamp stale at once; on wraparound to 0 the stamps are
  // cleared so that none can look current.
  if (++generation_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    generation_ = 1;
  }
  add(live, live_count, 0);
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextUnit(text, i);
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
    next_count = 0;
    for (size_t k = 0; k < live_count; ++k) {
      uint32_t position = live[k];
      if (position == end) continue;
      const Element& element = elements_[position];
      switch (element.kind) {
        case Kind::kStar:
          // The star consumes the character and stays live.
          add(next, next_count, position);
          break;
        case Kind::kAny:
          add(next, next_count, position + 1);
          break;
        case Kind::kLiteral:
          if (element.ch == c) add(next, next_count, position + 1);
          break;
        case Kind::kSet:
          if (InSet(element, c)) add(next, next_count, position + 1);
          break;
      }
    }
    // With no live position, no rest of the text can match.
    if (next_count == 0) return false;
    std::copy(next, next + next_count, live);
    live_count = next_count;
  }
  for (size_t k = 0; k < live_count; ++k) {
    // The text matches only if the end position is live after its last character.
    if (live[k] == end) return true;
  }
  return false;
}

MaskMatcher::MaskMatcher(std::string_view mask) {
  complete_ = whole_.Compile(mask);
  if (!complete_) {
    ReportMissingBracket();
    return;
  }
  // "*" and "*.*" match every name, dotless ones included, without running the pattern.
  matches_all_ = mask == "*" || mask == "*.*";
  size_t dot = FirstDot(mask);
  if (dot == std::string_view::npos) return;
  CompiledPattern after;
  if (!after.Compile(mask.substr(dot + 1)) || !before_dot_.Compile(mask.substr(0, dot))) return;
  // Example: for "readme.*" the part "*" matches the empty string, so "readme" matches through
  // before_dot_; for "a.b" the part "b" does not, so there is no rule.
  has_dot_rule_ = after.Matches("");
}

bool MaskMatcher::Matches(std::string_view name) const {
  if (!complete_) return false;
  if (matches_all_ || whole_.Matches(name)) return true;
  return has_dot_rule_ && name.find('.') == std::string_view::npos && before_dot_.Matches(name);
}

int MMatchPatternI(std::string_view pattern, std::string_view text) {
  CompiledPattern compiled;
  if (!compiled.Compile(pattern)) {
    ReportMissingBracket();
    return 0;
  }
  return compiled.Matches(text) ? 1 : 0;
}

int MMatchMaskI(std::string_view mask, std::string_view name) {
  return MaskMatcher(mask).Matches(name) ? 1 : 0;
}

std::string QuoteNameAsMask(std::string_view name) {
  std::string mask;
  mask.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // A final dot is quoted so that the mask "abc\." matches only "abc." and not "abc" through the
    // dot rule.
    bool final_dot = c == '.' && i + 1 == name.size();
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' || final_dot) mask += '\\';
    mask += c;
  }
  return mask;
}

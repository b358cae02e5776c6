#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// File masks and the patterns they are made of. A pattern is matched exactly and case
// sensitively, character by character (a UTF-8 character is one, and so is each byte that
// is not part of one): "*" any run of characters, "?" any one character, "[...]" one character of
// a set (ranges such as A-Z, a leading "~" for the characters not in it, "\" quoting), "\"
// quoting the next character, every other character itself.

// 1 when the whole text matches the pattern, else 0. A "[" without its "]" writes
// "missing ]\n" as a diagnostic and matches nothing.
int MMatchPatternI(std::string_view pattern, std::string_view text);

// 1 when the name matches the mask under the DOS rule: the whole name against the whole
// mask, or, for a name without a dot and a mask with one whose part after its first dot
// matches the empty text, the name against the part before that dot ("*.*" and READ*.*
// match README). A dot quoted with "\" does not count for this rule.
int MMatchMaskI(std::string_view mask, std::string_view name);

// A name as a mask that selects that one name: "* ? [ ] \" and a final "." are quoted.
std::string QuoteNameAsMask(std::string_view name);

// A pattern made ready for matching many texts.
class CompiledPattern {
 public:
  // False when a "[" lacks its "]".
  bool Compile(std::string_view pattern);
  // False for a pattern that is not compiled or failed to compile.
  bool Matches(std::string_view text) const;

 private:
  enum class Kind : uint8_t { kLiteral, kAny, kStar, kSet };
  struct Element {
    Kind kind;
    bool negated;
    char32_t ch;
    uint32_t set_begin, set_end;  // ranges_[set_begin, set_end)
  };
  bool InSet(const Element& element, char32_t c) const;

  std::vector<Element> elements_;
  std::vector<std::pair<char32_t, char32_t>> ranges_;
  mutable std::vector<uint32_t> stamps_;
  mutable uint32_t generation_ = 0;
  bool compiled_ = false;
};

// A mask made ready for matching many names with MMatchMaskI's rule. An incomplete mask
// (a "[" without "]") writes "missing ]\n" once, when it is made, and matches nothing.
class MaskMatcher {
 public:
  explicit MaskMatcher(std::string_view mask);
  bool complete() const { return complete_; }
  bool Matches(std::string_view name) const;

 private:
  bool complete_ = false;
  bool matches_all_ = false;  // "*" or "*.*": spares matching each name of a large directory
  bool has_dot_rule_ = false;
  CompiledPattern whole_;
  CompiledPattern before_dot_;
};

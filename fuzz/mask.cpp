// Any pattern, mask and name: the one-shot matchers against the compiled ones, and
// both against a plain backtracking matcher wherever the live-position limit cannot
// bite.

#include "platform/mask.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_packages.h"
#include "platform/diagnostic.h"

namespace {

void Check(bool ok, const char* what, const std::string& pattern, const std::string& text) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s (pattern %zu bytes, text %zu bytes)\n", what, pattern.size(),
                 text.size());
    std::abort();
  }
}

// The pattern language read straight from its description: a set is "[" with an
// optional "~", then characters or ranges (each end "\"-quotable, a "-" before the
// "]" ordinary) up to "]". Elements go into a list; nullopt for a "[" without "]".
struct Element {
  explicit Element(char k) : kind(k) {}
  char kind;  // 'c' literal, '?' any, '*' star, '[' set
  // The code point of a 'c' element only.
  char32_t ch = 0;
  bool negated = false;
  // Inclusive low-high pairs of a '[' element; a single character is a pair with both ends equal.
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

// A text as its characters: each UTF-8 character (shortest form, no surrogates, at most
// U+10FFFF) as its code point, each other byte as 0x110000 + the byte.
std::u32string Characters(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Lead bytes 0xC2-0xDF, 0xE0-0xEF and 0xF0-0xF4 announce 1, 2 or 3 continuation bytes; any
    // other byte (ASCII, a stray continuation, 0xC0, 0xC1, 0xF5 up) is taken alone.
    int more = b >= 0xF0 && b <= 0xF4   ? 3
               : b >= 0xE0 && b <= 0xEF ? 2
               : b >= 0xC2 && b <= 0xDF ? 1
                                        : 0;
    char32_t cp = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : b & 0x1F;
    bool ok = more > 0;
    for (int k = 1; ok && k <= more; ++k) {
      // A sequence cut off by the end of the text falls back to its lead byte alone.
      if (i + k >= text.size()) {
        ok = false;
        break;
      }
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t min = more == 3 ? 0x10000 : more == 2 ? 0x800 : 0x80;
    // Overlong forms fail the per-length minimum: E0 80 80 decodes to 0, below 0x800, so E0 is
    // taken alone.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out += cp;
      i += more + 1;
    } else {
      // ASCII keeps its value; any other lone byte lands above U+10FFFF so that it never equals a
      // real character, e.g. 0xFF becomes 0x1100FF.
      out += b < 0x80 ? char32_t{b} : char32_t{0x110000} + b;
      ++i;
    }
  }
  return out;
}

// Appends the elements of a decoded pattern and returns false only for a set that never reaches
// its "]".
bool Parse(const std::u32string& p, std::vector<Element>* out) {
  for (size_t i = 0; i < p.size();) {
    char32_t c = p[i];
    if (c == '*' || c == '?') {
      out->push_back(Element(c == '*' ? '*' : '?'));
      ++i;
    } else if (c == '\\') {
      Element e('c');
      // A trailing backslash is a literal backslash; i += 2 then passes the end and stops the
      // loop.
      e.ch = i + 1 < p.size() ? p[i + 1] : U'\\';
      out->push_back(e);
      i += 2;
    } else if (c == '[') {
      Element e('[');
      size_t j = i + 1;
      // A "~" right after "[" negates the set.
      if (j < p.size() && p[j] == '~') e.negated = true, ++j;
      bool closed = false;
      // Reads one set character, skipping a quoting backslash; false when the pattern ends first.
      auto take = [&](char32_t* ch) {
        if (j < p.size() && p[j] == '\\') ++j;
        if (j >= p.size()) return false;
        *ch = p[j++];
        return true;
      };
      while (j < p.size()) {
        if (p[j] == ']') {
          closed = true;
          ++j;
          break;
        }
        char32_t low, high;
        if (!take(&low)) break;
        high = low;
        // A "-" makes a range only when something other than "]" follows: "[a-]" holds 'a' and '-'
        // as single characters, and "[]" is an empty set.
        if (j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']') {
          ++j;
          if (!take(&high)) break;
        }
        e.ranges.emplace_back(low, high);
      }
      if (!closed) return false;
      out->push_back(std::move(e));
      i = j;
    } else {
      Element e('c');
      e.ch = c;
      out->push_back(e);
      ++i;
    }
  }
  return true;
}

// Memoised match of elements from k against text from i; each memo cell is -1 unknown, 0 or 1 for
// one (k, i) pair, so the work is bounded by their product.
bool Match(const std::vector<Element>& p, size_t k, const std::u32string& t, size_t i,
           std::vector<signed char>& memo) {
  signed char& m = memo[k * (t.size() + 1) + i];
  if (m >= 0) return m;
  bool r;
  if (k == p.size()) {
    r = i == t.size();
  } else if (p[k].kind == '*') {
    // A star first matches nothing, then consumes one character and stays on the same element.
    r = Match(p, k + 1, t, i, memo) || (i < t.size() && Match(p, k, t, i + 1, memo));
  } else if (i == t.size()) {
    r = false;
  } else {
    const char32_t c = t[i];
    bool one = p[k].kind == '?' || (p[k].kind == 'c' && p[k].ch == c);
    if (p[k].kind == '[') {
      bool in = false;
      for (auto [low, high] : p[k].ranges) in = in || (low <= c && c <= high);
      // Negation flips membership: "[~a]" matches any one character except 'a'.
      one = in != p[k].negated;
    }
    r = one && Match(p, k + 1, t, i + 1, memo);
  }
  m = r;
  return r;
}

// -1 when the pattern is incomplete or too long to compare, else 0 or 1.
int Reference(const std::string& pattern_bytes, const std::string& text_bytes) {
  const std::u32string pattern = Characters(pattern_bytes);
  const std::u32string text = Characters(text_bytes);
  std::vector<Element> elements;
  // A pattern without its "]" compares as matching nothing.
  if (!Parse(pattern, &elements)) return 0;
  if (elements.size() >= 139) return -1;
  // One cell per element position and per text position, each counting the end.
  std::vector<signed char> memo((elements.size() + 1) * (text.size() + 1), -1);
  return Match(elements, 0, text, 0, memo) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzPackages();
  SetDiagnosticLog("/dev/null");  // every incomplete pattern says "missing ]"
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputScope scope;
  FuzzedDataProvider input(data, size);
  // Pattern and text take at most 300 bytes each; the rest of the input is the name.
  std::string pattern = input.ConsumeRandomLengthString(300);
  std::string text = input.ConsumeRandomLengthString(300);
  std::string name = input.ConsumeRemainingBytesAsString();

  // The one-shot match must equal compiling then matching, and a failed compile must leave the
  // compiled pattern matching nothing.
  int matched = MMatchPatternI(pattern, text);
  CompiledPattern compiled;
  bool complete = compiled.Compile(pattern);
  Check(matched == (complete && compiled.Matches(text)), "compiled and one-shot patterns disagree",
        pattern, text);
  Check(complete || !compiled.Matches(text), "an incomplete pattern matched", pattern, text);
  CompiledPattern never_compiled;
  Check(!never_compiled.Matches(text), "a pattern never compiled matched", pattern, text);
  int expected = Reference(pattern, text);
  // Compared only where the reference gave an answer.
  Check(expected < 0 || matched == expected, "pattern match differs from the reference", pattern,
        text);

  // The mask form of the same pattern must agree on completeness and with its one-shot form, and
  // must accept every name the pattern form matches.
  MaskMatcher mask(pattern);
  Check(mask.complete() == complete, "mask and pattern disagree on completeness", pattern, name);
  Check(MMatchMaskI(pattern, name) == (mask.Matches(name) ? 1 : 0),
        "compiled and one-shot masks disagree", pattern, name);
  Check(!complete || !MMatchPatternI(pattern, name) || mask.Matches(name),
        "a mask refuses a name its pattern matches", pattern, name);

  // Quoting must turn any name into a mask that matches exactly that name.
  std::string quoted = QuoteNameAsMask(name);
  Check(MMatchMaskI(quoted, name) == 1, "a quoted name does not match itself", quoted, name);
  return 0;
}

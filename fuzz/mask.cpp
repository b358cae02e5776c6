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
  unsigned char ch = 0;
  bool negated = false;
  std::vector<std::pair<unsigned char, unsigned char>> ranges;
};

bool Parse(const std::string& p, std::vector<Element>* out) {
  for (size_t i = 0; i < p.size();) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '*' || c == '?') {
      out->push_back(Element(static_cast<char>(c)));
      ++i;
    } else if (c == '\\') {
      Element e('c');
      e.ch = i + 1 < p.size() ? static_cast<unsigned char>(p[i + 1]) : '\\';
      out->push_back(e);
      i += 2;
    } else if (c == '[') {
      Element e('[');
      size_t j = i + 1;
      if (j < p.size() && p[j] == '~') e.negated = true, ++j;
      bool closed = false;
      auto take = [&](unsigned char* ch) {
        if (j < p.size() && p[j] == '\\') ++j;
        if (j >= p.size()) return false;
        *ch = static_cast<unsigned char>(p[j++]);
        return true;
      };
      while (j < p.size()) {
        if (p[j] == ']') {
          closed = true;
          ++j;
          break;
        }
        unsigned char low, high;
        if (!take(&low)) break;
        high = low;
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

bool Match(const std::vector<Element>& p, size_t k, const std::string& t, size_t i,
           std::vector<signed char>& memo) {
  signed char& m = memo[k * (t.size() + 1) + i];
  if (m >= 0) return m;
  bool r;
  if (k == p.size()) {
    r = i == t.size();
  } else if (p[k].kind == '*') {
    r = Match(p, k + 1, t, i, memo) || (i < t.size() && Match(p, k, t, i + 1, memo));
  } else if (i == t.size()) {
    r = false;
  } else {
    unsigned char c = static_cast<unsigned char>(t[i]);
    bool one = p[k].kind == '?' || (p[k].kind == 'c' && p[k].ch == c);
    if (p[k].kind == '[') {
      bool in = false;
      for (auto [low, high] : p[k].ranges) in = in || (low <= c && c <= high);
      one = in != p[k].negated;
    }
    r = one && Match(p, k + 1, t, i + 1, memo);
  }
  m = r;
  return r;
}

// -1 when the pattern is incomplete or too long to compare, else 0 or 1.
int Reference(const std::string& pattern, const std::string& text) {
  std::vector<Element> elements;
  if (!Parse(pattern, &elements)) return 0;
  if (elements.size() >= 139) return -1;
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
  std::string pattern = input.ConsumeRandomLengthString(300);
  std::string text = input.ConsumeRandomLengthString(300);
  std::string name = input.ConsumeRemainingBytesAsString();

  int matched = MMatchPatternI(pattern, text);
  CompiledPattern compiled;
  bool complete = compiled.Compile(pattern);
  Check(matched == (complete && compiled.Matches(text)), "compiled and one-shot patterns disagree",
        pattern, text);
  Check(complete || !compiled.Matches(text), "an incomplete pattern matched", pattern, text);
  CompiledPattern never_compiled;
  Check(!never_compiled.Matches(text), "a pattern never compiled matched", pattern, text);
  int expected = Reference(pattern, text);
  Check(expected < 0 || matched == expected, "pattern match differs from the reference", pattern,
        text);

  MaskMatcher mask(pattern);
  Check(mask.complete() == complete, "mask and pattern disagree on completeness", pattern, name);
  Check(MMatchMaskI(pattern, name) == (mask.Matches(name) ? 1 : 0),
        "compiled and one-shot masks disagree", pattern, name);
  Check(!complete || !MMatchPatternI(pattern, name) || mask.Matches(name),
        "a mask refuses a name its pattern matches", pattern, name);

  std::string quoted = QuoteNameAsMask(name);
  Check(MMatchMaskI(quoted, name) == 1, "a quoted name does not match itself", quoted, name);
  return 0;
}

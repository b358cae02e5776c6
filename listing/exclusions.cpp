/*
 * Keeps the program-wide exclusion patterns and their compiled MaskMatchers in one static state
 * built on first use. List texts are split into trimmed patterns and joined back with quoting.
 * Installing checks every pattern for completeness first, then replaces the matchers under an
 * exclusive lock, while IsExcludedName matches under a shared lock.
 */
#include "listing/exclusions.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "platform/mask.h"

namespace {

struct ExclusionState {
  std::vector<std::string> patterns;
  std::vector<std::unique_ptr<MaskMatcher>> matchers;
  // Background comparisons match names while the main thread may install new patterns.
  std::shared_mutex matchers_lock;
};

ExclusionState& State() {
  static ExclusionState state;
  return state;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

void AddTrimmed(std::string_view piece, std::vector<std::string>& patterns) {
  size_t begin = 0;
  size_t end = piece.size();
  while (begin < end && IsBlank(piece[begin])) ++begin;
  // A quoted blank at the end belongs to the pattern.
  while (end > begin && IsBlank(piece[end - 1]) && !(end - begin >= 2 && piece[end - 2] == '\\')) {
    --end;
  }
  // A piece of blanks alone adds no pattern.
  if (end > begin) patterns.emplace_back(piece.substr(begin, end - begin));
}

// The pattern is compiled without a matcher's diagnostic: completeness is checked here.
bool IsComplete(const std::string& pattern) {
  CompiledPattern compiled;
  return compiled.Compile(pattern);
}

}  // namespace

std::vector<std::string> SplitExclusionText(std::string_view text) {
  std::vector<std::string> patterns;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping the quoted character keeps "\;" from splitting: "a\;b; c" gives "a\;b" and "c".
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == ';') {
      AddTrimmed(text.substr(start, i - start), patterns);
      start = i + 1;
    }
  }
  // A separator at the very end leaves no last piece.
  if (start < text.size()) AddTrimmed(text.substr(start), patterns);
  return patterns;
}

std::string ExclusionText(const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) {
    if (!text.empty()) text += ';';
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '\\') {
        // A final backslash stands for itself; doubled, it quotes no separator.
        text += '\\';
        text += i + 1 < pattern.size() ? pattern[++i] : '\\';
        continue;
      }
      // A bare separator is quoted, so "a;b" is written as "a\;b".
      if (pattern[i] == ';') text += '\\';
      text += pattern[i];
    }
  }
  return text;
}

int FindIncompletePatternI(const std::vector<std::string>& patterns) {
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (!IsComplete(patterns[i])) return static_cast<int>(i);
  }
  return -1;
}

int InstallExclusionsI(const std::vector<std::string>& patterns) {
  // Checked before anything changes, so a failure leaves the old patterns and matchers in place.
  if (FindIncompletePatternI(patterns) >= 0) return 1;
  ExclusionState& state = State();
  state.patterns = patterns;
  std::unique_lock<std::shared_mutex> lock(state.matchers_lock);
  state.matchers.clear();
  for (const std::string& pattern : patterns) {
    // One matcher per pattern in pattern order; an empty list leaves none, so no name is excluded.
    state.matchers.push_back(std::make_unique<MaskMatcher>(pattern));
  }
  return 0;
}

const std::vector<std::string>& InstalledExclusions() {
  return State().patterns;
}

bool ExclusionsInForce() {
  return !State().patterns.empty();
}

bool IsExcludedName(std::string_view name) {
  ExclusionState& state = State();
  std::shared_lock<std::shared_mutex> lock(state.matchers_lock);
  for (const auto& matcher : state.matchers) {
    if (matcher->Matches(name)) return true;
  }
  return false;
}

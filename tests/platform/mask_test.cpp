/*
 * Tests the name-mask matcher. MMatchMaskI applies the DOS rule: "*.*" selects every name, and
 * "*." selects only names without a dot. MMatchPatternI matches the whole text literally with no
 * such rule, and MaskMatcher and CompiledPattern are the prepared forms of the same matching.
 * Brackets take ranges, a leading "~" negates a set and a backslash makes the next character
 * literal. A UTF-8 character or a stray byte counts as one character. An unclosed bracket matches
 * nothing and writes "missing ]" to the diagnostic log.
 */
#include "platform/mask.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/diagnostic.h"
#include "support/temp_tree.h"

namespace mask_test {

// expected is 1 for a match and 0 for none, the values the match functions return.
struct MaskCase {
  const char* mask;
  const char* name;
  int expected;
};

// Reading the table: "[~A]*" rejects names starting with A, "[A-]" and "[-A]" take the dash
// literally, a reversed range such as "[C-A]" matches nothing, "[]" matches nothing and "[~]"
// matches any one character. "?.TXT" matches "\xC3\x89.TXT" because the two UTF-8 bytes are a
// single character.
TEST(MaskTest, MatchesNamesUnderTheDosRule) {
  const MaskCase cases[] = {
      {"*.*", "NAME", 1},
      {"*.*", "NAME.EXT", 1},
      {"*.", "NAME", 1},
      {"*.", "NAME.EXT", 0},
      {"[A-C]*", "BOOK", 1},
      {"[A-C]*", "DOOR", 0},
      {"[~A]*", "BOOK", 1},
      {"[~A]*", "APPLE", 0},
      {"READ*.*", "README", 1},
      {"READ*.*", "READ.ME", 1},
      {"*.TXT", "README", 0},
      {"*.TXT", "A.TXT", 1},
      {"*.TXT", "A.TXT.BAK", 0},
      {"*.txt", "A.TXT", 0},  // exact case
      {"?", "A", 1},
      {"?", "", 0},
      {"?", "AB", 0},
      {"A*B*C", "AXXBYYC", 1},
      {"A*B*C", "AXXBYY", 0},
      {"A**C", "AC", 1},
      {"*", "", 1},
      {"*.*", ".GIT", 1},
      {"*.*", "", 1},
      {"[-A]", "-", 1},
      {"[A-]", "-", 1},
      {"[A-]", "B", 0},
      {"[\\]]", "]", 1},
      {"[\\-]", "-", 1},
      {"[~\\]]", "]", 0},
      {"[A-CX-Z]", "Y", 1},
      {"[A-CX-Z]", "M", 0},
      {"[C-A]", "B", 0},
      {"[]", "A", 0},
      {"[~]", "A", 1},
      {"A\\*", "A*", 1},
      {"A\\*", "AB", 0},
      {"~A", "~A", 1},
      {"NAME.\\*", "NAME", 0},
      {"\x82*", "\x82T\x90", 1},     // bytes outside UTF-8 compare as themselves
      {"?.TXT", "\xC3\x89.TXT", 1},  // a UTF-8 character is one character
      {"??.TXT", "\xE4\xB8\xAD\xE6\x96\x87.TXT", 1},
      {"?.TXT", "\xE4\xB8\xAD\xE6\x96\x87.TXT", 0},
      {"\xE4\xB8\xAD*", "\xE4\xB8\xAD\xE6\x96\x87.TXT", 1},
      {"[\xC3\x80-\xC3\x9D]T", "\xC3\x89T", 1},  // a range of characters: À-Ý holds É
      {"[\xC3\x80-\xC3\x9D]T", "\xC3\xA9T", 0},
      {"[~\xC3\x89]", "\xC3\x89", 0},
      {"?", "\xFF", 1},  // a stray byte is one character too
      {"?", "\xC3", 1},
      {"[\x80-\x9F]*", "\x90X", 1},
      {"[\x80-\x9F]*", "AX", 0},
  };
  // The mask and the name are both streamed, so a failure shows which pair went wrong.
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MMatchMaskI(c.mask, c.name), c.expected) << c.mask << " vs " << c.name;
  }
}

TEST(MaskTest, StarMasksSelectEveryName) {
  for (const char* mask : {"*", "*.*"}) {
    MaskMatcher matcher(mask);
    // The list covers an empty name, the dot entries, several dots, a leading dot, a trailing dot
    // and bytes that are not UTF-8.
    for (const char* name : {"", ".", "..", "A", "A.B.C", ".HIDDEN", "END.", "\x80\xFF"}) {
      EXPECT_TRUE(matcher.Matches(name)) << mask << " " << name;
    }
  }
  // Close relatives still follow the rule.
  EXPECT_FALSE(MaskMatcher("*.?").Matches("A.BC"));
  EXPECT_FALSE(MaskMatcher("**.").Matches("A.B"));
}

// Without the DOS rule, "*.*" and "*." need a literal dot, so "NAME" matches neither.
TEST(MaskTest, PatternMatchesTheWholeTextOnly) {
  const MaskCase cases[] = {
      {"A", "AB", 0}, {"*.*", "NAME", 0}, {"*.", "NAME", 0}, {"AB", "AB", 1}, {"*B", "AAB", 1},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MMatchPatternI(c.mask, c.name), c.expected) << c.mask << " vs " << c.name;
  }
}

TEST(MaskTest, FollowsAtMost140Positions) {
  // After the star every "?" keeps one more position live; the 141st is not followed.
  std::string fits = "*" + std::string(120, '?');
  std::string beyond = "*" + std::string(150, '?');
  EXPECT_EQ(MMatchPatternI(fits, std::string(120, 'X')), 1);
  EXPECT_EQ(MMatchPatternI(beyond, std::string(150, 'X')), 0);
  // Without a star only one position is live at a time, so a long run of "?" alone stays within
  // the limit.
  EXPECT_EQ(MMatchPatternI(std::string(150, '?'), std::string(150, 'X')), 1);
}

// Points the diagnostic log at a scratch file for each test so Log() sees only that test's lines;
// TearDown clears the path again.
class MissingBracketTest : public testing::Test {
 protected:
  void SetUp() override { SetDiagnosticLog(tree_.Path("log")); }
  void TearDown() override { SetDiagnosticLog(""); }
  std::string Log() const { return tree_.Read("log"); }
  TempTree tree_;
};

TEST_F(MissingBracketTest, MatchesNothingAndSaysSo) {
  EXPECT_EQ(MMatchMaskI("[AB", "A"), 0);
  // The failed match returns 0 rather than treating "[AB" as literal text, and adds one line to
  // the log.
  EXPECT_EQ(Log(), "missing ]\n");
  EXPECT_EQ(MMatchPatternI("X[A-", "XA"), 0);
  // Each failed call appends its own line, so two calls leave two lines.
  EXPECT_EQ(Log(), "missing ]\nmissing ]\n");
}

TEST_F(MissingBracketTest, PreparedMaskSaysItOnce) {
  MaskMatcher matcher("*.[CH");
  // The message comes when the mask is prepared, so two later Matches calls add nothing to the
  // log.
  EXPECT_FALSE(matcher.complete());
  EXPECT_FALSE(matcher.Matches("A.C"));
  EXPECT_FALSE(matcher.Matches("B"));
  EXPECT_EQ(Log(), "missing ]\n");
}

// Each compiled case first builds a good "*" pattern so that stale state exists, then fails a
// compile on top of it; a never-compiled object must also match nothing, even "".
TEST_F(MissingBracketTest, UncompiledPatternMatchesNothing) {
  // A failed compile leaves no position stamps behind; matching must not read them.
  struct Case {
    const char* pattern;  // null: never compiled
    const char* text;
  } cases[] = {{nullptr, ""}, {nullptr, "A"}, {"[A", "A"}, {"AB[C", "ABC"}, {"*[", ""}};
  for (const Case& c : cases) {
    CompiledPattern compiled;
    if (c.pattern != nullptr) {
      ASSERT_TRUE(compiled.Compile("*"));
      EXPECT_FALSE(compiled.Compile(c.pattern));
    }
    EXPECT_FALSE(compiled.Matches(c.text))
        << (c.pattern ? c.pattern : "(none)") << " vs " << c.text;
  }
}

// Each name holds characters a mask would treat as special, or forms the DOS rule would widen,
// such as a trailing dot or a missing extension.
TEST(MaskTest, QuotedNameSelectsOnlyItself) {
  struct Case {
    const char* name;
    const char* other;
  } cases[] = {
      {"PHOTO[1].JPG", "PHOTO1.JPG"},
      {"A*B", "AXB"},
      {"WHAT?", "WHATS"},
      {"BACK\\SLASH", "BACKSLASH"},
      {"FOO.", "FOO"},
      {"README", "README.TXT"},
      {"[~A]", "B"},
      {"NOTES.*", "NOTES"},
  };
  for (const Case& c : cases) {
    std::string mask = QuoteNameAsMask(c.name);
    EXPECT_EQ(MMatchMaskI(mask, c.name), 1) << mask;
    // The quoted mask must not match the neighbour the raw name would select as a mask.
    EXPECT_EQ(MMatchMaskI(mask, c.other), 0) << mask << " vs " << c.other;
  }
  // Brackets are escaped with a backslash and ordinary characters stay as they are.
  EXPECT_EQ(QuoteNameAsMask("PHOTO[1].JPG"), "PHOTO\\[1\\].JPG");
}

}  // namespace mask_test

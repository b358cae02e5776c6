/*
 * Checks how exclusion patterns are parsed, joined and applied. One part splits a
 * semicolon-separated text into patterns. Another joins patterns back into such a text, matches
 * names against the installed list, and refuses patterns with an unclosed bracket. Each test
 * installs its list through a ScopedExclusions, whose installed() gives the install result. The
 * round-trip test keeps two of them alive at once, and each check runs against the most recently
 * installed one.
 */
#include "listing/exclusions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_exclusions.h"

namespace exclusions_test {

using Patterns = std::vector<std::string>;

// A backslash quotes the next character, so "A\\;B" keeps its semicolon while "A\\\\;B" splits
// after the doubled backslash. Whitespace around a piece is trimmed, but a quoted trailing space
// survives, and empty pieces are dropped.
TEST(Exclusions, ListTextsSplitAtUnquotedSemicolons) {
  struct Case {
    const char* text;
    Patterns patterns;
  } cases[] = {
      {"", {}},
      {" ; ;", {}},
      {"*.O", {"*.O"}},
      {"*.O;*.TMP", {"*.O", "*.TMP"}},
      {"  *.O ;\t.GIT  ", {"*.O", ".GIT"}},
      {"A\\;B;C", {"A\\;B", "C"}},
      {"A\\\\;B", {"A\\\\", "B"}},
      {"TRAIL\\ ;X", {"TRAIL\\ ", "X"}},
      {"MY FILE;", {"MY FILE"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitExclusionText(c.text), c.patterns) << c.text;
  }
}

TEST(Exclusions, AListTextSplitsBackIntoTheSamePatterns) {
  const Patterns cases[] = {
      {},
      {"*.O"},
      {"*.O", ".GIT", "[AB]*"},
      {"A;B"},    // a bare ";" from an option
      {"A\\;B"},  // quoted already
      {"END\\"},  // a final backslash stands for itself
      {"X\\\\", "Y"},
  };
  for (const Patterns& patterns : cases) {
    const std::string text = ExclusionText(patterns);
    Patterns back = SplitExclusionText(text);
    ASSERT_EQ(back.size(), patterns.size()) << text;
    // The same names match before and after the round trip.
    for (size_t i = 0; i < patterns.size(); ++i) {
      // The names hold a literal semicolon and trailing backslashes, so any quoting lost or added
      // by the round trip changes a match result.
      for (const char* name : {"A;B", "END\\", "X\\", "Y", "A.O", ".GIT", "BX"}) {
        ScopedExclusions before({patterns[i]});
        const bool excluded = IsExcludedName(name);
        ScopedExclusions after({back[i]});
        EXPECT_EQ(IsExcludedName(name), excluded) << text << " " << name;
      }
    }
  }
  // A bare semicolon inside a pattern is written back quoted, so "A;B" joins as "A\\;B" after the
  // plain "*.O".
  EXPECT_EQ(ExclusionText({"*.O", "A;B"}), "*.O;A\\;B");
}

TEST(Exclusions, NamesMatchUnderTheMaskRule) {
  // An installed() of 0 means the list was accepted.
  ScopedExclusions scoped({"*.O", ".GIT", "BUILD*.*", "[~A-M]?.TXT"});
  ASSERT_EQ(scoped.installed(), 0);
  EXPECT_TRUE(ExclusionsInForce());
  struct Case {
    const char* name;
    bool excluded;
  } cases[] = {
      {"MAIN.O", true},      {"MAIN.OBJ", false}, {"MAIN.C", false},     {".GIT", true},
      {".GITIGNORE", false}, {"BUILD", true},     {"BUILD-X.LOG", true}, {"REBUILD", false},
      {"ZZ.TXT", true},      {"AZ.TXT", false},   {"main.o", false},  // DOS names are upper case
  };
  for (const Case& c : cases) EXPECT_EQ(IsExcludedName(c.name), c.excluded) << c.name;
}

TEST(Exclusions, AnIncompletePatternIsRefusedAndTheListKept) {
  ScopedExclusions scoped({"*.O"});
  // Index 1 is the first pattern with an unclosed bracket. In the next line a quoted bracket and
  // "[]]" both count as complete, giving -1.
  EXPECT_EQ(FindIncompletePatternI({"*.O", "[AB", "C"}), 1);
  EXPECT_EQ(FindIncompletePatternI({"*.O", "\\[AB", "[]]"}), -1);
  // A nonzero result means the list was refused, and the list installed before stays in force, as
  // the next three lines check.
  EXPECT_NE(InstallExclusionsI({"*.TMP", "X[Y"}), 0);
  EXPECT_EQ(InstalledExclusions(), Patterns{"*.O"});
  EXPECT_TRUE(IsExcludedName("A.O"));
  EXPECT_FALSE(IsExcludedName("A.TMP"));
}

TEST(Exclusions, NoneAreInForceByDefaultOrAfterAnEmptyList) {
  EXPECT_FALSE(ExclusionsInForce());
  EXPECT_FALSE(IsExcludedName("ANY.O"));
  {
    ScopedExclusions scoped({"*"});
    EXPECT_TRUE(IsExcludedName("ANY.O"));
    // An empty list installs without error and switches exclusions off entirely, even inside the
    // outer scope that installed "*".
    EXPECT_EQ(InstallExclusionsI({}), 0);
    EXPECT_FALSE(ExclusionsInForce());
    EXPECT_FALSE(IsExcludedName("ANY.O"));
  }
}

}  // namespace exclusions_test

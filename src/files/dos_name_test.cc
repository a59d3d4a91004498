/*
 * Pins down the DOS name rules with fixed examples: a table of pattern and name pairs for the
 * wildcard match, then direct checks of case conversion and path splitting. Accented letters are
 * written as code page 437 byte escapes, so the results don't depend on the encoding of the
 * source.
 */
#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace meldix::files {
namespace {

TEST(MatchesPatternTest, AppliesTheWildcardsFieldByField) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // The near misses matter most: GRABC.DA is shorter than a literal extension, GRABC.DATA longer,
  // and A.B.SDR matches because the split is at the last dot, leaving "A.B" to the '*'.
  const Case cases[] = {
      {"gr******.dat", "GRSAMPLE.DAT", true},
      {"gr******.dat", "GR.DAT", true},
      {"gr******.dat", "GRANDMOTHERS.DAT", true},
      {"gr******.dat", "grabc.Dat", true},
      {"gr******.dat", "GRABC.NAM", false},
      {"gr******.dat", "SAMPLE.DAT", false},
      {"gr******.dat", "G.DAT", false},
      {"gr******.dat", "GRABC", false},
      {"gr******.dat", "GRABC.DATA", false},
      {"gr******.dat", "GRABC.DA", false},
      {"********.sdr", "CLIPART.SDR", true},
      {"********.sdr", "A.B.SDR", true},
      {"????.nam", "AB.NAM", true},
      {"????.nam", "ABCD.NAM", true},
      {"????.nam", "ABCDE.NAM", false},
      {"a?c.x", "ABC.X", true},
      {"a?c.x", "AC.X", false},
      {"abc.dat", "ABC.DAT", true},
      {"abc.dat", "ABCD.DAT", false},
      {"*.*", "ANYTHING.AT", true},
      {"*.*", "NOEXT", true},
      {"*", "NOEXT", true},
      {"*", "WITH.EXT", false},
  };
  for (const Case& c : cases) {
    // Names the failing pair, since the expectation's line is the same for the whole table.
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
  }
}

TEST(DosNameTest, FoldsLettersOfBothCasesAndComparesExtensionsWithoutCase) {
  // Ä folds to ä and é rises to É; ╔, â and ß have no other case.
  EXPECT_EQ(FoldCase("GrAbC.NaM\x8E\xC9\x83\xE1"), "grabc.nam\x84\xC9\x83\xE1");
  // The characters @, [, ` and { border the ASCII letter ranges, so a range test that is off by
  // one would change them.
  EXPECT_EQ(UpperCase("caf\x82.sdr\x84\x83@[`{"), "CAF\x90.SDR\x8E\x83@[`{");
  EXPECT_TRUE(MatchesPattern("*.sdr", "CAF\x90.SDR"));
  EXPECT_TRUE(MatchesPattern("caf\x90.*", "caf\x82.sdr"));
}

TEST(DosNameTest, SplitsAtEitherSeparator) {
  // The doubled slash encloses an empty piece that must not appear among the components.
  const PathComponents relative = SplitPath("clips\\sub//GRABC.NAM");
  EXPECT_FALSE(relative.absolute);
  EXPECT_FALSE(relative.trailing_separator);
  EXPECT_EQ(relative.components, (std::vector<std::string>{"clips", "sub", "GRABC.NAM"}));
  const PathComponents absolute = SplitPath("\\tmp/clips\\");
  EXPECT_TRUE(absolute.absolute);
  EXPECT_TRUE(absolute.trailing_separator);
  EXPECT_EQ(absolute.components, (std::vector<std::string>{"tmp", "clips"}));
}

}  // namespace
}  // namespace meldix::files

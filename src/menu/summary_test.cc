/*
 * Checks the summary wording for each kind of end but a cancel, and the breaking of long lines at
 * blanks. Both tests run through tables of cases, and the second ends by feeding a real summary
 * into the breaker, as the menu does.
 */
#include "menu/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace meldix::menu {
namespace {

using catalogue::ConversionOutcome;
using End = ConversionOutcome::End;

TEST(SummaryLine, SaysWhatTheConversionWrote) {
  struct Case {
    ConversionOutcome outcome;
    std::string line;
  };
  // The total stands before the number written: 12, 11 reads "11 of 12". In that form the noun
  // follows the total, hence "0 of 1 graphic" but "0 of 3 graphics". The picture cases leave the
  // paths out, as their line names no file.
  const Case cases[] = {
      {{End::kLibrary, 12, 12, "birth.sdr", "birth.shp"},
       "12 graphics written to birth.sdr and birth.shp"},
      {{End::kLibrary, 1, 1, "x.sdr", "x.shp"}, "1 graphic written to x.sdr and x.shp"},
      {{End::kLibrary, 0, 0, "none.sdr", "none.shp"},
       "0 graphics written to none.sdr and none.shp"},
      {{End::kLibrary, 12, 11, "grbirds.nam", "grbirds.dat"},
       "11 of 12 graphics written to grbirds.nam and grbirds.dat; 1 cannot be converted"},
      {{End::kLibrary, 1, 0, "grx.nam", "grx.dat"},
       "0 of 1 graphic written to grx.nam and grx.dat; 1 cannot be converted"},
      {{End::kLibrary, 3, 0, "grx.nam", "grx.dat"},
       "0 of 3 graphics written to grx.nam and grx.dat; 3 cannot be converted"},
      {{End::kPictures, 12, 12}, "12 pictures written"},
      {{End::kPictures, 1, 1}, "1 picture written"},
      {{End::kPictures, 0, 0}, "0 pictures written"},
      {{End::kNoLibrary}, "No library converted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SummaryLine(c.outcome), c.line);
  }
}

TEST(BrokenAtBlanks, BreaksALongLineBetweenWordsOnly) {
  using Rows = std::vector<std::string>;
  struct Case {
    std::string line;
    Rows rows;
  };
  // At width 9, the twelve letters have no blank within reach, so the break moves to the first
  // blank after them, or the word is left whole when there is none.
  const Case cases[] = {
      {"", {""}},
      {"aaaa bbbb", {"aaaa bbbb"}},  // exactly the width
      {"aaaa bbbb cc", {"aaaa bbbb", "cc"}},
      {"aaaaaaaaaaaa bb", {"aaaaaaaaaaaa", "bb"}},
      {"aaaaaaaaaaaa", {"aaaaaaaaaaaa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(BrokenAtBlanks(c.line, 9), c.rows);
  }
  // The longest summary of a library: every row fits the screen's 80 columns.
  const Rows rows = BrokenAtBlanks(
      SummaryLine({End::kLibrary, 32767, 12345, "grabcdef.nam", "grabcdef.dat"}), 80);
  // 32767 - 12345 leaves 20422. The first row ends with "cannot" at 78 bytes; " be" would make it
  // 81.
  EXPECT_EQ(rows, (Rows{"12345 of 32767 graphics written to grabcdef.nam and grabcdef.dat; 20422 "
                        "cannot",
                        "be converted"}));
}

}  // namespace
}  // namespace meldix::menu

/*
 * Pins down how the names of converted files are made from a source library's name or from what
 * the user typed. The cases cover the default base, the typed target of either library kind, the
 * second file of a pair and the name of a single picture. The functions work on strings alone, so
 * no case needs a file on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "naming/target_naming.h"

namespace meldix::naming {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

// The prefix is dropped by length, not by content, so "mylib" loses "my". A name of two characters
// or fewer stays whole, since nothing would be left of "gr". Folders go, and this direction makes
// no cut to eight.
TEST(PrintMasterTargetBaseTest, DropsTwoCharactersOfTheFileNamePart) {
  const Case cases[] = {
      {"grbirth", "birth"},
      {"mylib", "lib"},
      {"GRBIRTH", "BIRTH"},
      {"../clips/grbirth", "birth"},
      {"clips\\grparty", "party"},
      {"grx", "x"},
      {"gr", "gr"},
      {"x", "x"},
      {"dir/gr", "gr"},
      {"grandmothers12", "andmothers12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(PrintMasterTargetBase(c.input), c.expected);
  }
}

// Either extension of the pair is taken off in any case, but only once: "mine.SHP.sdr" keeps its
// inner ".SHP", and that stem is just eight bytes long. The cut to eight counts the file name's
// stem, not the folder before it.
TEST(TypedTargetPathTest, PrintMasterNameKeepsItsExtension) {
  const Case cases[] = {
      {"party", "party.sdr"},
      {"party.sdr", "party.sdr"},
      {"BIG.SDR", "BIG.sdr"},
      {"SAMPLE.SDR", "SAMPLE.sdr"},
      {"mine.shp", "mine.sdr"},
      {"mine.SHP.sdr", "mine.SHP.sdr"},
      {"ABCDEFGHIJ.Shp", "ABCDEFGH.sdr"},
      {"abcdefgh", "abcdefgh.sdr"},
      {"abcdefghijk", "abcdefgh.sdr"},
      {"abcdefghijk.sdr", "abcdefgh.sdr"},
      {"sub/abcdefghijk", "sub/abcdefgh.sdr"},
      {"a\\b/party", "a\\b/party.sdr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(TypedTargetPath(c.input, ".sdr", ".shp"), c.expected);
  }
}

// The prefix is matched byte for byte and put in before the cut: "GRBIRDS" becomes "grGRBIRDS",
// then "grGRBIRD". A folder called "gr" does not count as the prefix.
TEST(TypedTargetPathTest, PrintShopNameBeginsWithGrAndKeepsItsExtension) {
  const Case cases[] = {
      {"party", "grparty.nam"},
      {"party.nam", "grparty.nam"},
      {"grbirds.nam", "grbirds.nam"},
      {"GRBIRDS.NAM", "grGRBIRD.nam"},
      {"birds.DAT", "grbirds.nam"},
      {"grparty", "grparty.nam"},
      {"", "gr.nam"},
      {"GRparty", "grGRpart.nam"},
      {"abcdefghij", "grabcdef.nam"},
      {"grabcdefghij.nam", "grabcdef.nam"},
      {"../lib/party", "../lib/grparty.nam"},
      {"gr/party", "gr/grparty.nam"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(TypedTargetPath(c.input, ".nam", ".dat", "gr"), c.expected);
  }
}

// The last three characters are replaced and the period before them stays, so the new extension is
// passed without one.
TEST(CompanionPathTest, ReplacesTheThreeLetterExtension) {
  EXPECT_EQ(CompanionPath("birth.sdr", "shp"), "birth.shp");
  EXPECT_EQ(CompanionPath("BIG.SDR.sdr", "shp"), "BIG.SDR.shp");
  EXPECT_EQ(CompanionPath("../lib/grparty.nam", "dat"), "../lib/grparty.dat");
}

TEST(ArtNameFromAnswer, CutsToEightKeepsOneExtensionAndMakesCapitals) {
  struct AnswerCase {
    std::string answer;
    std::string expected;
  };
  // The extension must come off before the cut: cutting "ABCDE.ART" first would leave "ABCDE.AR"
  // and give "ABCDE.AR.ART". Blanks and other extensions are kept, and the byte E9 passes
  // unchanged because only ASCII letters are made capitals.
  const AnswerCase cases[] = {
      {"dog", "DOG.ART"},
      {"DOG.ART", "DOG.ART"},
      // The extension typed in any case: no second one, and the cut to 8 before it.
      {"dog.art", "DOG.ART"},
      {"star.art", "STAR.ART"},
      {"Star.Art", "STAR.ART"},
      {"BIRTHDAYS", "BIRTHDAY.ART"},
      {"BIRTHDAYS.art", "BIRTHDAY.ART"},
      {"ABCDE.ART", "ABCDE.ART"},
      {"ABCDEFGH.ART", "ABCDEFGH.ART"},
      {"CAT.PIC", "CAT.PIC.ART"},
      {"cat3", "CAT3.ART"},
      {"a", "A.ART"},
      {"ART", "ART.ART"},
      {"top hat\xE9", "TOP HAT\xE9.ART"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(ArtNameFromAnswer(c.answer), c.expected);
  }
}

}  // namespace
}  // namespace meldix::naming

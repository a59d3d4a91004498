/*
 * Checks the exact strings the naming functions return, mostly at their edges: names met twice,
 * stems at the length limit, names with nothing usable in them. The claims share one FolderNames,
 * so their order matters, as each result depends on the names taken before it. The other checks
 * are independent calls.
 */
#include "cli/target_names.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::cli {
namespace {

TEST(FolderNames, NumbersNamesMetAgainWithoutCaseAndWithinTheStemLimit) {
  FolderNames names;
  EXPECT_EQ(names.Claim("CAT", ".png", 0), "CAT.png");
  EXPECT_EQ(names.Claim("cat", ".png", 0), "cat-2.png");
  EXPECT_EQ(names.Claim("CAT", ".png", 0), "CAT-3.png");
  // The extension is part of what is compared, so this name is still free.
  EXPECT_EQ(names.Claim("CAT", ".pbm", 0), "CAT.pbm");
  EXPECT_EQ(names.Claim("BIRTHDAY", ".ART", 8), "BIRTHDAY.ART");
  EXPECT_EQ(names.Claim("BIRTHDAY", ".ART", 8), "BIRTHD-2.ART");
  // This stem was given out just above. Cut to 6 bytes it is "BIRTHD", whose "-2" is taken, so
  // "-3" follows.
  EXPECT_EQ(names.Claim("BIRTHD-2", ".ART", 8), "BIRTHD-3.ART");
}

TEST(LibraryBase, FollowsTheMenuProgramsNames) {
  struct Case {
    std::string base;
    bool from_print_shop;
    bool to_print_shop;
    std::string target;
  };
  // "gr" stays whole, since dropping two characters would leave no name.
  const Case cases[] = {
      {"GRBIRTH", true, false, "BIRTH"},  {"gr", true, false, "gr"},
      {"BIRTH", false, true, "GRBIRTH"},  {"party", false, true, "grparty"},
      {"GRBIRTH", true, true, "GRBIRTH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(LibraryBaseFromLibrary(c.base, c.from_print_shop, c.to_print_shop), c.target);
  }
  EXPECT_EQ(LibraryBaseFromPictures("animals", true), "granimals");
  EXPECT_EQ(LibraryBaseFromPictures("GRANIMAL", true), "GRANIMAL");
  EXPECT_EQ(LibraryBaseFromPictures("animals", false), "animals");
  EXPECT_EQ(ExtensionFor("BIRTH", ".sdr"), ".SDR");
  EXPECT_EQ(ExtensionFor("Birth", ".sdr"), ".sdr");
  // Digits alone hold no capital, so the extension stays small.
  EXPECT_EQ(ExtensionFor("1234", ".sdr"), ".sdr");
}

TEST(StoredName, KeepsTheSameKindsBytesAndElsePadsAsTheTargetKind) {
  const std::string print_shop = "CAT" + std::string(13, ' ');
  const std::string print_master = "CAT" + std::string(13, '\0');
  EXPECT_EQ(StoredName(print_shop, true, true), print_shop);
  // The blanks are trimmed first, then zero bytes fill the name to 16.
  EXPECT_EQ(StoredName(print_shop, false, false), print_master);
  EXPECT_EQ(StoredName(print_master, false, true), print_shop);
  EXPECT_EQ(StoredName("A NAME LONGER THAN SIXTEEN", false, true), "A NAME LONGER TH");
}

TEST(PictureStems, FromTheGraphicsName) {
  EXPECT_EQ(PictureStem("TOP HAT         ", 1), "TOP_HAT");
  EXPECT_EQ(PictureStem(std::string(16, '\0'), 7), "7");
  EXPECT_EQ(PictureStem("A/B\\C\x82", 1), "A_B_C_");
  EXPECT_EQ(ArtStem("BIRTHDAYCAKE    ", 1), "BIRTHDAY");
  EXPECT_EQ(ArtStem("TOP HAT", 1), "TOPHAT");
  // Without the slashes "....", which begins with a dot, is left, so the number is used.
  EXPECT_EQ(ArtStem("////....", 3), "ART00003");
}

}  // namespace
}  // namespace meldix::cli

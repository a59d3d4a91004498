#include "formats/graphic_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::PaddedName;
using namespace std::string_literals;

struct CleaningCase {
  std::string record;
  std::string cleaned;
};

TEST(CleanPrintShopNameTest, KeepsBytes48To90AndFillsWithThe16thByte) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {PaddedName("CAT", ' '), PaddedName("CAT", ' ')},
           {PaddedName("Cat", ' '), PaddedName("C", ' ')},
           {PaddedName("BIRTHDAY CAKE", ' '), PaddedName("BIRTHDAYCAKE", ' ')},
           {PaddedName("HAPPY B-DAY!", ' '), PaddedName("HAPPYBDAY", ' ')},
           {PaddedName("TREE 2 (BIG)", ' '), PaddedName("TREE2BIG", ' ')},
           {PaddedName("APPLE", '\0'), PaddedName("APPLE", '\0')},
           {"ABCDEFGHIJKLMN.P", "ABCDEFGHIJKLMNPP"},
           {"ROCKET\0xxxxxxxxx"s, "ROCKETxxxxxxxxxx"},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintShopName(c.record), c.cleaned);
  }
}

TEST(CleanPrintMasterNameTest, CutsAfterLastZeroByteAndMakesCapitals) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {"CAT\0xxxxxxxxxxxx"s, PaddedName("CAT", '\0')},
           {PaddedName("Cat", '\0'), PaddedName("CAT", '\0')},
           {PaddedName("Birthday cake", '\0'), PaddedName("BIRTHDAYCAKE", '\0')},
           {"tree 2\0JUNK JUNK"s, PaddedName("TREE2", '\0')},
           {"SHIP\0ab\0cd\0\0\0\0\0\0"s, PaddedName("SHIPABCD", '\0')},
           {PaddedName("x_y[z]", '\0'), PaddedName("XYZ", '\0')},
           {"ABCDEFGHIJKLMNO\0"s, "ABCDEFGHIJKLMNO\0"s},
           {"\0ABCDEFGHIJKLMNO"s, std::string(16, '\0')},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintMasterName(c.record), c.cleaned);
  }
}

TEST(CleanPrintMasterNameTest, RecordWithoutZeroByteKeepsAllSixteenBytes) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
           {"HAPPY B-DAY!!!!!", PaddedName("HAPPYBDAY", '\0')},
           {"birthday cake!!!", PaddedName("BIRTHDAYCAKE", '\0')},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintMasterName(c.record), c.cleaned);
  }
}

// A 16-byte name-table entry: `visible` followed by `filler` up to 16 bytes.
std::string Entry(const std::string& visible, char filler) {
  return visible + std::string(16 - visible.size(), filler);
}

TEST(DefaultArtName, KeepsTheVisibleBytesOfTheFirstEight) {
  struct Case {
    std::string entry;
    std::string expected;
  };
  const Case cases[] = {
      {Entry("CAT", '\0'), "CAT.ART"},
      {Entry("CAT", ' '), "CAT.ART"},
      {"SAILBOATXYZ12345", "SAILBOAT.ART"},
      {Entry("PARROT", '\0'), "PARROT.ART"},
      {Entry("BIRTHDAYCAKE", '\0'), "BIRTHDAY.ART"},
      {Entry("TOP HAT", '\0'), "TOPHAT.ART"},
      {Entry("ab\x01\x1F"
             "c",
             '\0'),
       "abc.ART"},
      {Entry("\xE9t\xE9", '\0'), "\xE9t\xE9.ART"},
      // Copies of a Print Shop name's 16th byte: separators go, a period in the middle stays.
      {Entry("CAT", '/'), "CAT.ART"},
      {Entry("A\\B", '\\'), "AB.ART"},
      {Entry("CAT", '.'), "CAT......ART"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(DefaultArtName(c.entry, 3), c.expected);
  }
}

TEST(DefaultArtName, NumbersANameThatWouldBeEmptyHiddenOrOnAnotherDrive) {
  struct Case {
    std::string entry;
    int number;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(16, '\0'), 7, "ART00007.ART"},  {std::string(16, ' '), 12345, "ART12345.ART"},
      {std::string(16, '/'), 1, "ART00001.ART"},   {Entry("\\/\\/", ' '), 32767, "ART32767.ART"},
      {Entry(".HIDDEN", '\0'), 2, "ART00002.ART"}, {Entry("/..", '/'), 150, "ART00150.ART"},
      {Entry(" .X", '\0'), 9, "ART00009.ART"},     {Entry("A:CAT", ' '), 3, "ART00003.ART"},
      {Entry("CAT:A", ' '), 4, "CAT:A.ART"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(DefaultArtName(c.entry, c.number), c.expected);
  }
}

}  // namespace
}  // namespace meldix::formats

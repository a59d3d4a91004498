#include "export/art_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace meldix::picture_export {
namespace {

std::string Bytes(std::vector<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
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

TEST(ArtNameFromAnswer, CutsToEightKeepsOneExtensionAndMakesCapitals) {
  struct Case {
    std::string answer;
    std::string expected;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(ArtNameFromAnswer(c.answer), c.expected);
  }
}

TEST(ArtHeader, StatesTheFullWidthAndTwiceTheRowsLittleEndian) {
  struct Case {
    int width_pixels;
    int source_rows;
    std::string expected;
  };
  const Case cases[] = {
      {88, 52, Bytes({0, 0, 88, 0, 0, 0, 104, 0})},
      {48, 30, Bytes({0, 0, 48, 0, 0, 0, 60, 0})},
      {48, 0, Bytes({0, 0, 48, 0, 0, 0, 0, 0})},
      {16, 127, Bytes({0, 0, 16, 0, 0, 0, 254, 0})},
      {16, 128, Bytes({0, 0, 16, 0, 0, 0, 0, 1})},
      {16, 200, Bytes({0, 0, 16, 0, 0, 0, 144, 1})},
      {300, 255, Bytes({0, 0, 44, 1, 0, 0, 254, 1})},
      {65535, 1, Bytes({0, 0, 255, 255, 0, 0, 2, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width_pixels << " x " << c.source_rows);
    EXPECT_EQ(ArtHeader(static_cast<std::uint16_t>(c.width_pixels), c.source_rows), c.expected);
  }
}

TEST(ArtLines, InvertsTheRowTwiceAndPadsOddRowsToEvenLength) {
  struct Case {
    std::string row;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {Bytes({0}), Bytes({255, 255, 255, 255})},
      {Bytes({0, 255, 229}), Bytes({255, 0, 26, 255, 255, 0, 26, 255})},
      {Bytes({0x0F, 0xF0}), Bytes({0xF0, 0x0F, 0xF0, 0x0F})},
      {Bytes({1, 2, 3, 4, 5, 6}),
       Bytes({254, 253, 252, 251, 250, 249, 254, 253, 252, 251, 250, 249})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.row));
    EXPECT_EQ(ArtLines(c.row), c.expected);
  }
}

TEST(ArtLines, GivesAPrintShopRowTwoLinesOfTwelveBytes) {
  const std::string row = Bytes({0x80, 0, 0, 0, 0, 0x18, 0, 0, 0, 0, 0x01});
  const std::string line = Bytes({0x7F, 255, 255, 255, 255, 0xE7, 255, 255, 255, 255, 0xFE, 255});
  EXPECT_EQ(ArtLines(row), line + line);
}

}  // namespace
}  // namespace meldix::picture_export

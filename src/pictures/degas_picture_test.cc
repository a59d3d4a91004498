/*
 * Checks the Degas writer, reader and identifier against pictures built byte by byte, and then
 * against netpbm. The helpers put together a 34-byte header (a resolution word and sixteen palette
 * words) and 32,000 bytes of screen, 400 rows of 80. Writer and reader are each compared with
 * these literal bytes, so a mistake shared by both cannot cancel out. The last test swaps pictures
 * with netpbm's converters in both directions, and is skipped where they are not installed.
 */
#include "pictures/degas_picture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/format.h"
#include "imaging/graphic.h"
#include "pictures/pbm_picture.h"
#include "support/formats_test_support.h"
#include "support/graphics_magick.h"
#include "support/netpbm.h"
#include "support/placed_pictures.h"

namespace meldix::pictures {
namespace {

using namespace std::string_literals;

// Ten pixels wide, so each row takes two bytes, the first pixel in the top bit: #........# is 80
// 40, .#......#. is 40 80 and the full row is FF C0.
const imaging::Graphic kHat = formats::Drawn({"#........#", ".#......#.", "##########"});

// Resolution 2, the palette white and black, fourteen entries of 0.
const std::string kHeader = "\x00\x02\x07\x77"s + std::string(30, '\0');

// A picture of `rows` (80 bytes each) at the top of the screen, the rest 0 bits.
std::string Screen(const std::string& header, const std::string& rows) {
  // `rows` must not exceed 32,000 bytes, since the unsigned subtraction would wrap to a huge
  // length.
  return header + rows + std::string(32000 - rows.size(), '\0');
}

// `start` is at most 80 bytes. A plain literal passed here ends at its first zero byte, so one
// holding zeros needs the s suffix.
std::string Row(const std::string& start) { return start + std::string(80 - start.size(), '\0'); }

TEST(Degas, WritesTheScreenWithThePaletteWhiteAndBlack) {
  const std::string rows = Row("\x80\x40") + Row("\x40\x80") + Row("\xFF\xC0");
  EXPECT_EQ(WriteDegas(kHat, 1), Screen(kHeader, rows));
  // Each row is doubled in place, giving rows 1 1 2 2 3 3, not the whole hat twice.
  EXPECT_EQ(WriteDegas(kHat, 2),
            Screen(kHeader, Row("\x80\x40") + Row("\x80\x40") + Row("\x40\x80") + Row("\x40\x80") +
                                Row("\xFF\xC0") + Row("\xFF\xC0")));
}

TEST(Degas, ReadsTheScreenWithTheFirstEntryAsThePaperOfTheZeroBits) {
  const std::string rows = Row("\x80\x40") + Row("\x40\x80") + Row("\xFF\xC0");
  // Degas Elite's colour animation after the screen is ignored.
  const base::Read<imaging::Graphic> read =
      ReadDegas(Screen(kHeader, rows) + std::string(32, '\x01'));
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->width_pixels, 640);
  EXPECT_EQ(read.image->height_rows, 400);
  // Equality covers the length too, so the 32 appended 01 bytes must not have reached the rows.
  EXPECT_TRUE(read.image->rows == rows + std::string(32000 - rows.size(), '\0'));
  // The first entry black: white on black, the 1 bits paper.
  const std::string negative = "\x00\x02\x00\x00\x07\x77"s + std::string(28, '\0');
  const base::Read<imaging::Graphic> inverted = ReadDegas(Screen(negative, rows));
  ASSERT_TRUE(inverted.image) << inverted.problem;
  // Every bit is flipped: 80 40 becomes 7F BF.
  EXPECT_EQ(inverted.image->rows.substr(0, 2), "\x7F\xBF");
  // Byte 160 starts the third row (2 x 80), where FF C0 becomes 00 3F; the s suffix keeps the
  // leading zero byte in the literal.
  EXPECT_EQ(inverted.image->rows.substr(160, 2), "\x00\x3F"s);
  // From byte 240, after the hat's three rows, the 0 bits of the screen have all become ink.
  EXPECT_EQ(inverted.image->rows.find_first_not_of('\xFF', 240), std::string::npos);
}

TEST(Degas, RefusesColourCompressedAndCutPictures) {
  // The cases swap the two-byte resolution word or cut the 32,034 bytes short. 34 + 80 x 250 + 7
  // leaves 250 whole rows and 7 bytes of row 251; 32,033 lacks just the last byte of row 400.
  const std::string screen = Screen(kHeader, "");
  formats::ExpectRefusals(
      ReadDegas,
      {
          {"\x00\x00"s + screen.substr(2),
           "this is a low-resolution Degas picture (320 x 200 in 16 colours), not a monochrome "
           "one"},
          {"\x00\x01"s + screen.substr(2),
           "this is a medium-resolution Degas picture (640 x 200 in 4 colours), not a "
           "monochrome one"},
          {"\x80\x02"s + screen.substr(2),
           "this is a compressed Degas Elite picture, which MELDIX does not read"},
          {"\x00\x07"s + screen.substr(2),
           "the header's resolution is 7, which Degas does not have (0, 1 and 2)"},
          {kHeader.substr(0, 20), "the header is cut short: the file ends at byte 20 of 34"},
          {screen.substr(0, 34 + 80 * 250 + 7), "the file ends in row 251 of 400"},
          {screen.substr(0, 32033), "the file ends in row 400 of 400"},
      });
}

TEST(Degas, IdentifiesByResolutionAndLength) {
  const std::string screen = Screen(kHeader, "");
  const std::string low = "\x00\x00"s + screen.substr(2);
  const struct {
    std::string bytes;
    std::string name;
    int confidence;
  } cases[] = {
      {screen, "HAT.PI3", formats::kBySignature},
      {screen, "hat", formats::kBySignature - 10},
      {screen + std::string(32, '\0'), "hat.pi3", formats::kBySignature},  // Degas Elite
      {low, "hat.pi1", formats::kBySignature},
      {screen + "x", "hat.pi3", formats::kBySignature / 2},
      {screen + "x", "hat", 0},
      {screen.substr(0, 1000), "hat.pi2", formats::kByExtension},
      {"\x00\x09"s + screen.substr(2), "hat", 0},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name + " " + std::to_string(one.bytes.size()));
    EXPECT_EQ(IdentifyDegas(one.bytes, one.name), one.confidence);
  }
}

TEST(Degas, NetpbmReadsWhatIsWrittenAndWritesWhatIsRead) {
  if (!testing::NetpbmInstalled()) GTEST_SKIP() << "netpbm is not installed";
  const imaging::Graphic small = testing::RunsPattern(300, 150);
  // Doubled, the 150 rows become 300, which still fit the 400 of the screen, so nothing is cut.
  const std::optional<std::string> pbm = testing::RunNetpbm("pi3topbm", WriteDegas(small, 2));
  ASSERT_TRUE(pbm);
  testing::ExpectPlacedOnPaper(testing::ParsePbm(*pbm), small, 2, 640, 400);
  // pbmtopi3 places a smaller picture at the top left, as the writer does.
  const std::optional<std::string> picture = testing::RunNetpbm("pbmtopi3", WritePbm(small, 1));
  ASSERT_TRUE(picture);
  const base::Read<imaging::Graphic> read = ReadDegas(*picture);
  ASSERT_TRUE(read.image) << read.problem;
  testing::ExpectPlacedOnPaper(testing::ParsePbm(WritePbm(*read.image, 1)), small, 1, 640, 400);
  // netpbm takes the first entry's black as the white-on-black picture it is, as the reader does.
  std::string negative = *picture;
  // Swaps the first two palette entries, bytes 2 to 5, from white, black to black, white; the
  // resolution word and the screen bits stay as they were.
  negative.replace(2, 4, "\x00\x00\x07\x77"s);
  const std::optional<std::string> inverted = testing::RunNetpbm("pi3topbm", negative);
  ASSERT_TRUE(inverted);
  const base::Read<imaging::Graphic> read_inverted = ReadDegas(negative);
  ASSERT_TRUE(read_inverted.image);
  EXPECT_EQ(testing::ParsePbm(*inverted).black,
            testing::ParsePbm(WritePbm(*read_inverted.image, 1)).black);
}

}  // namespace
}  // namespace meldix::pictures

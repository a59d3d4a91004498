/*
 * Checks the writer and reader of First Publisher pictures against bytes spelled out by hand, so
 * that a mistake shared by both cannot hide in a round trip. The small graphic, its header and its
 * inverted lines serve as common material: writing must give them, reading must give the graphic
 * back, and the refusal tests damage them at one place at a time. Refusals are compared with their
 * full wording, byte positions and sizes included, so a reworded problem has to be changed here
 * too. The last tests take the header and line helpers alone and then have GraphicsMagick read a
 * written picture.
 */
#include "formats/art_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/art_format.h"
#include "imaging/graphic.h"
#include "support/formats_test_support.h"
#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::Bytes;
using testing::Pattern;

// 12 pixels wide, two rows: 2 bytes a row, no filling needed.
const imaging::Graphic kSmall = Drawn({"#....##.####", "........####"});
// Left 0, right 12, top 0, bottom 2, each a word with its low byte first.
const std::string kSmallHeader = Bytes({0, 0, 12, 0, 0, 0, 2, 0});
// The two rows as the file holds them: inverted, the bits beyond the width white.
const std::string kSmallLines = Bytes({0x79, 0x0F, 0xFF, 0x0F});

// The repeat belongs to the row, not to the picture: with 2, both copies of row 1 come before row
// 2, and the bottom edge in the header doubles from 2 to 4.
TEST(ArtPicture, WritesTheHeaderAndEachRowInvertedAndRepeated) {
  EXPECT_EQ(WriteArtPicture(kSmall, 1), kSmallHeader + kSmallLines);
  EXPECT_EQ(WriteArtPicture(kSmall, 2),
            Bytes({0, 0, 12, 0, 0, 0, 4, 0, 0x79, 0x0F, 0x79, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F}));
  // An 88 x 52 graphic: 1,256 bytes, each line its 11 bytes inverted and a byte 255.
  const imaging::Graphic print_shop{"", 88, 52, 11, Pattern(572, 5)};
  // The size is the 8-byte header and 52 x 2 lines of 12 bytes: 8 + 104 x 12 = 1,256.
  const std::string picture = WriteArtPicture(print_shop, 2);
  ASSERT_EQ(picture.size(), 1256u);
  EXPECT_EQ(picture.substr(0, 8), Bytes({0, 0, 88, 0, 0, 0, 104, 0}));
  std::string line;
  // The expected line is built from the pattern itself, not with ArtLine, so an error in the
  // helper would show.
  for (char byte : Pattern(11, 5)) line.push_back(static_cast<char>(~byte));
  line.push_back('\xFF');
  EXPECT_EQ(picture.substr(8, 24), line + line);
}

// A shape's width in pixels and its width in bytes may disagree: the picture is as wide as
// the smaller says, and each line holds just the bytes that width needs, even in length.
TEST(ArtPicture, TakesTheSmallerOfTheTwoWidths) {
  // The first two fields are the graphic's, the last two what the picture must state and hold.
  struct Case {
    int width_pixels;
    std::size_t row_bytes;
    int header_width;
    std::size_t line_bytes;
  };
  // The width is the smaller of the pixels and 8 times the row bytes: 9 pixels in 1 byte give 8,
  // and 65535 pixels in 2 bytes give 16. The line is that width in whole bytes, made even: 17
  // pixels need 3 bytes and take 4, while 80 pixels need 10 and leave the row's eleventh byte out.
  // A width of 0 leaves nothing after the header.
  const Case cases[] = {
      {88, 11, 88, 12}, {80, 11, 80, 10}, {65535, 2, 16, 2}, {17, 3, 17, 4},
      {16, 3, 16, 2},   {9, 1, 8, 2},     {0, 11, 0, 0},     {2040, 255, 2040, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width_pixels << " pixels, " << c.row_bytes << " bytes");
    // Three rows written twice make the 6 lines that the header and the size below count on.
    const imaging::Graphic graphic{"", c.width_pixels, 3, c.row_bytes, Pattern(3 * c.row_bytes, 1)};
    const std::string picture = WriteArtPicture(graphic, 2);
    EXPECT_EQ(picture.substr(0, 8), ArtHeader(c.header_width, 6));
    ASSERT_EQ(picture.size(), 8 + 6 * c.line_bytes);
    // Which of the two is smaller depends on the case. With 80 pixels the line ends first (10 of
    // 11 bytes) and no filling follows; with 88 the row ends first (11 of 12) and one byte 255 is
    // left to check.
    const std::size_t kept = std::min(c.line_bytes, c.row_bytes);
    for (std::size_t i = 0; i < kept; ++i) {
      EXPECT_EQ(static_cast<char>(~picture[8 + i]), graphic.rows[i]) << "byte " << i;
    }
    for (std::size_t i = kept; i < c.line_bytes; ++i) EXPECT_EQ(picture[8 + i], '\xFF');
  }
}

// The rows come back with ink as 1 and without the filling, so they can be compared with the drawn
// graphic directly.
TEST(ArtPicture, ReadsTheStandardLayoutWithOrWithoutAnExtraLine) {
  const base::Read<imaging::Graphic> read = ReadArtPicture(kSmallHeader + kSmallLines);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->width_pixels, 12);
  EXPECT_EQ(read.image->height_rows, 2);
  EXPECT_EQ(read.image->row_bytes, 2u);
  EXPECT_EQ(read.image->rows, kSmall.rows);
  EXPECT_TRUE(read.image->name.empty());

  // One line of this picture is 2 bytes, so 2 more bytes are exactly one extra line. Neither the
  // height nor the rows may grow by it.
  const base::Read<imaging::Graphic> extra =
      ReadArtPicture(kSmallHeader + kSmallLines + Bytes({0x00, 0x00}));
  ASSERT_TRUE(extra.image) << extra.problem;
  EXPECT_EQ(extra.image->rows, kSmall.rows);
  EXPECT_EQ(extra.image->height_rows, 2);

  // Edges that do not start at 0: the width and height are what lies between them.
  const base::Read<imaging::Graphic> moved =
      ReadArtPicture(Bytes({4, 0, 16, 0, 1, 0, 3, 0}) + kSmallLines);
  // Right 16 less left 4 is 12 and bottom 3 less top 1 is 2, the same size as before, so the same
  // lines fit.
  ASSERT_TRUE(moved.image) << moved.problem;
  EXPECT_EQ(moved.image->width_pixels, 12);
  EXPECT_EQ(moved.image->rows, kSmall.rows);
}

TEST(ArtPicture, RoundTripsEveryWidth) {
  // The widths lie on both sides of byte borders, with odd and even line lengths; 300 also needs
  // the high byte of the header's word.
  for (int width : {1, 7, 8, 9, 15, 16, 17, 88, 300}) {
    SCOPED_TRACE(width);
    imaging::Graphic graphic{"", width, 5, (static_cast<std::size_t>(width) + 7) / 8, ""};
    for (int y = 0; y < 5; ++y) {
      std::string row = Pattern(graphic.row_bytes, y);
      const int spare = static_cast<int>(8 * graphic.row_bytes) - width;
      // The reader clears the bits beyond the width, so the source must have them clear as well or
      // the rows would differ. At width 9 a row is 2 bytes with 7 spare bits, and shifting right
      // and back left by 7 empties them.
      row.back() = static_cast<char>(static_cast<unsigned char>(row.back()) >> spare << spare);
      graphic.rows += row;
    }
    // A repeat of 1 keeps the height at 5; with 2 the picture would come back with 10 rows.
    const base::Read<imaging::Graphic> read = ReadArtPicture(WriteArtPicture(graphic, 1));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->rows, graphic.rows);
  }
}

TEST(ArtPicture, RefusesAHeaderThatDoesNotMatchTheSize) {
  const std::string print_shop =
      WriteArtPicture(imaging::Graphic{"", 88, 52, 11, Pattern(572, 1)}, 2);
  // The length must be that of the header's size or one line more. One added byte is neither, and
  // 24 added bytes are two lines of 12, so both are refused. In the sixth case the bottom edge is
  // 2 + 256 = 258, which asks for 8 + 258 x 2 = 524 bytes.
  ExpectRefusals(ReadArtPicture,
                 {
                     {"", "the header is cut short: the file ends at byte 0"},
                     {Bytes({0, 0, 12, 0, 0}), "the header is cut short: the file ends at byte 5"},
                     {print_shop.substr(0, 1024),
                      "the header says 88 x 104 but the file holds 1,024 bytes, not 1,256"},
                     {print_shop + "\xFF",
                      "the header says 88 x 104 but the file holds 1,257 bytes, not 1,256"},
                     {print_shop + std::string(24, '\xFF'),
                      "the header says 88 x 104 but the file holds 1,280 bytes, not 1,256"},
                     {Bytes({0, 0, 12, 0, 0, 0, 2, 1}) + kSmallLines,
                      "the header says 12 x 258 but the file holds 12 bytes, not 524"},
                     {Bytes({20, 0, 12, 0, 0, 0, 2, 0}) + kSmallLines,
                      "the header's edges make no picture: left 20, right 12, top 0, bottom 2"},
                 });
}

// Six words: 0xFFFF, 300 (0x012C) twice, width 12, height 2, and 1 bit a pixel.
const std::string kHighResolutionHeader = Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 12, 0, 2, 0, 1, 0});

TEST(ArtPicture, ReadsTheHighResolutionLayout) {
  // Line 1: the literal bytes 0x79 0x0F. Line 2: 0xFF as a literal, a no-op, 0x0F.
  const std::string lines = Bytes({0x01, 0x79, 0x0F, 0x00, 0xFF, 0x80, 0x00, 0x0F});
  // Control byte 0x01 announces 2 literal bytes, 0x00 one, and 0x80 gives nothing, so both lines
  // reach their 2 bytes. The decoded bytes are inverted like those of the standard layout.
  const base::Read<imaging::Graphic> read = ReadArtPicture(kHighResolutionHeader + lines);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->width_pixels, 12);
  EXPECT_EQ(read.image->height_rows, 2);
  EXPECT_EQ(read.image->rows, kSmall.rows);

  // Repeated runs: 24 pixels of paper, then 24 of ink.
  const std::string repeated = Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 24, 0, 2, 0, 1, 0,  //
                                      0xFE, 0xFF, 0xFE, 0x00});
  // A control byte above 0x80 repeats the next byte 257 less its value times: 0xFE, or 254, gives
  // 3 copies. Lines of 3 bytes also show that an odd length is taken unpadded here.
  const base::Read<imaging::Graphic> runs_read = ReadArtPicture(repeated);
  ASSERT_TRUE(runs_read.image) << runs_read.problem;
  EXPECT_EQ(runs_read.image->rows, Bytes({0, 0, 0, 0xFF, 0xFF, 0xFF}));

  // Lines of 8 pixels padded to a word: two bytes a line decode.
  const std::string padded = Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 8, 0, 2, 0, 1, 0,  //
                                    0x01, 0x0F, 0xFF, 0x01, 0xF0, 0xFF});
  // Eight pixels need 1 byte, but each run gives 2. The padded length is accepted because both
  // lines decode with it and end at the file's last byte; the filling is then dropped.
  const base::Read<imaging::Graphic> padded_read = ReadArtPicture(padded);
  ASSERT_TRUE(padded_read.image) << padded_read.problem;
  EXPECT_EQ(padded_read.image->rows, Bytes({0xF0, 0x0F}));
}

TEST(ArtPicture, ReportsAHighResolutionPictureThatDoesNotDecode) {
  ExpectRefusals(ReadArtPicture,
                 {
                     {Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 12, 0, 2}),
                      "the high-resolution header is cut short: the file ends at byte 9"},
                     {Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 12, 0, 2, 0, 4, 0}),
                      "the high-resolution header says 4 bits a pixel; only 1 is known"},
                     {kHighResolutionHeader + Bytes({0x01, 0x79, 0x0F}),
                      "line 2 does not decode: the file ends at byte 15"},
                     {kHighResolutionHeader + Bytes({0x01, 0x79, 0x0F, 0x05, 0x00}),
                      "line 2 does not decode: the file ends at byte 17"},
                     {kHighResolutionHeader + Bytes({0x01, 0x79, 0x0F, 0xFD}),
                      "line 2 does not decode: the file ends at byte 16"},
                     {kHighResolutionHeader + Bytes({0x02, 0x79, 0x0F, 0x00, 0x01, 0x00, 0x00}),
                      "line 1 does not decode: its runs give 3 bytes where 2 are needed"},
                     {kHighResolutionHeader + Bytes({0x01, 0x79, 0x0F, 0x01, 0x00, 0x0F, 0x00}),
                      "the file holds 1 byte after the last line, which ends at byte 18"},
                 });
}

// A high-resolution header of `width` x `height`, then `runs`.
std::string HighResolution(int width, int height, const std::string& runs) {
  // Both sizes are split into low and high byte, so they must lie in 0 to 65,535; a larger value
  // would lose its upper bits.
  return Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, static_cast<std::uint8_t>(width & 0xFF),
                static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height & 0xFF),
                static_cast<std::uint8_t>(height >> 8), 1, 0}) +
         runs;
}

// A picture larger than the pixel budget is refused by its header, whatever its runs hold; one
// at the budget is decoded. One count ends up singular.
TEST(ArtPicture, RefusesAPictureBeyondThePixelBudgetByItsHeader) {
  // 0x81 is 129, and 257 - 129 = 128 copies; four such runs give the 512 bytes of a line.
  std::string line_runs;  // 4,096 pixels of ink: four runs of 128 bytes 0x00
  for (int run = 0; run < 4; ++run) line_runs += Bytes({0x81, 0x00});
  std::string runs;
  for (int line = 0; line < 4096; ++line) runs += line_runs;
  // 4,096 x 4,096 is 16,777,216, the budget itself, so the limit is inclusive.
  const base::Read<imaging::Graphic> at_budget = ReadArtPicture(HighResolution(4096, 4096, runs));
  ASSERT_TRUE(at_budget.image) << at_budget.problem;
  EXPECT_EQ(at_budget.image->rows, std::string(512 * 4096, '\xFF'));

  ExpectRefusals(ReadArtPicture,
                 {
                     {HighResolution(65535, 65535, runs),
                      "the picture is 65,535 x 65,535 pixels, more than MELDIX reads (16,777,216)"},
                     {HighResolution(16384, 16384, Bytes({0x81, 0x00})),
                      "the picture is 16,384 x 16,384 pixels, more than MELDIX reads (16,777,216)"},
                     {HighResolution(4097, 4096, runs),
                      "the picture is 4,097 x 4,096 pixels, more than MELDIX reads (16,777,216)"},
                     {HighResolution(8, 2, Bytes({0x01, 0x00, 0x00})),
                      "line 1 does not decode: its runs give 2 bytes where 1 is needed"},
                 });
}

// The header alone gives the size and layout; the lines are not looked at.
TEST(ArtPicture, TellsTheSizeFromTheHeaderAlone) {
  const base::Read<ArtSize> standard = ReadArtSize(kSmallHeader + kSmallLines);
  ASSERT_TRUE(standard.image) << standard.problem;
  EXPECT_EQ(standard.image->width_pixels, 12);
  EXPECT_EQ(standard.image->height, 2);
  EXPECT_EQ(standard.image->layout, ArtLayout::kStandard);
  // Runs that would not decode, and a size beyond what is decoded: still a size.
  const base::Read<ArtSize> high = ReadArtSize(HighResolution(65535, 40000, Bytes({0x05})));
  ASSERT_TRUE(high.image) << high.problem;
  EXPECT_EQ(high.image->width_pixels, 65535);
  EXPECT_EQ(high.image->height, 40000);
  EXPECT_EQ(high.image->layout, ArtLayout::kHighResolution);
  // The header's own faults, in ReadArtPicture's words.
  ExpectRefusals(ReadArtSize,
                 {
                     {Bytes({0, 0, 12, 0, 0}), "the header is cut short: the file ends at byte 5"},
                     {kSmallHeader + kSmallLines.substr(1),
                      "the header says 12 x 2 but the file holds 11 bytes, not 12"},
                     {Bytes({0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 12, 0, 2, 0, 4, 0}),
                      "the high-resolution header says 4 bits a pixel; only 1 is known"},
                 });
}

TEST(ArtHeader, StatesTheFullWidthAndTwiceTheRowsLittleEndian) {
  struct Case {
    int width_pixels;
    int source_rows;
    std::string expected;
  };
  // The heights step over the byte border: 127 rows give 254 in the low byte alone, 128 give 256,
  // stored as 0 and 1, and 200 give 400, stored as 144 and 1.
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
    // ArtHeader takes the height as written, so the doubling is done by the caller.
    EXPECT_EQ(ArtHeader(c.width_pixels, 2 * c.source_rows), c.expected);
  }
}

// Each row is written twice, as the menu's pictures have it.
TEST(ArtLine, InvertsTheRowAndPadsOddRowsToEvenLength) {
  struct Case {
    std::string row;
    std::string expected;
  };
  // Each expected value is the line twice. An empty row gets no filling, since 0 is already even;
  // one byte gets one byte 255, and three get one as well, with 229 turning into 255 - 229 = 26.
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
    // The width covers the row's full bytes, so none of them is cut off.
    const std::string line = ArtLine(c.row, static_cast<int>(8 * c.row.size()));
    EXPECT_EQ(line + line, c.expected);
  }
}

// Ink at the first pixel, the middle two and the last one shows that the order of bits and bytes
// is kept; the twelfth byte is filling.
TEST(ArtLine, GivesAPrintShopRowALineOfTwelveBytes) {
  const std::string row = Bytes({0x80, 0, 0, 0, 0, 0x18, 0, 0, 0, 0, 0x01});
  const std::string line = Bytes({0x7F, 255, 255, 255, 255, 0xE7, 255, 255, 255, 255, 0xFE, 255});
  EXPECT_EQ(ArtLine(row, 88), line);
}

TEST(ArtPicture, GraphicsMagickReadsWhatIsWritten) {
  // 19 pixels leave 5 spare bits in the third byte and need a fourth as filling, so a reader that
  // took either for pixels would see a wrong picture.
  const imaging::Graphic graphic =
      Drawn({"#.#.#.#.#.#.#.#.#.#", "..##..##..##..##..#", "###################",
             "...................", "#.................#"});
  ExpectGraphicsMagickReads(WriteArtPicture(graphic, 2), "ART", graphic, 2);
}

}  // namespace
}  // namespace meldix::formats

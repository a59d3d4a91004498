/*
 * Checks the sixel encoder mainly by decoding its output and comparing pixels and colour registers
 * with the pattern that went in, so those checks do not depend on how runs are split. Exact bytes
 * are compared for the header, the terminator and one long run.
 */
#include "view/sixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "support/pixel_pattern.h"

namespace meldix::view {
namespace {

using testing::DecodeSixel;
using testing::PatternGraphic;

// Eight rows: one whole band and two rows of the next; long runs and short ones.
const std::vector<std::string> kPattern = {
    "##########..#",  //
    "#........#..#",  //
    "#.######.#...",  //
    "#.#....#.#..#",  //
    "#.######.#...",  //
    "#........#..#",  //
    "##########...",  //
    ".#.#.#.#.#..#",  //
};

// Swaps ink and paper, which gives the pattern expected of the pixels that are not ink.
std::vector<std::string> Inverse(std::vector<std::string> rows) {
  for (std::string& row : rows) {
    for (char& pixel : row) pixel = pixel == '#' ? '.' : '#';
  }
  return rows;
}

TEST(EncodeSixelTest, InkInTheTerminalsForegroundOnTransparentPaper) {
  const std::string bytes = EncodeSixel(PatternGraphic(kPattern), Rgb{255, 128, 0});
  ASSERT_TRUE(bytes.starts_with("\x1bP0;1;0q\"1;1;13;8"));
  ASSERT_TRUE(bytes.ends_with("\x1b\\"));
  const testing::SixelImage image = DecodeSixel(bytes);
  EXPECT_TRUE(image.transparent_paper);
  EXPECT_EQ(image.width, 13);
  EXPECT_EQ(image.height, 8);
  EXPECT_EQ(image.Pattern(1), kPattern);
  // Only the ink is drawn.
  EXPECT_EQ(image.Pattern(-1), Inverse(kPattern));
  // Registers hold percentages, not bytes: 128 becomes (128 * 100 + 127) / 255 = 50 in whole
  // numbers.
  EXPECT_EQ(image.colours, (std::vector<std::pair<int, std::string>>{{1, "100;50;0"}}));
}

TEST(EncodeSixelTest, BlackInkOnWhitePaperWhenTheForegroundIsNotKnown) {
  const testing::SixelImage image = DecodeSixel(EncodeSixel(PatternGraphic(kPattern), {}));
  EXPECT_EQ(image.Pattern(1), kPattern);
  EXPECT_EQ(image.Pattern(0), Inverse(kPattern));
  EXPECT_EQ(image.colours,
            (std::vector<std::pair<int, std::string>>{{1, "0;0;0"}, {0, "100;100;100"}}));
}

// A colour graphic: every pixel in its palette colour, whatever the terminal's foreground.
TEST(EncodeSixelTest, ColourGraphicsInTheirOwnColours) {
  imaging::Graphic graphic = PatternGraphic(kPattern);
  // Indices are added row by row. The diagonals put all eight colours in both bands, so the
  // encoder has to go back to a band's start seven times.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 13; ++x) graphic.colours.push_back(static_cast<std::uint8_t>((x + y) % 8));
  }
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  const testing::SixelImage image = DecodeSixel(EncodeSixel(graphic, Rgb{255, 128, 0}));
  ASSERT_EQ(image.height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 13; ++x) {
      EXPECT_EQ(image.registers[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)],
                (x + y) % 8);
    }
  }
  ASSERT_EQ(image.colours.size(), 8u);
  EXPECT_EQ(image.colours[6], (std::pair<int, std::string>{6, "100;40;0"}));  // orange
}

TEST(EncodeSixelTest, RunsAreRepeatsAndTheOnlyBytesArePrintable) {
  const std::string bytes = EncodeSixel(PatternGraphic({std::string(40, '#')}), {});
  // One row of ink sets only the lowest bit of each sixel, so the value is 1 and the character 63
  // + 1 = 64, '@'. A run longer than 3 is written as a repeat.
  EXPECT_NE(bytes.find("#1!40@"), std::string::npos) << bytes;
  // Leaves out the two-byte introducer and the two-byte terminator, since both contain an escape,
  // which is not printable.
  const std::string body = bytes.substr(2, bytes.size() - 4);
  for (char c : body) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(c);
}

}  // namespace
}  // namespace meldix::view

/*
 * Tests the gallery through DrawGallery, comparing whole output strings for the text modes. Sixel
 * output is decoded back into pixels instead, and only the text around the images is compared
 * directly. The cases cover the packing of rows at the exact width, scaling, labels, and sixel
 * with and without a known cell width.
 */
#include "view/gallery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pixel_pattern.h"

namespace meldix::view {
namespace {

using testing::DecodeSixel;
using testing::PatternGraphic;

// 6 by 8 pixels with a blank last row: two lines of braille, four of blocks, eight of ASCII.
const std::vector<std::string> kCross = {
    "#....#", ".#..#.", "..##..", "..##..", ".#..#.", "#....#", "######", "......",
};

// Each label is 7 cells, wider than the braille or block picture, so it sets the slot's width.
std::vector<ShowItem> TwoCrosses() {
  return {{PatternGraphic(kCross), "1 CROSS"}, {PatternGraphic(kCross), "2 CROSS"}};
}

TEST(DrawGalleryTest, SideBySideAsTheWidthAllowsWithLabelsUnder) {
  struct Case {
    ShowMode mode;
    int columns;
    std::string expected;
  };
  // 16 columns are just enough for 7 + 2 + 7 cells; at 15 the second cross moves to a row of its
  // own, after an empty line.
  const Case cases[] = {
      {ShowMode::kBraille, 16, "⠑⣤⠊      ⠑⣤⠊\n⠮⠤⠵      ⠮⠤⠵\n1 CROSS  2 CROSS\n"},
      {ShowMode::kBraille, 15, "⠑⣤⠊\n⠮⠤⠵\n1 CROSS\n\n⠑⣤⠊\n⠮⠤⠵\n2 CROSS\n"},
      {ShowMode::kBlocks, 80,
       "▚ ▞      ▚ ▞\n █        █\n▞ ▚      ▞ ▚\n▀▀▀      ▀▀▀\n1 CROSS  2 CROSS\n"},
      // No terminal: one a row.
      {ShowMode::kAscii, 0,
       "#....#\n.#..#.\n..##..\n..##..\n.#..#.\n#....#\n######\n......\n1 CROSS\n\n"
       "#....#\n.#..#.\n..##..\n..##..\n.#..#.\n#....#\n######\n......\n2 CROSS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ShowOptions options;
    options.mode = c.mode;
    options.columns = c.columns;
    const Gallery gallery = DrawGallery(TwoCrosses(), options);
    EXPECT_EQ(gallery.text, c.expected);
    EXPECT_TRUE(gallery.scaled.empty());
  }
}

TEST(DrawGalleryTest, AspectInvertAndControlsInLabels) {
  ShowOptions options;
  options.mode = ShowMode::kAscii;
  options.row_repeat = 2;
  options.invert = true;
  const Gallery gallery = DrawGallery({{PatternGraphic({"#.", ".#"}), "7 \x1b[31m"}}, options);
  // Each pixel row appears twice with ink and paper swapped. Only the escape character is
  // replaced; the rest of the sequence stays as plain text.
  EXPECT_EQ(gallery.text, ".#\n.#\n#.\n#.\n7 \xEF\xBF\xBD[31m\n");
}

TEST(DrawGalleryTest, WiderThanTheTerminalIsScaledDownNeverWrapped) {
  const imaging::Graphic wide = PatternGraphic({std::string(40, '#'), std::string(40, '#')});
  ShowOptions options;
  options.mode = ShowMode::kAscii;
  options.columns = 10;
  const Gallery gallery = DrawGallery({{PatternGraphic(kCross), "1"}, {wide, "2 WIDE"}}, options);
  // Only the 40-pixel graphic exceeds 10 columns. Its two rows shrink to one line, and it cannot
  // join the first row, since 6 + 2 + 10 is more than 10.
  EXPECT_EQ(gallery.scaled, std::vector<std::size_t>{1});
  EXPECT_EQ(gallery.text,
            "#....#\n.#..#.\n..##..\n..##..\n.#..#.\n#....#\n######\n......\n1\n\n"
            "##########\n2 WIDE\n");
}

TEST(DrawGalleryTest, SixelRowIsOneImageAlignedWithTheLabelCells) {
  ShowOptions options;
  options.mode = ShowMode::kSixel;
  options.columns = 20;
  options.cell_width_pixels = 10;
  const Gallery gallery = DrawGallery(TwoCrosses(), options);
  const std::size_t end = gallery.text.find("\x1b\\");
  ASSERT_NE(end, std::string::npos);
  // Looks from the first image's terminator to the end, so a second image in the row would fail
  // here.
  EXPECT_EQ(gallery.text.substr(end), "\x1b\\\n1 CROSS  2 CROSS\n");
  const testing::SixelImage image = DecodeSixel(gallery.text);
  // 16 cells of 10 pixels. The second cross starts at cell 9, hence at pixel 90 below.
  ASSERT_EQ(image.width, 160);
  ASSERT_EQ(image.height, 8);
  const std::vector<std::string> ink = image.Pattern(1);
  for (int y = 0; y < 8; ++y) {
    SCOPED_TRACE(y);
    const std::string& row = ink[static_cast<std::size_t>(y)];
    EXPECT_EQ(row.substr(0, 6), kCross[static_cast<std::size_t>(y)]);
    EXPECT_EQ(row.substr(90, 6), kCross[static_cast<std::size_t>(y)]);
    // The 84 columns between the crosses, 6 to 89, must hold no ink.
    EXPECT_EQ(row.substr(6, 84), std::string(84, '.'));
  }
}

TEST(DrawGalleryTest, SixelWithoutTheCellSizeIsOneImageARow) {
  ShowOptions options;
  options.mode = ShowMode::kSixel;
  // The width is given but has no effect: without a cell width the gallery counts columns as 0.
  options.columns = 80;
  const Gallery gallery = DrawGallery(TwoCrosses(), options);
  // Searching from 1 passes over the introducer of the first image at the start of the text.
  const std::size_t second = gallery.text.find("\x1bP", 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(gallery.text.find("\x1b\\\n1 CROSS\n\n\x1bP"), std::string::npos);
  EXPECT_TRUE(gallery.text.ends_with("\x1b\\\n2 CROSS\n"));
  // Decoded from the second introducer on, the image is the cross alone, with no padding to the
  // label's width.
  EXPECT_EQ(DecodeSixel(gallery.text.substr(second)).Pattern(1), kCross);
}

}  // namespace
}  // namespace meldix::view

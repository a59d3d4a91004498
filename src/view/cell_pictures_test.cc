#include "view/cell_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/colour.h"
#include "support/pixel_pattern.h"

namespace meldix::view {
namespace {

using testing::kCross;
using testing::PatternGraphic;
using testing::PatternRows;

// An X over a bar: every braille dot position and every quadrant is met at least once.
TEST(DrawCellsTest, DrawsEachModeCellByCell) {
  struct Case {
    TextMode mode;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {TextMode::kBraille, {"⠑⣤⠊", "⠮⠤⠵"}},
      {TextMode::kBlocks, {"▚ ▞", " █ ", "▞ ▚", "▀▀▀"}},
      {TextMode::kAscii, kCross},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(DrawCells(PatternGraphic(kCross), c.mode), c.expected);
  }
}

TEST(DrawCellsTest, PartCellsAtTheEdgesArePaper) {
  const imaging::Graphic odd = PatternGraphic({"#####", "#####", "#####"});
  EXPECT_EQ(DrawCells(odd, TextMode::kBraille), (std::vector<std::string>{"⠿⠿⠇"}));
  EXPECT_EQ(DrawCells(odd, TextMode::kBlocks), (std::vector<std::string>{"██▌", "▀▀▘"}));
}

// In colour, the pixels that are not white are marked, each cell in its commonest colour; the
// same graphic without colour is drawn by its ink.
TEST(DrawCellsTest, ColourCellsTakeTheirCommonestColour) {
  imaging::Graphic graphic = testing::PatternGraphic({"....", "...."});
  graphic.colours = {2, 2, 0, 4, 2, 1, 0, 0};  // red, red, white, yellow / red, blue, white, white
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  const std::vector<std::string> cells = DrawCells(graphic, TextMode::kBlocks, true);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0], "\x1b[38;2;255;0;0m\u2588\x1b[39m\x1b[38;2;255;255;0m\u259D\x1b[39m");
  EXPECT_EQ(DrawCells(graphic, TextMode::kBlocks, false), std::vector<std::string>{"  "});
  EXPECT_EQ(DrawCells(PreparePixels(graphic, 2, false), TextMode::kAscii, true).size(), 4u);
  EXPECT_EQ(PreparePixels(graphic, 2, false).colours.size(), 16u);
  EXPECT_TRUE(PreparePixels(graphic, 1, true).colours.empty());
}

TEST(CellSizeTest, APrintShopGraphicTakes44By13BrailleCells) {
  EXPECT_EQ(CellsAcross(TextMode::kBraille, 88), 44);
  EXPECT_EQ(CellsDown(TextMode::kBraille, 52), 13);
  EXPECT_EQ(CellsAcross(TextMode::kBlocks, 88), 44);
  EXPECT_EQ(CellsDown(TextMode::kBlocks, 52), 26);
  EXPECT_EQ(CellsAcross(TextMode::kAscii, 88), 88);
}

TEST(PreparePixelsTest, DoublesRowsInvertsAndDropsStoredBitsPastTheWidth) {
  // Three pixels shown of a byte that stores eight: the five bits past the width are junk.
  imaging::Graphic graphic = PatternGraphic({"#.#####", ".#....."});
  graphic.width_pixels = 3;
  EXPECT_EQ(PatternRows(PreparePixels(graphic, 1, false)),
            (std::vector<std::string>{"#.#", ".#."}));
  const imaging::Graphic doubled_inverted = PreparePixels(graphic, 2, true);
  EXPECT_EQ(PatternRows(doubled_inverted), (std::vector<std::string>{".#.", ".#.", "#.#", "#.#"}));
  EXPECT_EQ(doubled_inverted.rows, std::string("\x40\x40\xA0\xA0", 4));
}

TEST(FitToWidthTest, ScalesDownKeepingTheShapeAndLeavesNarrowerAlone) {
  const imaging::Graphic wide = PatternGraphic({
      "####....",
      "####....",
      "....####",
      "....####",
  });
  EXPECT_EQ(PatternRows(FitToWidth(wide, 8)), PatternRows(wide));
  EXPECT_EQ(PatternRows(FitToWidth(wide, 4)), (std::vector<std::string>{"##..", "..##"}));
}

}  // namespace
}  // namespace meldix::view

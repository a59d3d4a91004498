#include "view/printed_shape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "support/pixel_pattern.h"

namespace meldix::view {
namespace {

using testing::PatternGraphic;
using testing::PatternRows;

// Each pixel becomes a block of dots, the bits stored past the visible width left out (a
// PrintMaster shape may store more than it shows), and a row of five pixels crosses a byte.
TEST(AtPrintedShapeTest, EachPixelBecomesABlockOfThatShape) {
  imaging::Graphic graphic = PatternGraphic({"#.#.#", ".#..."});
  graphic.rows[0] = static_cast<char>(0xAF);  // bits past pixel 5 that the graphic does not show
  graphic.width_pixels = 5;
  graphic.platform = "apple2";
  const imaging::Graphic shaped = AtPrintedShape(graphic, {.wide = 2, .tall = 3});
  EXPECT_EQ(PatternRows(shaped),
            (std::vector<std::string>{"##..##..##", "##..##..##", "##..##..##",  //
                                      "..##......", "..##......", "..##......"}));
  EXPECT_EQ(shaped.row_bytes, 2U);
  EXPECT_EQ(shaped.name, graphic.name);
  EXPECT_EQ(shaped.platform, "apple2");
  EXPECT_EQ(PatternRows(AtPrintedShape(graphic, {})), (std::vector<std::string>{"#.#.#", ".#..."}));
}

TEST(AtPrintedShapeTest, AColourGraphicsColoursTakeTheShapeToo) {
  imaging::Graphic graphic = PatternGraphic({"#.", ".#"});
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  graphic.colours = {1, 0, 0, 2};
  const imaging::Graphic shaped = AtPrintedShape(graphic, {.wide = 2, .tall = 3});
  ASSERT_TRUE(shaped.IsColour());
  std::vector<std::uint8_t> expected;
  for (int row = 0; row < 3; ++row) expected.insert(expected.end(), {1, 1, 0, 0});
  for (int row = 0; row < 3; ++row) expected.insert(expected.end(), {0, 0, 2, 2});
  EXPECT_EQ(shaped.colours, expected);
}

}  // namespace
}  // namespace meldix::view

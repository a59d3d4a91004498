#include "imaging/colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/formats_test_support.h"
#include "support/pixel_pattern.h"

namespace meldix::imaging {
namespace {

TEST(ColourTest, LuminanceOfThePalette) {
  // Worked by hand: sRGB decoded, 0.2126 R + 0.7152 G + 0.0722 B, encoded again.
  const int expected[] = {255, 76, 127, 115, 247, 220, 151, 0};
  for (std::size_t i = 0; i < kPrintShopGsPalette.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Luminance(kPrintShopGsPalette[i]), expected[i]);
  }
}

// One pixel of each palette colour in index order: white, blue, red, purple, yellow, green,
// orange, black.
Graphic EveryColour() {
  Graphic graphic;
  graphic.name = "RAINBOW";
  graphic.width_pixels = 8;
  graphic.height_rows = 1;
  graphic.palette = {kPrintShopGsPalette.begin(), kPrintShopGsPalette.end()};
  graphic.colours = {0, 1, 2, 3, 4, 5, 6, 7};
  SetInkFromColours(graphic);
  return graphic;
}

TEST(ColourTest, ThresholdMakesInkOfTheDarkColours) {
  struct Case {
    int threshold;
    std::string row;
  };
  const Case cases[] = {
      {0, "........"},   {77, ".#.....#"},  {128, ".###...#"}, {152, ".###..##"},
      {221, ".###.###"}, {248, ".#######"}, {256, "########"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    const Graphic mono = ThresholdColour(EveryColour(), c.threshold);
    EXPECT_FALSE(mono.IsColour());
    EXPECT_EQ(mono.name, "RAINBOW");
    EXPECT_EQ(meldix::testing::PatternRows(mono), std::vector<std::string>{c.row});
  }
  // The ink a colour graphic carries: every colour but white, so that no colour region
  // (yellow, orange) turns into paper.
  EXPECT_EQ(meldix::testing::PatternRows(EveryColour()), std::vector<std::string>{".#######"});
  // A monochrome graphic comes back as it is.
  const Graphic plain = formats::Drawn({"#.#"});
  EXPECT_TRUE(formats::SamePixels(ThresholdColour(plain, 0), plain));
}

RgbRaster Flat(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  RgbRaster raster{width, height, {}};
  for (int i = 0; i < width * height; ++i) raster.rgb.insert(raster.rgb.end(), {red, green, blue});
  return raster;
}

TEST(ColourTest, MapsEachPixelToTheNearestColour) {
  const RgbRaster raster{
      5, 1, {250, 250, 10, 10, 10, 200, 200, 90, 20, 190, 10, 180, 250, 250, 250}};
  const Graphic graphic = ToPalette(raster, kPrintShopGsPalette, false);
  EXPECT_EQ(graphic.colours, (std::vector<std::uint8_t>{4, 1, 6, 3, 0}));
  EXPECT_TRUE(std::ranges::equal(graphic.palette, kPrintShopGsPalette));
  EXPECT_EQ(meldix::testing::PatternRows(graphic), std::vector<std::string>{"####."});
  // Without diffusion a flat grey is one colour all over.
  const Graphic grey = ToPalette(Flat(4, 4, 128, 128, 128), kPrintShopGsPalette, false);
  EXPECT_EQ(grey.colours, std::vector<std::uint8_t>(16, grey.colours[0]));
}

// --fit on a colour graphic keeps its colours: cropped exactly (padded white), scaled by the
// mean of each of red, green and blue.
TEST(ColourTest, FitKeepsTheColours) {
  // Red on the left half, blue on the right, 4 x 2.
  const Graphic graphic = ToPalette(RgbRaster{4, 2, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255,
                                                     255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}},
                                    kPrintShopGsPalette, false);
  const Graphic cropped = FitColour(graphic, 6, 1, true);
  EXPECT_EQ(cropped.colours, (std::vector<std::uint8_t>{0, 2, 2, 1, 1, 0}));
  const Graphic halved = FitColour(graphic, 2, 1, false);
  EXPECT_EQ(halved.colours, (std::vector<std::uint8_t>{2, 1}));
  EXPECT_EQ(halved.width_pixels, 2);
  EXPECT_TRUE(std::ranges::equal(halved.palette, kPrintShopGsPalette));
}

// A picture's colours become a colour graphic of its own palette, in the order they are first
// met (rows in any order, as an interlaced picture sends them); grey alone, or more than 256
// colours, gives none.
TEST(ColourTest, CollectorKeepsAPicturesFewColours) {
  constexpr PaletteColour kWhite{255, 255, 255};
  constexpr PaletteColour kOrange{255, 102, 0};
  constexpr PaletteColour kTeal{0, 128, 128};
  ColourCollector collector(3, 2);
  for (const auto& [x, y, colour] : {std::tuple{0, 1, kTeal},
                                     {1, 1, kTeal},
                                     {2, 1, kWhite},
                                     {0, 0, kOrange},
                                     {1, 0, kWhite},
                                     {2, 0, kTeal}}) {
    collector.Add(x, y, colour);
  }
  const std::optional<Graphic> graphic = collector.Finish();
  ASSERT_TRUE(graphic);
  EXPECT_EQ(graphic->palette, (std::vector<PaletteColour>{kTeal, kWhite, kOrange}));
  EXPECT_EQ(graphic->colours, (std::vector<std::uint8_t>{2, 1, 0, 0, 0, 1}));
  EXPECT_EQ(meldix::testing::PatternRows(*graphic), (std::vector<std::string>{"#.#", "##."}));

  ColourCollector greys(256, 1);
  for (int x = 0; x < 256; ++x) {
    const auto level = static_cast<std::uint8_t>(x);
    greys.Add(x, 0, {level, level, level});
  }
  EXPECT_FALSE(greys.Finish());
  // A palette of greys alone gives no colour graphic: nothing is collected; one colour in it
  // and the pixels are.
  const std::vector<PaletteColour> grey_palette{{0, 0, 0}, {128, 128, 128}, kWhite};
  ColourCollector grey_only(2, 1);
  grey_only.OnlyFrom(grey_palette);
  EXPECT_FALSE(grey_only.Collecting());
  const std::vector<PaletteColour> with_orange{{0, 0, 0}, kOrange};
  ColourCollector coloured(2, 1);
  coloured.OnlyFrom(with_orange);
  EXPECT_TRUE(coloured.Collecting());
  // 257 colours: none kept, from the 257th on.
  ColourCollector many(257, 1);
  for (int x = 0; x < 257; ++x) {
    many.Add(x, 0, {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(x / 256), 7});
  }
  EXPECT_FALSE(many.Collecting());
  EXPECT_FALSE(many.Finish());
  EXPECT_FALSE(ColourCollector(1 << 12, (1 << 12) + 1).Collecting());
}

TEST(ColourTest, DiffusionSpreadsAGreyOverBlackAndWhite) {
  static constexpr PaletteColour kBlackWhite[] = {{0, 0, 0}, {255, 255, 255}};
  const Graphic graphic = ToPalette(Flat(8, 8, 128, 128, 128), kBlackWhite, true);
  std::size_t white = 0;
  for (const std::uint8_t index : graphic.colours) white += index;
  EXPECT_EQ(white, 32u);
  // The same input, the same graphic.
  EXPECT_EQ(ToPalette(Flat(8, 8, 128, 128, 128), kBlackWhite, true).colours, graphic.colours);
}

}  // namespace
}  // namespace meldix::imaging

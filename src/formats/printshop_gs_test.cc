/*
 * Checks the colour graphic codec from both ends: planes built by hand or from a fixed
 * pseudo-random sequence go through the reader, and its graphics or ones made here go through the
 * writer. Expected indices and bytes are worked out from the plane layout, not taken from the
 * codec's tables, so a slip in those tables shows up. The remaining tests cover refused sizes, how
 * sure identification is, and the file name a written graphic gets.
 */
#include "formats/printshop_gs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/colour.h"
#include "support/formats_test_support.h"

namespace meldix::formats {
namespace {

// Three planes: pixel 0 of row 0 yellow and magenta (orange), pixel 1 cyan (blue), pixel 2
// all three (black), pixel 87 of row 51 yellow.
std::string ThreePixels() {
  std::string bytes(1716, '\0');
  bytes[0] = '\xA0';     // yellow: pixels 0 and 2
  bytes[572] = '\xA0';   // magenta: pixels 0 and 2
  bytes[1144] = '\x60';  // cyan: pixels 1 and 2
  // Byte 571 is 51 * 11 + 10, the last of the yellow plane, and its lowest bit is pixel 10 * 8 + 7
  // = 87, so the far corner of the picture is covered too.
  bytes[571] = '\x01';   // yellow: pixel 87 of row 51
  return bytes;
}

TEST(PrintShopGsTest, ReadsThePlanesAsPaletteIndices) {
  const base::Read<imaging::Graphic> read = ReadPrintShopGs(ThreePixels());
  ASSERT_TRUE(read.image) << read.problem;
  const imaging::Graphic& graphic = *read.image;
  EXPECT_EQ(graphic.width_pixels, 88);
  EXPECT_EQ(graphic.height_rows, 52);
  ASSERT_TRUE(graphic.IsColour());
  EXPECT_TRUE(std::ranges::equal(graphic.palette, imaging::kPrintShopGsPalette));
  // Yellow gives 4, magenta 2 and cyan 1, so yellow with magenta is 6 and all three are 7.
  EXPECT_EQ(graphic.ColourIndex(0, 0), 6);    // orange
  EXPECT_EQ(graphic.ColourIndex(1, 0), 1);    // blue
  EXPECT_EQ(graphic.ColourIndex(2, 0), 7);    // black
  EXPECT_EQ(graphic.ColourIndex(3, 0), 0);    // white
  EXPECT_EQ(graphic.ColourIndex(87, 51), 4);  // yellow
  // The ink monochrome readers see: every colour but white, orange and yellow included.
  EXPECT_EQ(graphic.row_bytes, 11u);
  EXPECT_TRUE(graphic.Ink(0, 0));
  EXPECT_TRUE(graphic.Ink(1, 0));
  EXPECT_TRUE(graphic.Ink(2, 0));
  EXPECT_FALSE(graphic.Ink(3, 0));
  EXPECT_TRUE(graphic.Ink(87, 51));
}

// Every pixel's index is its three planes' bits, and its ink what SetInkFromColours makes of
// the indices, over planes in which every colour is met.
TEST(PrintShopGsTest, EveryPixelIsItsPlanesBitsAndItsInkThatOfItsColour) {
  std::string bytes(1716, '\0');
  // A fixed seed gives the same bytes on every run. The top byte of the state is used because the
  // low bits of such a generator repeat after short periods.
  std::uint32_t state = 7;
  for (char& byte : bytes) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<char>(state >> 24);
  }
  const base::Read<imaging::Graphic> read = ReadPrintShopGs(bytes);
  ASSERT_TRUE(read.image) << read.problem;
  std::vector<int> seen(8, 0);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      int index = 0;
      for (int plane = 0; plane < 3; ++plane) {
        const auto byte = static_cast<unsigned char>(
            bytes[static_cast<std::size_t>(plane * 572 + y * 11 + x / 8)]);
        // Doubling before each plane's bit is added leaves yellow worth 4, magenta 2 and cyan 1:
        // bits 1, 0, 1 go 1, 2, 5.
        index = 2 * index + ((byte >> (7 - x % 8)) & 1);
      }
      ASSERT_EQ(read.image->ColourIndex(x, y), index) << x << ", " << y;
      ++seen[static_cast<std::size_t>(index)];
    }
  }
  // Without this the test could pass while some colour never came up.
  for (int index = 0; index < 8; ++index) EXPECT_GT(seen[static_cast<std::size_t>(index)], 0);
  // The reader makes its ink straight from the plane bytes; recomputing it on a copy from the
  // colours shows that both ways agree.
  imaging::Graphic inked = *read.image;
  imaging::SetInkFromColours(inked);
  EXPECT_EQ(read.image->row_bytes, inked.row_bytes);
  EXPECT_EQ(read.image->rows, inked.rows);
}

// The writer maps each palette entry to its nearest colour, so the bytes return unchanged only if
// every one of the eight maps to its own index.
TEST(PrintShopGsTest, AnyFileOf1716BytesComesBackByteForByte) {
  std::string noise(1716, '\0');
  std::uint32_t state = 12345;
  for (char& byte : noise) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 24);
  }
  for (const std::string& bytes : {ThreePixels(), noise}) {
    const base::Read<imaging::Graphic> read = ReadPrintShopGs(bytes);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(WritePrintShopGs(*read.image), bytes);
  }
}

TEST(PrintShopGsTest, RefusesOtherSizes) {
  const std::string why = " bytes; a Print Shop GS colour graphic holds 1,716: three planes of 572";
  ExpectRefusals(ReadPrintShopGs, {{std::string(1715, '\0'), "the file holds 1,715" + why},
                                   {std::string(1717, '\x55'), "the file holds 1,717" + why},
                                   {std::string(572, '\0'), "the file holds 572" + why}});
}

TEST(PrintShopGsTest, WritesMonochromeAsBlackOnWhite) {
  std::string rows(572, '\0');
  // Ink has to be set in all three planes to give index 7, black, and clear bits give 0, white;
  // hence the same rows three times.
  rows[0] = '\x81';
  imaging::Graphic mono{"", 88, 52, 11, rows};
  ASSERT_TRUE(FitsPrintShopGs(mono));
  EXPECT_EQ(WritePrintShopGs(mono), rows + rows + rows);
}

TEST(PrintShopGsTest, WritesAnotherPaletteByItsNearestColours) {
  static constexpr imaging::PaletteColour kTwo[] = {{250, 250, 250}, {240, 100, 10}};
  // The rows stay blank although pixel 1 gets a colour below: for a colour graphic the writer goes
  // by the colours alone.
  imaging::Graphic graphic{"", 88, 52, 11, std::string(572, '\0')};
  graphic.palette = {std::begin(kTwo), std::end(kTwo)};
  graphic.colours.assign(88 * 52, 0);
  graphic.colours[1] = 1;
  ASSERT_TRUE(FitsPrintShopGs(graphic));
  // Near-white maps to index 0 and sets no bits. The other colour maps to 6, so pixel 1 sets 0x40
  // in the first two planes and nothing in cyan.
  std::string expected(1716, '\0');
  expected[0] = '\x40';  // orange: yellow and magenta
  expected[572] = '\x40';
  EXPECT_EQ(WritePrintShopGs(graphic), expected);
}

TEST(PrintShopGsTest, TellsItBySizeAndTypeSuffix) {
  struct Case {
    std::size_t size;
    std::string_view file_name;
    int confidence;
  };
  // A suffix of another type outweighs the right size, while the right suffix at a wrong size
  // still scores, so that the reader can report the size.
  const Case cases[] = {
      {1716, "BALLOONS#f8c323", 100}, {1716, "BALLOONS#F8C323", 100}, {1715, "BALLOONS#f8c323", 20},
      {1716, "BALLOONS#f8c313", 0},   {1716, "BALLOONS", 20},         {572, "BALLOONS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + std::to_string(c.size));
    EXPECT_EQ(IdentifyPrintShopGs(std::string(c.size, '\0'), c.file_name), c.confidence);
  }
  const OwnFileName own = kPrintShopGsFormat.naming.file_name("Balloons", 1);
  EXPECT_EQ(own.stem + own.extension, "BALLOONS#f8c323");
}

}  // namespace
}  // namespace meldix::formats

/*
 * Builds PCX files byte by byte and checks the reader and the writer against them, then against
 * netpbm as an independent judge. PcxFile turns a PcxFields, whose defaults make a valid
 * monochrome header, into the 128 bytes of a header, and a test changes the fields it is about and
 * supplies coded rows. The colour helpers give both the palette bytes put in a file and the
 * samples expected back. ColourCases feeds the same pictures to the reader test and the netpbm
 * test, so a case added there is checked by both unless it is marked as differing.
 */
#include "pictures/pcx_picture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/problem.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "pictures/pbm_picture.h"
#include "support/formats_test_support.h"
#include "support/library_bytes.h"
#include "support/netpbm.h"

namespace meldix::pictures {
namespace {

using base::Read;
using formats::Drawn;
using formats::ExpectRefusals;
using formats::SamePixels;
using imaging::Graphic;
using imaging::GreyRaster;
using imaging::PaletteColour;
using imaging::RgbRaster;
using imaging::ScaleToFit;
using testing::Bytes;

// The defaults fit together: columns 0 to 8 are 9 pixels, as the bounds are inclusive, and 9
// pixels of 1 bit take 2 bytes. A test that changes the width or the bits has to keep that sum
// true, unless the mismatch is what it tests.
struct PcxFields {
  int version = 5;
  int encoding = 1;
  int bits = 1;
  int planes = 1;
  int x_min = 0;
  int y_min = 0;
  int x_max = 8;
  int y_max = 1;
  int bytes_per_line = 2;
  std::string palette = {};  // the header's, up to 48 bytes; zero after it
};

// Low byte first: 300 is appended as 2C 01. Values from 0 to 65535 fit; higher bits are dropped.
void AppendLittle(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// A 128-byte PCX header of `fields`, then `rows` (as coded).
std::string PcxFile(const PcxFields& fields, const std::string& rows) {
  // The order of the appends is the file layout: 4 single bytes, then 6 words, so the palette
  // begins at byte 16.
  std::string file = Bytes({0x0A, fields.version, fields.encoding, fields.bits});
  for (const int word : {fields.x_min, fields.y_min, fields.x_max, fields.y_max, 300, 300}) {
    AppendLittle(file, word);
  }
  // A full palette of 48 bytes ends at byte 64, and the resize adds the one zero that puts the
  // planes at byte 65. A shorter palette is padded to the same place, so the later fields do not
  // move.
  file += fields.palette;
  file.resize(65, '\0');
  file += static_cast<char>(fields.planes);
  AppendLittle(file, fields.bytes_per_line);
  AppendLittle(file, 1);
  file.resize(128, '\0');
  return file + rows;
}

// A palette's colours of `indices`, as red, green and blue samples.
std::vector<std::uint8_t> ColoursOf(const std::vector<PaletteColour>& palette,
                                    std::initializer_list<int> indices) {
  std::vector<std::uint8_t> rgb;
  for (const int index : indices) {
    const PaletteColour colour = palette[static_cast<std::size_t>(index)];
    rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
  }
  return rgb;
}

std::string PaletteBytes(const std::vector<PaletteColour>& palette) {
  std::string bytes;
  for (const PaletteColour colour : palette) {
    bytes += static_cast<char>(colour.red);
    bytes += static_cast<char>(colour.green);
    bytes += static_cast<char>(colour.blue);
  }
  return bytes;
}

// 16 colours, each component telling the index: (16 i, 255 - 16 i, i).
std::vector<PaletteColour> SixteenColours() {
  std::vector<PaletteColour> palette;
  for (int i = 0; i < 16; ++i) {
    // The largest index, 15, gives (240, 15, 15), so the components fit a byte. No two colours are
    // equal, which lets a wrong index show up as a wrong colour.
    palette.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(255 - 16 * i),
                       static_cast<std::uint8_t>(i)});
  }
  return palette;
}

// 256 colours: (i, 255 - i, i / 2).
std::vector<PaletteColour> VgaColours() {
  std::vector<PaletteColour> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i / 2)});
  }
  return palette;
}

// Colour 0 is black and colour 1 white, so a clear bit is ink and a set bit paper.
const std::string kBlackWhite = Bytes({0, 0, 0, 255, 255, 255});

// The header is spelled out, not made by PcxFile, so the writer is compared with fixed bytes. 20
// pixels need 3 bytes, made even as 4. The inked row is 00 00 0F FF before coding: the two zeros
// become C2 00, 0F stands as itself, and FF needs a count because a bare FF would be read as one.
TEST(Pcx, WritesVersion3MonochromeWithRunsWithinLines) {
  std::string header = Bytes({0x0A, 3, 1, 1, 0, 0, 0, 0, 19, 0, 2, 0, 72, 0, 72, 0}) + kBlackWhite;
  header.resize(65, '\0');
  header += Bytes({1, 4, 0, 1, 0});
  header.resize(128, '\0');
  // Paper is 1; the 4 bits beyond the 20 pixels and the byte that makes the line even, paper.
  EXPECT_EQ(
      WritePcx(Drawn({"....................", "####################", "#.#.#.#.#.#.#.#.#.#."}), 1),
      header + Bytes({0xC4, 0xFF,                    //
                      0xC2, 0x00, 0x0F, 0xC1, 0xFF,  //
                      0xC2, 0x55, 0x5F, 0xC1, 0xFF}));
  // A byte with its top two bits set is a run of 1; each row twice.
  const std::string twice = WritePcx(Drawn({"..#....."}), 2);
  EXPECT_EQ(twice.substr(8, 4), Bytes({7, 0, 1, 0}));
  EXPECT_EQ(twice.substr(66, 2), Bytes({2, 0}));
  // The ink in column 2 clears one bit of FF, which gives DF; the second byte is there to make the
  // line even.
  EXPECT_EQ(twice.substr(128), Bytes({0xC1, 0xDF, 0xC1, 0xFF, 0xC1, 0xDF, 0xC1, 0xFF}));
  // Runs of at most 63 bytes.
  const std::string wide = WritePcx(Graphic{"", 1040, 1, 130, std::string(130, '\0')}, 1);
  // 130 equal bytes split into runs of 63, 63 and 4. The count 63 is coded as FF, which here looks
  // the same as the paper byte it repeats.
  EXPECT_EQ(wide.substr(128), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xC4, 0xFF}));
}

// Which bit value is ink depends on the two palette colours, not on the bit. The same coded rows
// therefore give as_drawn when colour 0 is the darker one and inverted when colour 1 is.
TEST(Pcx, ReadsMonochromeWithTheDarkerColourAsInk) {
  const Graphic as_drawn = Drawn({"#.......#", "........."});
  const Graphic inverted = Drawn({".#######.", "#########"});
  // Row 0 is 7F 7F: pixel 0 and pixel 8, the top bit of the second byte, are clear. Row 1 is FF
  // FF, all set.
  const std::string rows = Bytes({0xC2, 0x7F, 0xC2, 0xFF});
  struct Case {
    const char* what;
    std::string file;
    Graphic expected;
  };
  // In the run case C3 7F covers row 0 and the first byte of row 1, and C5 FF supplies the last
  // byte with 4 to spare, which are ignored. With 3 bytes a line the third is padding, and its
  // zeros must not turn into pixels. The moved window still measures 18 - 10 + 1 = 9 columns.
  const std::vector<Case> cases = {
      {"black, then white", PcxFile({.palette = kBlackWhite}, rows), as_drawn},
      {"no palette set", PcxFile({}, rows), as_drawn},
      {"version 3, no palette set", PcxFile({.version = 3}, rows), as_drawn},
      {"white, then black", PcxFile({.palette = Bytes({255, 255, 255, 0, 0, 0})}, rows), inverted},
      {"red, then the darker blue", PcxFile({.palette = Bytes({255, 0, 0, 0, 0, 255})}, rows),
       inverted},
      {"rows as they stand", PcxFile({.encoding = 0}, Bytes({0x7F, 0x7F, 0xFF, 0xFF})), as_drawn},
      {"a run into the next row, and one past the last row",
       PcxFile({}, Bytes({0xC3, 0x7F, 0xC5, 0xFF})), Drawn({"#.......#", "#........"})},
      {"odd bytes a line", PcxFile({.bytes_per_line = 3}, Bytes({0xC2, 0x7F, 0, 0xC2, 0xFF, 0})),
       as_drawn},
      {"a window away from the corner",
       PcxFile({.x_min = 10, .y_min = 5, .x_max = 18, .y_max = 6}, rows), as_drawn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read<Graphic> read = ReadPcx(c.file);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(testing::PatternRows(*read.image), testing::PatternRows(c.expected));
    // In the inverted cases the 7 unused bits of the second byte are set in the file, so a reader
    // that just copied the bytes would leave ink outside the picture.
    EXPECT_EQ(read.image->rows, c.expected.rows);  // the bits beyond the width clear
  }
  const Graphic art =
      Drawn({"#.#.#.#.#.#.#.#.#.#.#", "....###########......", "#...................#"});
  for (const int repeat : {1, 2}) {
    const Read<Graphic> read = ReadPcx(WritePcx(art, repeat));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->height_rows, 3 * repeat);
    EXPECT_EQ(testing::PatternRows(*read.image)[static_cast<std::size_t>(2 * repeat)],
              "#...................#");
  }
}

// Pictures of every colour kind read, with the colours expected of them.
struct ColourCase {
  const char* what;
  std::string file;
  int width;
  std::vector<std::uint8_t> rgb;
  // netpbm's own defaults for an unset palette differ from the EGA's in colours 1 (white) and
  // 6 (AAAA00, not brown).
  bool netpbm_differs = false;
};
std::vector<ColourCase> ColourCases() {
  const std::string sixteen = PaletteBytes(SixteenColours());
  // Four planes of 1 bit: pixel x has index 8 + x (plane 3 all set; the padding byte of each
  // plane is 0).
  const std::string planes = Bytes({0x55, 0, 0x33, 0, 0x0F, 0, 0xC1, 0xFF, 0});
  const std::string vga = std::string(1, '\x0C') + PaletteBytes(VgaColours());
  const std::vector<PaletteColour> ega_high = {
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  // Replacing plane 3 with zeros brings the same pixels down to indices 0 to 7. 1B is 00 01 10 11
  // in pairs of bits, hence colours 0 to 3, and the halves of F0 5A give 15, 0, 5 and 10. With two
  // bytes after the palette, the byte 769 from the end is no longer 0C, so the palette has to be
  // found from where the rows end. In true colour the reds, greens and blues follow one another,
  // so pixel 0 takes the first byte of each plane.
  return {
      {"16 colours in 4 planes",
       PcxFile({.planes = 4, .x_max = 7, .y_max = 0, .palette = sixteen}, planes), 8,
       ColoursOf(SixteenColours(), {8, 9, 10, 11, 12, 13, 14, 15})},
      {"16 colours, the palette unset: the EGA's",
       PcxFile({.planes = 4, .x_max = 7, .y_max = 0}, planes), 8,
       ColoursOf(ega_high, {0, 1, 2, 3, 4, 5, 6, 7})},
      {"the EGA's first 8 colours",
       PcxFile({.planes = 4, .x_max = 7, .y_max = 0}, planes.substr(0, 6) + Bytes({0, 0})),
       8,
       {0,    0, 0, 0,    0, 0xAA, 0,    0xAA, 0, 0,    0xAA, 0xAA,
        0xAA, 0, 0, 0xAA, 0, 0xAA, 0xAA, 0x55, 0, 0xAA, 0xAA, 0xAA},
       true},
      {"8 colours in 3 planes",
       PcxFile({.planes = 3, .x_max = 7, .y_max = 0, .palette = sixteen},
               Bytes({0x55, 0, 0x33, 0, 0x0F, 0})),
       8, ColoursOf(SixteenColours(), {0, 1, 2, 3, 4, 5, 6, 7})},
      {"4 colours, 2 bits a pixel",
       PcxFile({.bits = 2, .x_max = 3, .y_max = 0, .palette = sixteen}, Bytes({0x1B, 0})), 4,
       ColoursOf(SixteenColours(), {0, 1, 2, 3})},
      {"16 colours, 4 bits a pixel",
       PcxFile({.bits = 4, .x_max = 3, .y_max = 0, .palette = sixteen}, Bytes({0xC1, 0xF0, 0x5A})),
       4, ColoursOf(SixteenColours(), {15, 0, 5, 10})},
      {"256 colours, the palette at the end",
       PcxFile({.bits = 8, .x_max = 3, .y_max = 0, .bytes_per_line = 4},
               Bytes({1, 2, 0xC1, 200, 7}) + vga),
       4, ColoursOf(VgaColours(), {1, 2, 200, 7})},
      {"256 colours, the palette after the rows and bytes after it",
       PcxFile({.bits = 8, .x_max = 3, .y_max = 0, .bytes_per_line = 4},
               Bytes({1, 2, 0xC1, 200, 7}) + vga + "\x1A\x1A"),
       4, ColoursOf(VgaColours(), {1, 2, 200, 7})},
      {"true colour in 3 planes",
       PcxFile({.bits = 8, .planes = 3, .x_max = 1, .y_max = 0},
               Bytes({10, 20, 30, 40, 50, 0xC1, 0xF0})),
       2,
       {10, 30, 50, 20, 40, 0xF0}},
  };
}

TEST(Pcx, ReadsEveryColourKind) {
  for (const ColourCase& c : ColourCases()) {
    SCOPED_TRACE(c.what);
    const Read<RgbRaster> read = ReadPcxRgb(c.file);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->width, c.width);
    EXPECT_EQ(read.image->height, 1);
    EXPECT_EQ(read.image->rgb, c.rgb);
    // The same colours as a colour graphic of the picture's own palette.
    const Read<PcxImage> image = ReadPcxImage(c.file);
    // Both are checked before the loop dereferences them: a picture of greys alone is read without
    // a colour part.
    ASSERT_TRUE(image.image && image.image->colour) << image.problem;
    std::vector<std::uint8_t> rgb;
    for (const std::uint8_t index : image.image->colour->colours) {
      const PaletteColour colour = image.image->colour->palette[index];
      rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    }
    EXPECT_EQ(rgb, c.rgb);
  }
}

TEST(Pcx, ColourFallsToGreyAndInk) {
  // 256 greys, index i is (i, i, i): the luminance is the index.
  std::string greys(1, '\x0C');
  for (int i = 0; i < 256; ++i) greys += std::string(3, static_cast<char>(i));
  // Row 0 is 0, 127, 128, 255 and row 1 is 64 four times. 127 and 128 sit on either side of the
  // boundary between ink and paper.
  const std::string file = PcxFile({.bits = 8, .x_max = 3, .y_max = 1, .bytes_per_line = 4},
                                   Bytes({0, 127, 128, 0xC1, 255, 0xC4, 64}) + greys);
  const Read<GreyRaster> grey = ReadPcxGrey(file);
  ASSERT_TRUE(grey.image) << grey.problem;
  EXPECT_EQ(grey.image->luminance, (std::vector<std::uint8_t>{0, 127, 128, 255, 64, 64, 64, 64}));
  const Read<Graphic> ink = ReadPcx(file);
  ASSERT_TRUE(ink.image) << ink.problem;
  EXPECT_EQ(testing::PatternRows(*ink.image), (std::vector<std::string>{"##..", "####"}));
  // Scaled while read, as the whole raster scales.
  const Read<GreyRaster> scaled = ReadPcxGrey(file, 2, 1);
  ASSERT_TRUE(scaled.image) << scaled.problem;
  EXPECT_EQ(scaled.image->luminance, ScaleToFit(*grey.image, 2, 1).luminance);
  EXPECT_EQ(scaled.image->source_width, 4);
  // Greys alone carry no colour.
  const Read<PcxImage> image = ReadPcxImage(file);
  ASSERT_TRUE(image.image) << image.problem;
  EXPECT_FALSE(image.image->colour);
}

// Each entry pairs a broken file with the exact message it must give. The picture of 65,535 pixels
// a side has the 8192 bytes a line it needs, so the size is refused and not the line. C3 FF holds
// 3 of the 6 bytes that 3 rows take, so it runs out in row 2; in the case after it the file ends
// on a count with no byte to repeat.
TEST(Pcx, ReportsDamageAndLyingHeaders) {
  ExpectRefusals(
      ReadPcx,
      {
          {"", "the PCX header is cut short: the file ends at byte 0"},
          {PcxFile({}, "").substr(0, 70), "the PCX header is cut short: the file ends at byte 70"},
          {"BM" + std::string(200, '\0'), "this is not a PCX file: it does not begin with byte 0A"},
          {PcxFile({.encoding = 2}, ""),
           "a PCX of encoding 2 is not read (1, run-length, or 0, none)"},
          {PcxFile({.x_min = 10, .x_max = 5, .y_max = 0}, ""),
           "the PCX window, columns 10 to 5 and rows 0 to 0, makes no picture"},
          {PcxFile({.bits = 8, .planes = 2}, ""),
           "a PCX of 2 planes of 8 bits is not read (1 to 4 planes of 1 bit, 1 plane of 2, 4 or 8 "
           "bits, or 3 planes of 8)"},
          {PcxFile({.bits = 1, .planes = 5}, ""),
           "a PCX of 5 planes of 1 bit is not read (1 to 4 planes of 1 bit, 1 plane of 2, 4 or 8 "
           "bits, or 3 planes of 8)"},
          {PcxFile({.bytes_per_line = 1}, ""),
           "the PCX header gives 1 byte a line, fewer than 9 pixels of 1 bit need (2)"},
          {PcxFile({.x_max = 65534, .y_max = 65534, .bytes_per_line = 8192}, ""),
           "the picture is 65,535 x 65,535 pixels, more than MELDIX reads (16,777,216)"},
          {PcxFile({.y_max = 2}, Bytes({0xC3, 0xFF})), "the file ends in row 2 of 3"},
          {PcxFile({}, Bytes({0xC2, 0xFF, 0xC5})), "the file ends in row 2 of 2"},
          {PcxFile({.bits = 8, .x_max = 3, .y_max = 0, .bytes_per_line = 4}, Bytes({1, 2, 3, 4})),
           "the palette of 256 colours is missing: neither the file's end nor the end of the rows "
           "holds byte 0C and 768 bytes of colours"},
      });
}

TEST(Pcx, HeaderAndIdentification) {
  const Read<PcxHeader> header = ReadPcxHeader(
      PcxFile({.bits = 4, .x_min = 1, .x_max = 320, .y_max = 199, .bytes_per_line = 160}, ""));
  ASSERT_TRUE(header.image) << header.problem;
  EXPECT_EQ(header.image->width_pixels, 320);
  EXPECT_EQ(header.image->height_rows, 200);
  EXPECT_EQ(header.image->horizontal_dpi, 300);
  EXPECT_FALSE(header.image->Monochrome());

  struct Case {
    std::string bytes;
    const char* file_name;
    int confidence;
  };
  // A sound header scores 85, and 95 when the name agrees, in capitals too; that its rows hold one
  // line of two does not lower the score. The pcx extension alone earns 10, while a wrong version
  // or a PNG signature without that extension earns 0.
  const Case cases[] = {
      {PcxFile({}, Bytes({0xC2, 0xFF})), "CAT.PCX", 95},
      {PcxFile({}, Bytes({0xC2, 0xFF})), "cat", 85},
      {PcxFile({.version = 1}, ""), "cat", 0},
      {PcxFile({.bytes_per_line = 1}, ""), "cat.pcx", 10},
      {"\x0A" + std::string(20, '\x05'), "cat", 0},
      {"\x89PNG\r\n\x1A\n", "cat.pcx", 10},
      {"\x89PNG\r\n\x1A\n", "cat.png", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    EXPECT_EQ(IdentifyPcx(c.bytes, c.file_name), c.confidence);
  }
}

// The picture of `ppm` as RGB samples compared with `rgb`.
void ExpectSameColours(const testing::Ppm& ppm, const RgbRaster& rgb) {
  // The sizes come first, since equal samples could also belong to another shape. A failed
  // assertion leaves just this function, and the calling test carries on.
  ASSERT_EQ(ppm.width, rgb.width);
  ASSERT_EQ(ppm.height, rgb.height);
  EXPECT_EQ(ppm.rgb, rgb.rgb);
}

// Agreement with a separate program can reveal a mistake that the reader and the writer share,
// which reading back their own files cannot. Without netpbm the test is skipped, not failed.
TEST(Pcx, NetpbmReadsWhatIsWrittenAndWritesWhatIsRead) {
  if (!testing::NetpbmInstalled()) GTEST_SKIP() << "netpbm is not installed";
  const Graphic art =
      Drawn({"#.#.#.#.#.#.#.#.#.#.#.#", "...#####################", "#.....................#",
             "#######################", "#######################", "....##..##..##..##..##."});
  for (const int repeat : {1, 2}) {
    SCOPED_TRACE(repeat);
    const std::optional<std::string> ppm = testing::RunNetpbm("pcxtoppm", WritePcx(art, repeat));
    ASSERT_TRUE(ppm);
    const testing::Ppm read = testing::ParsePpm(*ppm);
    ASSERT_EQ(read.width, art.width_pixels);
    ASSERT_EQ(read.height, art.height_rows * repeat);
    for (int y = 0; y < read.height; ++y) {
      for (int x = 0; x < read.width; ++x) {
        // y / repeat leads from a written row to the drawn one: with repeat 2, rows 4 and 5 both
        // come from row 2. Just the red sample is compared, the first of the 3 a pixel has.
        const std::uint8_t expected = art.Ink(x, y / repeat) ? 0 : 255;
        ASSERT_EQ(read.rgb[3 * static_cast<std::size_t>(y * read.width + x)], expected)
            << "pixel " << x << "," << y;
      }
    }
  }
  const std::optional<std::string> monochrome = testing::RunNetpbm("ppmtopcx", WritePbm(art, 1));
  ASSERT_TRUE(monochrome);
  const Read<Graphic> read = ReadPcx(*monochrome);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_TRUE(SamePixels(*read.image, art));

  // A picture of 12 colours, written by netpbm in each of its layouts.
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 13; ++x) {
      // At 13 pixels a row holds all 12 colours, and the shift of 3 keeps neighbouring rows from
      // being equal. Red alone tells the colours apart, its largest value being 20 x 11 = 220, and
      // 12 colours stay within the 16 that 4 planes can index.
      const int colour = (x + 3 * y) % 12;
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(20 * colour),
                             static_cast<std::uint8_t>(colour % 3 * 100),
                             static_cast<std::uint8_t>(255 - 7 * colour)});
    }
  }
  const std::string source = testing::WritePpm(13, 5, rgb);
  for (const char* command :
       {"ppmtopcx", "ppmtopcx -packed", "ppmtopcx -8bit", "ppmtopcx -24bit"}) {
    SCOPED_TRACE(command);
    const std::optional<std::string> pcx = testing::RunNetpbm(command, source);
    ASSERT_TRUE(pcx);
    const Read<RgbRaster> colours = ReadPcxRgb(*pcx);
    ASSERT_TRUE(colours.image) << colours.problem;
    ExpectSameColours(testing::ParsePpm(source), *colours.image);
  }
  // netpbm reads the hand-made pictures of every kind as we do (the default palettes too).
  for (const ColourCase& c : ColourCases()) {
    if (c.netpbm_differs) continue;
    SCOPED_TRACE(c.what);
    const std::optional<std::string> ppm = testing::RunNetpbm("pcxtoppm", c.file);
    ASSERT_TRUE(ppm);
    const Read<RgbRaster> colours = ReadPcxRgb(c.file);
    ASSERT_TRUE(colours.image) << colours.problem;
    ExpectSameColours(testing::ParsePpm(*ppm), *colours.image);
  }
}

}  // namespace
}  // namespace meldix::pictures

/*
 * Checks the PNG reader and writer against each other and against independent sources. For
 * reading, pictures are assembled chunk by chunk, written by libpng or made by GraphicsMagick,
 * then passed to ReadPng, ReadPngScaled and ReadPngRgb, and the pixels, titles and problem texts
 * are compared. For writing, the bytes from WritePng are split back into chunks and compared with
 * literal bytes, inflated with zlib, or read back. The tests share only constants and stateless
 * helpers, so their order does not matter. Those that run the gm command themselves skip when it
 * is not installed.
 */
#include "pictures/png_picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "pictures/pbm_picture.h"
#include "support/formats_test_support.h"
#include "support/library_bytes.h"
#include "support/shell.h"

namespace meldix::pictures {
namespace {

using testing::Bytes;

// PNG stores its integers most significant byte first. 5000 is 0x1388 and gives the bytes 0, 0,
// 0x13, 0x88.
std::string BigEndian32(std::uint32_t value) {
  return Bytes({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
                static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

// The CRC covers the type and the data but not the length, and the length counts the data alone.
// The two are joined first so that one crc32 call sees them as a single run. An empty `data`, as
// for IEND, gives the smallest chunk, 12 bytes.
std::string Chunk(std::string_view type, std::string_view data) {
  const std::string type_and_data = std::string(type) + std::string(data);
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                       static_cast<uInt>(type_and_data.size())));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + type_and_data + BigEndian32(crc);
}

const std::string kSignature = Bytes({137, 80, 78, 71, 13, 10, 26, 10});

// A PNG made by hand: `rows` are the raw rows, each given a filter byte 0; `extra` chunks go
// between the header and the image data.
std::string HandMadePng(int width, int height, int depth, int colour_type,
                        const std::vector<std::string>& rows, const std::string& extra = "") {
  // The filter bytes are part of what is compressed, so they go in before compress runs. No
  // filtering is done: type 0 tells a reader to take the row's bytes as they are.
  std::string raw;
  for (const std::string& row : rows) raw += '\0' + row;
  // compressBound gives the worst-case size, so the buffer is large enough for any `raw`.
  // `compressed_size` goes into compress as the capacity and comes out as the length used.
  std::string compressed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf compressed_size = static_cast<uLongf>(compressed.size());
  compress(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  // Cuts off the unused end of the buffer; otherwise the IDAT chunk would carry zero bytes after
  // the end of the zlib stream.
  compressed.resize(compressed_size);
  // The 13 bytes of IHDR: width, height, bit depth, colour type, then zeros for the compression
  // method, the filter method and no interlace. Depth and colour type are not checked here, so the
  // caller must pass a pair that PNG allows and rows packed to match.
  const std::string header = BigEndian32(static_cast<std::uint32_t>(width)) +
                             BigEndian32(static_cast<std::uint32_t>(height)) +
                             Bytes({depth, colour_type, 0, 0, 0});
  return kSignature + Chunk("IHDR", header) + extra + Chunk("IDAT", compressed) + Chunk("IEND", "");
}

TEST(Png, ReadsEveryColourTypeAndDepthAsLuminanceOnWhite) {
  // A PLTE is three bytes an entry, so each of these holds two colours, and the cases may use only
  // the indices 0 and 1.
  const std::string black_white_palette = Chunk("PLTE", Bytes({0, 0, 0, 255, 255, 255}));
  const std::string grey_palette = Chunk("PLTE", Bytes({0, 0, 0, 100, 100, 100}));
  struct Case {
    std::string name;
    std::string png;
    std::vector<std::uint8_t> luminance;
  };
  // Small depths are stretched to 0..255: 0x60 at 2 bits is the samples 1 and 2, giving 85 and
  // 170, and 0x8F at 4 bits is 8 and 15, giving 136 and 255. Transparency is laid on white: black
  // at alpha 128 leaves 255 - 128 = 127. A grey tRNS names one 16-bit sample value that is clear,
  // so 0x40 turns white while 0x41 stays. A palette tRNS gives alpha by index, and indices past
  // its end are opaque.
  const Case cases[] = {
      {"grey 1", HandMadePng(2, 1, 1, 0, {Bytes({0x80})}), {255, 0}},
      {"grey 2", HandMadePng(2, 1, 2, 0, {Bytes({0x60})}), {85, 170}},
      {"grey 4", HandMadePng(2, 1, 4, 0, {Bytes({0x8F})}), {136, 255}},
      {"grey 8", HandMadePng(2, 1, 8, 0, {Bytes({0x40, 0xC0})}), {64, 192}},
      {"grey 16", HandMadePng(2, 1, 16, 0, {Bytes({0x80, 0x80, 0, 0})}), {128, 0}},
      {"grey 8, tRNS",
       HandMadePng(2, 1, 8, 0, {Bytes({0x40, 0x41})}, Chunk("tRNS", Bytes({0, 0x40}))),
       {255, 0x41}},
      {"rgb 8", HandMadePng(2, 1, 8, 2, {Bytes({77, 77, 77, 255, 255, 255})}), {77, 255}},
      {"rgb 16",
       HandMadePng(2, 1, 16, 2, {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0})}),
       {255, 0}},
      {"palette 1", HandMadePng(2, 1, 1, 3, {Bytes({0x40})}, black_white_palette), {0, 255}},
      {"palette 2", HandMadePng(2, 1, 2, 3, {Bytes({0x40})}, grey_palette), {100, 0}},
      {"palette 4", HandMadePng(2, 1, 4, 3, {Bytes({0x10})}, grey_palette), {100, 0}},
      {"palette 8, tRNS",
       HandMadePng(2, 1, 8, 3, {Bytes({0, 1})}, grey_palette + Chunk("tRNS", Bytes({0}))),
       {255, 100}},
      {"grey alpha 8", HandMadePng(2, 1, 8, 4, {Bytes({0, 0, 0, 255})}), {255, 0}},
      {"grey alpha 16",
       HandMadePng(2, 1, 16, 4, {Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF})}),
       {255, 0}},
      {"rgba 8", HandMadePng(2, 1, 8, 6, {Bytes({0, 0, 0, 0, 10, 10, 10, 255})}), {255, 10}},
      {"rgba 16", HandMadePng(1, 1, 16, 6, {Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF})}), {0}},
      {"rgba 8, half", HandMadePng(1, 1, 8, 6, {Bytes({0, 0, 0, 128})}), {127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Read<PngImage> read = ReadPng(c.png);
    // ASSERT rather than EXPECT, because the lines below dereference the image, which is empty
    // when the read failed.
    ASSERT_TRUE(read.image) << read.problem;
    // Each case is a single row, so the number of expected values is also the width.
    EXPECT_EQ(read.image->raster.width, static_cast<int>(c.luminance.size()));
    EXPECT_EQ(read.image->raster.height, 1);
    EXPECT_EQ(read.image->raster.luminance, c.luminance);
    EXPECT_FALSE(read.image->title);
  }
}

// The chunks of a PNG in order, as type and data.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  // Starts after the 8-byte signature. Each chunk has 12 bytes around its data (length, type and
  // CRC), so a 13-byte IHDR at 8 puts the next chunk at 8 + 12 + 13 = 33.
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    // The casts to unsigned char matter: where char is signed, a byte of 0x80 or more would be
    // sign-extended and spoil the upper bits of the length.
    const std::size_t length = (std::size_t{static_cast<unsigned char>(png[at])} << 24) |
                               (std::size_t{static_cast<unsigned char>(png[at + 1])} << 16) |
                               (std::size_t{static_cast<unsigned char>(png[at + 2])} << 8) |
                               static_cast<unsigned char>(png[at + 3]);
    // The CRC is passed over without being checked; WritesSoundChunksAndUnfilteredRows does that.
    // A length running past the end is cut short by substr, and the step below then ends the loop.
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

// 11 pixels wide on purpose of the tests below: a 1-bit row then takes 2 bytes with 5 bits left
// over, so the padding at the end of a row is exercised too.
const imaging::Graphic kPicture =
    formats::Drawn({"#.........#", ".#.......#.", "..#######..", "...........", "###########"});

// With a row repeat of 2 the 5 rows of the picture become 10 in the header and in the pixels,
// while the width stays 11.
TEST(Png, WritesOneBitGreyWithTheTitle) {
  const std::string png = WritePng(kPicture, 2, "CAT");
  ASSERT_EQ(png.substr(0, 8), kSignature);
  const auto chunks = Chunks(png);
  // Exactly four, so a palette or page offset chunk appearing for a plain grey graphic would fail
  // here. The count is asserted before the chunks are indexed.
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].first, "IHDR");
  // 11 x 10, 1 bit, grey, deflate, no filter type, not interlaced.
  EXPECT_EQ(chunks[0].second, Bytes({0, 0, 0, 11, 0, 0, 0, 10, 1, 0, 0, 0, 0}));
  EXPECT_EQ(chunks[1].first, "tEXt");
  // The length is given because the literal holds a zero byte, where a std::string made from the
  // bare literal would end: 5 for the keyword, 1 for the zero, 3 for the title.
  EXPECT_EQ(chunks[1].second, std::string("Title\0CAT", 9));
  EXPECT_EQ(chunks[2].first, "IDAT");
  EXPECT_EQ(chunks[3].first, "IEND");

  const base::Read<PngImage> read = ReadPng(png);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->title, "CAT");
  // Thresholding turns the grey read back into ink and paper, so the comparison is of pixels and
  // not of how either side packs its bits. Each drawn row appears twice, next to its copy.
  EXPECT_TRUE(formats::SamePixels(
      imaging::Threshold(read.image->raster, 128),
      formats::Drawn({"#.........#", "#.........#", ".#.......#.", ".#.......#.", "..#######..",
                      "..#######..", "...........", "...........", "###########", "###########"})));

  // No title: no text chunk.
  for (const auto& chunk : Chunks(WritePng(kPicture, 1, ""))) EXPECT_NE(chunk.first, "tEXt");
  EXPECT_FALSE(ReadPng(WritePng(kPicture, 1, "")).image->title);
}

// A colour graphic: 8-bit indices of its own palette (PLTE), each row as often as asked, read
// back in colour exactly and in grey as any colour PNG is.
TEST(Png, WritesAColourGraphicAsItsPaletteIndices) {
  imaging::Graphic graphic = kPicture;
  // One index for each of the 11 x 5 pixels, row after row. 11 is not a multiple of 8, so the
  // colours shift from row to row (row 1 starts at 11 % 8 = 3) and a row read from the wrong place
  // shows up.
  for (int i = 0; i < 11 * 5; ++i) graphic.colours.push_back(static_cast<std::uint8_t>(i % 8));
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  const std::string png = WritePng(graphic, 2, "GS");
  const auto chunks = Chunks(png);
  // One chunk more than a grey picture has: PLTE, which PNG requires before IDAT.
  ASSERT_EQ(chunks.size(), 5u);
  // 11 x 10, 8 bits, palette, deflate, no filter type, not interlaced.
  EXPECT_EQ(chunks[0].second, Bytes({0, 0, 0, 11, 0, 0, 0, 10, 8, 3, 0, 0, 0}));
  EXPECT_EQ(chunks[1].first, "PLTE");
  // Eight colours of three bytes each. Asserted because the next line reads entry 6, at byte 18.
  ASSERT_EQ(chunks[1].second.size(), 24u);
  // The zero for blue is added as a separate string, since a literal would end at it when turned
  // into a std::string.
  EXPECT_EQ(chunks[1].second.substr(3 * 6, 3), "\xFF\x66" + std::string(1, '\0'));  // orange
  const base::Read<PngRgbImage> rgb = ReadPngRgb(png);
  ASSERT_TRUE(rgb.image) << rgb.problem;
  EXPECT_EQ(rgb.image->title, "GS");
  ASSERT_EQ(rgb.image->raster.height, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 11; ++x) {
      // `y / 2` undoes the doubled rows. Pixel (4, 3) comes from row 1 of the graphic: (1 * 11 +
      // 4) % 8 = 7, the last palette entry.
      const imaging::PaletteColour colour =
          imaging::kPrintShopGsPalette[static_cast<std::size_t>((y / 2 * 11 + x) % 8)];
      const std::size_t at = 3 * static_cast<std::size_t>(y * 11 + x);
      ASSERT_EQ((imaging::PaletteColour{rgb.image->raster.rgb[at], rgb.image->raster.rgb[at + 1],
                                        rgb.image->raster.rgb[at + 2]}),
                colour)
          << x << "," << y;
    }
  }
  const base::Read<PngImage> grey = ReadPng(png);
  ASSERT_TRUE(grey.image) << grey.problem;
  // Pixel 6 of the first row has palette index 6.
  EXPECT_EQ(grey.image->raster.luminance[6], imaging::Luma(0xFF, 0x66, 0x00));  // orange
  // A picture in colour is a colour graphic: every pixel its colour, whole or scaled.
  for (const base::Read<PngImage>& read : {ReadPng(png), ReadPngScaled(png, 4, 4)}) {
    ASSERT_TRUE(read.image) << read.problem;
    ASSERT_TRUE(read.image->colour);
    const imaging::Graphic& colour = *read.image->colour;
    // Holds for the read into a 4 x 4 box as well: the colour graphic keeps the full 11 x 10
    // pixels, and the box does not shrink it.
    ASSERT_EQ(colour.height_rows, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 11; ++x) {
        // Compares the colours that the indices lead to, not the indices, so the reader may number
        // its palette in another order than the writer did.
        ASSERT_EQ(colour.palette[colour.ColourIndex(x, y)],
                  imaging::kPrintShopGsPalette[static_cast<std::size_t>((y / 2 * 11 + x) % 8)])
            << x << "," << y;
      }
    }
  }
}

// Only colour makes a colour graphic: a palette of greys and grey itself stay the grey
// pictures they are (RGB of black and white too: ReadsWhatGraphicsMagickWritesInEveryLayout).
TEST(Png, PicturesOfGreyAloneCarryNoColour) {
  imaging::Graphic greys = kPicture;
  // Two greys are in use, index 1 everywhere but at pixel 3, so the picture is not one flat tone.
  greys.colours.assign(11 * 5, 1);
  greys.colours[3] = 0;
  greys.palette = {{0, 0, 0}, {200, 200, 200}};
  imaging::Graphic tinted = greys;
  // One step in one channel is the smallest possible departure from grey, and it must already
  // count as colour.
  tinted.palette[1] = {200, 200, 201};
  struct Case {
    const char* what;
    std::string png;
    bool colour;
  };
  const Case cases[] = {
      {"palette of greys", WritePng(greys, 1, ""), false},
      {"palette with a tint", WritePng(tinted, 1, ""), true},
      {"1-bit grey", WritePng(kPicture, 1, ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Read<PngImage> read = ReadPng(c.png);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->colour.has_value(), c.colour);
  }
}

// Latin-1 text goes into tEXt (which PNG defines as Latin-1), anything beyond it into iTXt as
// UTF-8; text that is not UTF-8 is Latin-1 already.
TEST(Png, WritesATitleBeyondLatin1AsInternationalText) {
  struct Case {
    std::string title;
    std::string type;
    std::string data;
  };
  // U+00C9 fits Latin-1, so its two UTF-8 bytes shrink to C9, and a lone C9, which is not UTF-8,
  // gives the same chunk. The heart is U+2665, above 0xFF, and moves the whole title to iTXt. The
  // five zeros there end the keyword, give the compression flag and method, and end an empty
  // language tag and an empty translated keyword: 5 + 5 + 7 = 17 bytes. A zero inside a title ends
  // it, so only the A is kept.
  const Case cases[] = {
      {"CAT", "tEXt", std::string("Title\0CAT", 9)},
      {"CAF\xC3\x89", "tEXt", std::string("Title\0CAF\xC9", 10)},
      {"CAF\xC9", "tEXt", std::string("Title\0CAF\xC9", 10)},
      {"CAT \xE2\x99\xA5", "iTXt", std::string("Title\0\0\0\0\0CAT \xE2\x99\xA5", 17)},
      {std::string("A\0B", 3), "tEXt", std::string("Title\0A", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto chunks = Chunks(WritePng(kPicture, 1, c.title));
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[1].first, c.type);
    EXPECT_EQ(chunks[1].second, c.data);
  }
}

// Every chunk's CRC holds and the image data inflates to each row after a filter byte 0, for a
// graphic and for a picture too large to compress whole (compressed as its rows are made).
TEST(Png, WritesSoundChunksAndUnfilteredRows) {
  // 20,000 pixels fill 2,500 bytes exactly, so these rows have no spare bits.
  imaging::Graphic large{"", 20000, 500, 2500, ""};
  large.rows = testing::Pattern(large.row_bytes * 500, 20000);
  struct Case {
    const imaging::Graphic* graphic;
    int row_repeat;
  };
  // The repeat of 14 is what takes the second case past the writer's 16 MiB limit for compressing
  // whole: 500 * 14 rows of 2,501 bytes are 17,507,000, over 16,777,216. At 13 they would be
  // 16,256,500, and the path that compresses row by row would go untested.
  for (const Case& c : {Case{&kPicture, 3}, Case{&large, 14}}) {
    SCOPED_TRACE(c.graphic->width_pixels);
    const std::string png = WritePng(*c.graphic, c.row_repeat, "T");
    ASSERT_FALSE(png.empty());
    // Gathers the data of every IDAT, since PNG lets one zlib stream run over several of them.
    std::string idat;
    for (std::size_t at = 8; at < png.size();) {
      const std::uint32_t length = (std::uint32_t{static_cast<unsigned char>(png[at])} << 24) |
                                   (std::uint32_t{static_cast<unsigned char>(png[at + 1])} << 16) |
                                   (std::uint32_t{static_cast<unsigned char>(png[at + 2])} << 8) |
                                   static_cast<unsigned char>(png[at + 3]);
      // Must come before the substr calls: it keeps the whole chunk inside the file, and substr
      // would otherwise cut the data short without a word.
      ASSERT_LE(at + 12 + length, png.size());
      const std::string type_and_data = png.substr(at + 4, 4 + length);
      const auto crc =
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                           static_cast<uInt>(type_and_data.size())));
      EXPECT_EQ(png.substr(at + 8 + length, 4), BigEndian32(crc)) << type_and_data.substr(0, 4);
      if (type_and_data.starts_with("IDAT")) idat += type_and_data.substr(4);
      at += 12 + length;
    }
    const std::size_t line_bytes = (static_cast<std::size_t>(c.graphic->VisibleWidth()) + 7) / 8;
    std::string expected;
    // Builds the rows from the graphic itself, apart from the writer: a zero filter byte, then the
    // bits inverted, because ink is a 1 in the graphic and black is a 0 in PNG grey. The writer
    // also sets the bits beyond the width to 1, so this plain inversion matches only for graphics
    // whose spare bits are 0.
    for (int y = 0; y < c.graphic->height_rows * c.row_repeat; ++y) {
      expected += '\0';
      for (std::size_t i = 0; i < line_bytes; ++i) {
        expected += static_cast<char>(
            ~c.graphic
                 ->rows[static_cast<std::size_t>(y / c.row_repeat) * c.graphic->row_bytes + i]);
      }
    }
    // One byte of room more than expected, so a stream one byte too long shows as a wrong size;
    // anything longer makes uncompress fail instead.
    std::string inflated(expected.size() + 1, '\0');
    uLongf inflated_size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflated_size,
                   reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())),
        Z_OK);
    inflated.resize(inflated_size);
    // Compared as a plain bool so that a failure does not print millions of bytes.
    EXPECT_TRUE(inflated == expected);
  }
}

TEST(Png, RoundTripsEveryWidthWithTheBitsBeyondItIgnored) {
  // The widths lie on and around the byte boundary, from a single pixel up to 255 whole bytes.
  for (int width : {1, 7, 8, 9, 88, 2040}) {
    SCOPED_TRACE(width);
    // Each row gets one byte more than its pixels need, so the stride differs from the bytes
    // written. At width 1 a row is 2 bytes, of which one bit is picture and 15 must have no
    // effect.
    imaging::Graphic graphic{"", width, 3, (static_cast<std::size_t>(width) + 7) / 8 + 1, ""};
    graphic.rows = testing::Pattern(graphic.row_bytes * 3, width);
    const base::Read<PngImage> read = ReadPng(WritePng(graphic, 1, "x"));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_TRUE(formats::SamePixels(imaging::Threshold(read.image->raster, 128), graphic));
  }
  // A graphic without any width gives an empty string and not a PNG of no columns.
  EXPECT_EQ(WritePng(imaging::Graphic{"", 0, 3, 1, "abc"}, 1, ""), "");
}

TEST(Png, FindsTheTitleAmongOtherTextAndDropsADamagedOne) {
  const std::vector<std::string> rows = {Bytes({0x80})};
  // A text chunk under another keyword, placed first, so the reader has to go on past it to find
  // the title.
  const std::string author = Chunk("tEXt", std::string("Author\0me", 9));
  const std::string title = Chunk("tEXt", std::string("Title\0Caf\xE9", 10));
  const base::Read<PngImage> read = ReadPng(HandMadePng(1, 1, 1, 0, rows, author + title));
  ASSERT_TRUE(read.image) << read.problem;
  // The reader hands titles out as UTF-8, so the Latin-1 byte E9 comes back as C3 A9.
  EXPECT_EQ(read.image->title, "Caf\xC3\xA9");

  // tEXt is Latin-1 even where its bytes would be UTF-8: C7 A0 is a C cedilla and a no-break
  // space, not U+01E0; iTXt is UTF-8.
  struct Case {
    std::string chunk;
    std::string text;
    std::string title;
  };
  // The same two bytes in both chunks. Read as Latin-1 they are two characters and become four
  // bytes of UTF-8; read as UTF-8 they are one character and stay unchanged.
  const Case cases[] = {
      {"tEXt", std::string("Title\0\xC7\xA0*JO", 11), "\xC3\x87\xC2\xA0*JO"},
      {"iTXt", std::string("Title\0\0\0\0\0\xC7\xA0*JO", 15), "\xC7\xA0*JO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    const base::Read<PngImage> text =
        ReadPng(HandMadePng(1, 1, 1, 0, rows, Chunk(c.chunk, c.text)));
    ASSERT_TRUE(text.image) << text.problem;
    EXPECT_EQ(text.image->title, c.title);
  }

  std::string damaged = title;
  damaged[12] = 'X';  // a byte of the text: the CRC no longer matches
  const base::Read<PngImage> without = ReadPng(HandMadePng(1, 1, 1, 0, rows, author + damaged));
  // A text chunk that fails costs only the title; the picture itself is still read.
  ASSERT_TRUE(without.image) << without.problem;
  EXPECT_FALSE(without.image->title);
}

TEST(Png, ReportsWhatIsNotAPngOrDoesNotDecode) {
  const std::string png = WritePng(kPicture, 1, "");
  std::string flipped = png;
  // Counting back from the end: 12 bytes of IEND, 4 of the IDAT's CRC, then the last 4 bytes of
  // its data, which are the checksum closing the zlib stream. The byte changed is the first of
  // those.
  flipped[png.size() - 20] = static_cast<char>(flipped[png.size() - 20] ^ 0x55);  // in IDAT
  std::string huge = HandMadePng(1, 1, 1, 0, {Bytes({0x80})});
  // Byte 16 is where the width starts: 8 of signature, 4 of length, 4 of type. The chunk's CRC is
  // left as it was, so the header no longer matches it and the problem is one of decoding, not of
  // size. 65536 x 65536 is also 2^32, which a 32-bit product would wrap to 0.
  huge.replace(16, 8, BigEndian32(65536) + BigEndian32(65536));
  struct Case {
    std::string bytes;
    std::string problem_start;
  };
  // Seven bytes are too few for the signature, while eight hold it whole and fail only in the
  // decoder, so these two cases mark the border between the two messages.
  const Case cases[] = {
      {"", "this is not a PNG file: it does not begin with the PNG signature"},
      {"P4\n1 1\n\x80", "this is not a PNG file: it does not begin with the PNG signature"},
      {png.substr(0, 7), "this is not a PNG file: it does not begin with the PNG signature"},
      {png.substr(0, 8), "the PNG does not decode: "},
      {png.substr(0, png.size() / 2), "the PNG does not decode: "},
      {flipped, "the PNG does not decode: "},
      {huge, "the PNG does not decode: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const base::Read<PngImage> read = ReadPng(c.bytes);
    EXPECT_FALSE(read.image);
    // Only the start is compared; what follows the colon depends on how the decoding failed.
    EXPECT_TRUE(read.problem.starts_with(c.problem_start)) << read.problem;
  }
}

TEST(Png, RefusesAPictureTooLargeToHold) {
  // A sound header for 5,000 x 5,000 pixels, without its image data.
  const std::string header = BigEndian32(5000) + BigEndian32(5000) + Bytes({1, 0, 0, 0, 0});
  // The header has its right CRC, so the size alone decides: 25,000,000 pixels against 4096 x 4096
  // = 16,777,216. The IDAT holds no zlib stream, so the refusal has to come before any image data
  // is decoded.
  const std::string png =
      kSignature + Chunk("IHDR", header) + Chunk("IDAT", "x") + Chunk("IEND", "");
  const base::Read<PngImage> read = ReadPng(png);
  EXPECT_FALSE(read.image);
  EXPECT_EQ(read.problem, "the picture is too large: 5,000 x 5,000 pixels, more than 16,777,216");
}

// Pictures that another writer made of a PBM, in the colour types and layouts it picks.
TEST(Png, ReadsWhatGraphicsMagickWritesInEveryLayout) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.pbm", WritePbm(kPicture, 1));
  // Each entry is the gm options, if there are any, followed by the format prefix of the output
  // name as the last word.
  const std::string kinds[] = {"PNG:",
                               "PNG8:",
                               "PNG24:",
                               "PNG32:",
                               "-interlace Line PNG24:",
                               "-type TrueColorMatte PNG:",
                               "-interlace Line PNG:",
                               "-interlace Line PNG8:",
                               "-interlace Line PNG32:",
                               "-depth 16 -type GrayscaleMatte -interlace Line PNG:",
                               "-depth 16 -type TrueColorMatte -interlace Line PNG:"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    // Splits at the last space so that the options stay separate words and only prefix and path
    // are quoted, as in -interlace Line 'PNG24:/dir/out.png'. Without a space rfind gives npos,
    // and npos + 1 wraps to 0, so the options are empty and the prefix is the whole entry.
    const std::string out = kind.substr(0, kind.rfind(' ') + 1) + "'" +
                            kind.substr(kind.rfind(' ') + 1) + temp.str() + "/out.png'";
    const std::string command = "gm convert '" + temp.str() + "/in.pbm' " + out;
    ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
    const base::Read<PngImage> read = ReadPng(temp.Read("out.png"));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_TRUE(formats::SamePixels(
        imaging::Threshold(read.image->raster, imaging::kDefaultThreshold), kPicture));
    // Several of these layouts store RGB, but black and white alone do not make a colour graphic.
    EXPECT_FALSE(read.image->colour);
  }
}

// Samples at `depth` bits of the pattern below: 0 (black), the largest (white), and for the
// types with alpha a transparent black where the pattern says 2.
int PatternValue(int x, int y) { return (x * 3 + y * 5) % 7 % 3; }  // 0 black, 1 white, 2 clear

// `samples` packed at `depth` bits each, most significant first (16 bits: big-endian).
std::vector<png_byte> PackedSamples(const std::vector<int>& samples, int depth) {
  // Rounded up to whole bytes: 13 samples of 2 bits are 26 bits, so 4 bytes. The bytes start at
  // zero, which the OR below depends on.
  std::vector<png_byte> row((samples.size() * static_cast<std::size_t>(depth) + 7) / 8);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (depth == 16) {
      row[2 * i] = static_cast<png_byte>(samples[i] >> 8);
      row[2 * i + 1] = static_cast<png_byte>(samples[i] & 0xFF);
    } else {
      const std::size_t bit = i * static_cast<std::size_t>(depth);
      // Sample 1 at depth 2 starts at bit 2 and is shifted left by 8 - 2 - 2 = 4. Depths of 1, 2,
      // 4 and 8 divide a byte, so no sample crosses into the next one; a sample too large for its
      // depth would spill over its neighbour.
      row[bit / 8] = static_cast<png_byte>(row[bit / 8] |
                                           (samples[i] << (8 - depth - static_cast<int>(bit % 8))));
    }
  }
  return row;
}

// A 13 x 11 picture (every Adam7 pass cut short at the edges) written by libpng's own writer,
// any colour type, depth and interlace.
std::string LibpngPicture(int colour_type, int depth, bool interlaced) {
  constexpr int kWidth = 13;
  constexpr int kHeight = 11;
  const int most = (1 << depth) - 1;
  const bool alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0;
  const int channels = colour_type == PNG_COLOR_TYPE_RGB          ? 3
                       : colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
  // Samples as 16-bit numbers, then packed at the depth.
  std::vector<std::vector<png_byte>> rows;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<int> samples;
    for (int x = 0; x < kWidth; ++x) {
      const int value = PatternValue(x, y);
      if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        // The pattern value is the index itself. It goes up to 2, so a palette picture needs a
        // depth of at least 2.
        samples.push_back(value);  // the palette: black, white, transparent black
        continue;
      }
      // Black covers the clear pixels too; in a type without alpha they are simply black.
      const int grey = value == 1 ? most : 0;
      // Alpha is the last channel, so the colour channels stop one short of it when there is one.
      for (int c = 0; c < (alpha ? channels - 1 : channels); ++c) samples.push_back(grey);
      if (alpha) samples.push_back(value == 2 ? 0 : most);
    }
    rows.push_back(PackedSamples(samples, depth));
  }
  // These point into `rows`, which must not change until the image is written.
  std::vector<png_bytep> row_pointers;
  for (auto& row : rows) row_pointers.push_back(row.data());

  std::string png;
  // No error handlers are passed, so libpng uses its own, which jump to the setjmp below.
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(writer);
  png_set_write_fn(
      writer, &png,
      [](png_structp p, png_bytep data, std::size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      nullptr);
  png_color palette[3] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  png_byte transparency[3] = {255, 255, 0};
  // setjmp gives 0 at first and another value when a libpng error jumps back here; the string is
  // then cleared, and the caller sees the failure as an empty result. Keep objects with
  // destructors out of this block, since such a jump would skip them.
  if (setjmp(png_jmpbuf(writer)) == 0) {
    png_set_IHDR(writer, info, kWidth, kHeight, depth, colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
      png_set_PLTE(writer, info, palette, 3);
      png_set_tRNS(writer, info, transparency, 3, nullptr);
    }
    png_write_info(writer, info);
    // Goes through all seven passes by itself when the picture is interlaced, so the rows are
    // given once, in full.
    png_write_image(writer, row_pointers.data());
    png_write_end(writer, nullptr);
  } else {
    png.clear();
  }
  // Reached after success and after an error alike, so the writer is freed either way.
  png_destroy_write_struct(&writer, &info);
  return png;
}

TEST(Png, ReadsEveryColourTypeDepthAndInterlaceInPlace) {
  struct Case {
    int colour_type;
    std::vector<int> depths;
  };
  // Palette at depth 1 is left out because the pattern needs three indices. Grey and RGB have no
  // alpha, and LibpngPicture gives them no tRNS, so their value 2 is plain black.
  const Case cases[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
      {PNG_COLOR_TYPE_PALETTE, {2, 4, 8}},     {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
      {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
  };
  for (const Case& c : cases) {
    const bool clear =
        (c.colour_type & PNG_COLOR_MASK_ALPHA) != 0 || c.colour_type == PNG_COLOR_TYPE_PALETTE;
    for (const int depth : c.depths) {
      for (const bool interlaced : {false, true}) {
        SCOPED_TRACE("colour type " + std::to_string(c.colour_type) + ", depth " +
                     std::to_string(depth) + (interlaced ? ", interlaced" : ""));
        const std::string png = LibpngPicture(c.colour_type, depth, interlaced);
        ASSERT_FALSE(png.empty());
        const base::Read<PngImage> read = ReadPng(png);
        ASSERT_TRUE(read.image) << read.problem;
        ASSERT_EQ(read.image->raster.width, 13);
        ASSERT_EQ(read.image->raster.height, 11);
        for (int y = 0; y < 11; ++y) {
          for (int x = 0; x < 13; ++x) {
            const int value = PatternValue(x, y);
            // Clear black on white reads as 255, the same as white, but only in the types that
            // carry transparency. All samples are at the ends of their range, so the result is
            // exact at every depth.
            const int expected = value == 1 || (value == 2 && clear) ? 255 : 0;
            ASSERT_EQ(read.image->raster.luminance[static_cast<std::size_t>(y * 13 + x)], expected)
                << "pixel " << x << "," << y;
          }
        }
        // Scaled while it is read: what the box filter makes of the whole.
        const base::Read<PngImage> scaled = ReadPngScaled(png, 6, 4);
        ASSERT_TRUE(scaled.image) << scaled.problem;
        // Neither 13 into 6 nor 11 into 4 divides evenly, so source pixels are split between box
        // pixels, and both ways must still agree to the byte.
        EXPECT_EQ(scaled.image->raster.luminance,
                  imaging::ScaleToFit(read.image->raster, 6, 4).luminance);
        // In colour (for a colour target): the same pixels in each of red, green and blue.
        const base::Read<PngRgbImage> rgb = ReadPngRgb(png);
        ASSERT_TRUE(rgb.image) << rgb.problem;
        // Asserted first because the loop below uses the size of one raster to index the other.
        ASSERT_EQ(rgb.image->raster.rgb.size(), 3 * read.image->raster.luminance.size());
        for (std::size_t i = 0; i < rgb.image->raster.rgb.size(); ++i) {
          // Three bytes a pixel: bytes 3, 4 and 5 all belong to pixel 1, as i / 3 gives.
          ASSERT_EQ(rgb.image->raster.rgb[i], read.image->raster.luminance[i / 3]) << i;
        }
      }
    }
  }
}

// The picture that libpng's simplified reader read as white, black, black.
TEST(Png, ReadsSixteenBitInterlacedRowsInTheirPlaces) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.pgm", "P2\n1 3\n255\n255\n0\n255\n");
  const std::string command = "gm convert '" + temp.str() +
                              "/in.pgm' -type GrayscaleMatte -depth 16 -interlace Line '" +
                              temp.str() + "/out.png'";
  ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
  const std::string png = temp.Read("out.png");
  // The signature and the IHDR fields have fixed places: the depth is at 8 + 4 + 4 + 8 = 24. These
  // three make sure that gm really wrote the layout under test; in any other layout a pass would
  // mean nothing.
  ASSERT_EQ(png[24], 16);  // the bit depth
  ASSERT_EQ(png[25], 4);   // grey and alpha
  ASSERT_EQ(png[28], 1);   // Adam7
  const base::Read<PngImage> read = ReadPng(png);
  ASSERT_TRUE(read.image) << read.problem;
  // In a picture one pixel wide and three high, Adam7 brings row 0 in the first pass, row 2 in the
  // fifth and row 1 in the last, so a reader that takes rows in order of arrival swaps the last
  // two.
  EXPECT_EQ(read.image->raster.luminance, (std::vector<std::uint8_t>{255, 0, 255}));
}

// A picture far larger than one read whole may be, taken in a box as it decodes.
TEST(Png, ScalesAPictureTooLargeToReadWholeWhileReadingIt) {
  // 5,000 x 5,000: the left half ink, the right half paper.
  imaging::Graphic half{"", 5000, 5000, 625, std::string()};
  // 312 bytes of ink are 2,496 pixels and the four high bits of F0 make it 2,500, half the width.
  // The row is 312 + 1 + 312 = 625 bytes, as `half` declares.
  for (int y = 0; y < 5000; ++y)
    half.rows += std::string(312, '\xFF') + '\xF0' + std::string(312, '\0');
  const std::string png = WritePng(half, 1, "HALF");
  // Makes sure that the picture really is beyond what a whole read takes; otherwise the scaled
  // read below would show nothing new.
  EXPECT_EQ(ReadPng(png).problem,
            "the picture is too large: 5,000 x 5,000 pixels, more than 16,777,216");
  const base::Read<PngImage> read = ReadPngScaled(png, 88, 52);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->title, "HALF");
  const imaging::GreyRaster& box = read.image->raster;
  ASSERT_EQ(box.width, 88);
  ASSERT_EQ(box.height, 52);
  // 52 x 52, centred: columns 18 to 43 ink, 44 to 69 paper, the rest of the box paper.
  for (int y = 0; y < 52; ++y) {
    SCOPED_TRACE(y);
    const std::uint8_t* row = &box.luminance[static_cast<std::size_t>(y) * 88];
    // Columns 17 and 70 lie just outside the scaled square, 43 and 44 on either side of the edge
    // between ink and paper.
    EXPECT_EQ(row[17], 255);
    EXPECT_EQ(row[18], 0);
    EXPECT_EQ(row[43], 0);
    EXPECT_EQ(row[44], 255);
    EXPECT_EQ(row[70], 255);
  }
  // The limit of a scaled read: a header alone of 40,000 x 40,000.
  std::string huge = WritePng(formats::Drawn({"#"}), 1, "");
  const std::string header = BigEndian32(40000) + BigEndian32(40000) + Bytes({1, 0, 0, 0, 0});
  // Skips the 8 bytes of signature and 25 of the old IHDR chunk and keeps the rest of the small
  // picture. The new header has a matching CRC, so it is the size, 1,600,000,000 pixels, that gets
  // it refused.
  huge = kSignature + Chunk("IHDR", header) + huge.substr(33);
  EXPECT_EQ(ReadPngScaled(huge, 88, 52).problem,
            "the picture is too large: 40,000 x 40,000 pixels, more than 268,435,456");
}

TEST(Png, ReadsTheTitleOfEveryTextChunkCutToSixteenCharacters) {
  const std::vector<std::string> rows = {Bytes({0x80})};
  struct Case {
    std::string name;
    std::string chunks;
    std::string title;
  };
  // iTXt: keyword, zero, compression flag and method, language tag, zero, translated
  // keyword, zero, text.
  const std::string itxt_head = std::string("Title\0\0\0en\0Titel\0", 17);
  std::string compressed(64, '\0');
  uLongf compressed_size = static_cast<uLongf>(compressed.size());
  // The literal is in two parts because the e would otherwise be taken as a further hex digit of
  // \x9F.
  const std::string long_text =
      "Gro\xC3\x9F"
      "e Katze im Schnee, sehr lang";
  compress(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size,
           reinterpret_cast<const Bytef*>(long_text.data()), static_cast<uLong>(long_text.size()));
  compressed.resize(compressed_size);
  // A title that inflates to more than the file and a megabyte: only its start is inflated.
  const std::string huge_text(2 << 20, 'A');
  // Deflate shrinks a run of one letter about a thousand times, so 2 MiB fits into a few KB.
  std::string huge(8192, '\0');
  uLongf huge_size = static_cast<uLongf>(huge.size());
  compress2(reinterpret_cast<Bytef*>(huge.data()), &huge_size,
            reinterpret_cast<const Bytef*>(huge_text.data()), static_cast<uLong>(huge_text.size()),
            9);
  huge.resize(huge_size);
  std::string damaged = compressed;
  // The first two bytes are the zlib header, so this changes the start of the compressed data.
  // Chunk works out the CRC afterwards, so the chunk itself is sound and only the inflating fails.
  damaged[2] = static_cast<char>(damaged[2] ^ 0xFF);
  // The cut counts characters and not bytes: the Latin-1 title keeps 16 characters, which are 17
  // bytes in UTF-8. The last case shows that a title that cannot be inflated does not stop a later
  // one from being used.
  const Case cases[] = {
      {"iTXt", Chunk("iTXt", itxt_head + "\xE2\x99\xA5 Katze"), "\xE2\x99\xA5 Katze"},
      {"iTXt, compressed", Chunk("iTXt", std::string("Title\0\1\0\0\0", 10) + compressed),
       "Gro\xC3\x9F"
       "e Katze im S"},
      {"tEXt, long", Chunk("tEXt", std::string("Title\0", 6) + "ABCDEFGHIJKLMNOPQRST"),
       "ABCDEFGHIJKLMNOP"},
      {"tEXt, Latin-1", Chunk("tEXt", std::string("Title\0", 6) + "Caf\xE9 du Monde et des Arts"),
       "Caf\xC3\xA9 du Monde et"},
      {"zTXt after the image", "", "late"},
      {"zTXt of 2 MB", Chunk("zTXt", std::string("Title\0\0", 7) + huge), std::string(16, 'A')},
      {"the first that can be read",
       Chunk("zTXt", std::string("Title\0\0", 7) + damaged) +
           Chunk("iTXt", std::string("Title\0\0\0\0\0", 10) + "second"),
       "second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png = HandMadePng(1, 1, 1, 0, rows, c.chunks);
    // An empty `chunks` marks the one case whose title belongs after the image data, where
    // HandMadePng cannot put it.
    if (c.chunks.empty()) {
      std::string late(32, '\0');
      uLongf late_size = static_cast<uLongf>(late.size());
      compress(reinterpret_cast<Bytef*>(late.data()), &late_size,
               reinterpret_cast<const Bytef*>("late"), 4);
      late.resize(late_size);
      // IEND has no data and is the last 12 bytes, so this lands between IDAT and IEND.
      png.insert(png.size() - 12, Chunk("zTXt", std::string("Title\0\0", 7) + late));
    }
    const base::Read<PngImage> read = ReadPng(png);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->title, c.title);
  }
}

// One title fits tEXt and the other needs iTXt, so both kinds of text chunk are put before a
// reader other than our own.
TEST(Png, GraphicsMagickReadsWhatIsWritten) {
  formats::ExpectGraphicsMagickReads(WritePng(kPicture, 2, "CAT"), "PNG", kPicture, 2);
  formats::ExpectGraphicsMagickReads(WritePng(kPicture, 1, "CAT \xE2\x99\xA5"), "PNG", kPicture, 1);
}

// A chunk whose declared length is more than the file holds is refused before libpng asks for
// a buffer of that length (a tEXt chunk saying 2,080,374,793 bytes in a file of 96).
TEST(Png, RefusesAChunkLongerThanTheFile) {
  // The size is given because the bytes contain zeros. The length at byte 33, right after the
  // signature and the IHDR chunk, is 0x7C000009. That is below the 0x7FFFFFFF which PNG allows, so
  // only a comparison with the size of the file can refuse it.
  const std::string bytes(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0b\x00\x00\x00"
      "\x02\x01\x00\x00\x00\x00\xa6\xd8\x1b\x43\x7c\x00\x00\x09\x74\x45\x58\x74\x54\x69\x74\x6c\x65"
      "\x6f\x00\x43\x01\x54\xc1\x47\x39\x0d\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xa8\xbf\xcf"
      "\xd0\x60\x0f\x00\x07\x3c\x02\x1e\xd0\x5a\x9e\xdc\x00\x00\x00\x00\x49\x3e\x00\x45\x4e\x44\x24"
      "\xae\x42\x60\x82",
      96);
  const base::Read<PngImage> png = ReadPng(bytes);
  EXPECT_FALSE(png.image);
  EXPECT_EQ(png.problem,
            "the PNG does not decode: the chunk at byte 33 says it holds 2,080,374,793 bytes, "
            "more than the file has left");
}

}  // namespace
}  // namespace meldix::pictures

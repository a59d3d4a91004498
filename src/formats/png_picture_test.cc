/*
 * Checks ReadPng and WritePng against each other, against PNGs put together by hand, and against
 * GraphicsMagick. BigEndian32 and Chunk build the pieces that HandMadePng joins into a file, which
 * gives the reader colour types, depths and extra chunks that the tests do not get from WritePng.
 * In the other direction Chunks takes a written file apart, so that the order and content of its
 * chunks are judged without the reader's help. The tests share only constants, so they can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/graphic.h"
#include "formats/pictures.h"
#include "formats/raster.h"
#include "support/formats_test_support.h"
#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::Bytes;

// Shifts, not a copy from memory, give the most significant byte first on any host: 5000 (0x1388)
// becomes 0, 0, 0x13, 0x88.
std::string BigEndian32(std::uint32_t value) {
  return Bytes({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
                static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

// The length field counts the data alone, while the CRC covers the type and the data. A chunk
// without data, such as IEND, still takes 12 bytes: a length of 0, the four letters and the CRC.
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
  std::string raw;
  // The filter byte 0 says that the row's bytes stand as they are. Rows must come already packed
  // for the depth asked for: nothing here compares their length with the width.
  for (const std::string& row : rows) raw += '\0' + row;
  // compress wants room for the worst case beforehand and reports the bytes used in
  // compressed_size. Without the resize below, the unused zero bytes at the end would go into the
  // IDAT chunk.
  std::string compressed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf compressed_size = static_cast<uLongf>(compressed.size());
  compress(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  compressed.resize(compressed_size);
  const std::string header = BigEndian32(static_cast<std::uint32_t>(width)) +
                             BigEndian32(static_cast<std::uint32_t>(height)) +
                             Bytes({depth, colour_type, 0, 0, 0});
  // PNG wants PLTE and tRNS before the image data, and PLTE before tRNS, so a caller that needs
  // both must join them in that order in `extra`.
  return kSignature + Chunk("IHDR", header) + extra + Chunk("IDAT", compressed) + Chunk("IEND", "");
}

TEST(Png, ReadsEveryColourTypeAndDepthAsLuminanceOnWhite) {
  const std::string black_white_palette = Chunk("PLTE", Bytes({0, 0, 0, 255, 255, 255}));
  // The second entry is 100 so that an index taken for a grey sample shows up: index 1 at 2 bits
  // would read as 85.
  const std::string grey_palette = Chunk("PLTE", Bytes({0, 0, 0, 100, 100, 100}));
  struct Case {
    std::string name;
    std::string png;
    std::vector<std::uint8_t> luminance;
  };
  // Samples are packed from the high bit down and widened to 8 bits: 0x60 at 2 bits holds 1 and 2,
  // times 85 is 85 and 170; 0x8F at 4 bits holds 8 and 15, times 17 is 136 and 255. A tRNS chunk
  // shorter than the palette leaves the later entries opaque, so index 1 stays 100 while index 0
  // turns white. Black with alpha 128 gives (0 * 128 + 255 * 127 + 127) / 255 = 127.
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
    const Read<PngImage> read = ReadPng(c.png);
    ASSERT_TRUE(read.image) << read.problem;
    // Each picture is one row high, so the number of luminances is also its width.
    EXPECT_EQ(read.image->raster.width, static_cast<int>(c.luminance.size()));
    EXPECT_EQ(read.image->raster.height, 1);
    EXPECT_EQ(read.image->raster.luminance, c.luminance);
    EXPECT_FALSE(read.image->title);
  }
}

// The chunks of a PNG in order, as type and data.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  std::size_t at = 8;
  // Besides its data a chunk takes 12 bytes: 4 each for length, type and CRC. The CRC is not
  // checked here, and a tail shorter than 12 bytes is left out without a word.
  while (at + 12 <= png.size()) {
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended where char
    // is signed, which would spoil the higher bits of the length.
    const std::size_t length = (std::size_t{static_cast<unsigned char>(png[at])} << 24) |
                               (std::size_t{static_cast<unsigned char>(png[at + 1])} << 16) |
                               (std::size_t{static_cast<unsigned char>(png[at + 2])} << 8) |
                               static_cast<unsigned char>(png[at + 3]);
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

// Eleven pixels take two bytes a row and leave five spare bits, so the padding is exercised too.
// No two rows are alike, so a row lost or out of place shows.
const Graphic kPicture =
    Drawn({"#.........#", ".#.......#.", "..#######..", "...........", "###########"});

TEST(Png, WritesOneBitGreyWithTheTitle) {
  const std::string png = WritePng(kPicture, 2, "CAT");
  ASSERT_EQ(png.substr(0, 8), kSignature);
  const auto chunks = Chunks(png);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].first, "IHDR");
  // 11 x 10, 1 bit, grey, deflate, no filter type, not interlaced.
  EXPECT_EQ(chunks[0].second, Bytes({0, 0, 0, 11, 0, 0, 0, 10, 1, 0, 0, 0, 0}));
  EXPECT_EQ(chunks[1].first, "tEXt");
  // The length of 9 is spelled out because the zero byte after the keyword would otherwise end the
  // string at "Title".
  EXPECT_EQ(chunks[1].second, std::string("Title\0CAT", 9));
  EXPECT_EQ(chunks[2].first, "IDAT");
  EXPECT_EQ(chunks[3].first, "IEND");

  const Read<PngImage> read = ReadPng(png);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->title, "CAT");
  // Ink comes back as luminance 0 and paper as 255, so a threshold of 128 parts them cleanly. Each
  // drawn row stands twice because row_repeat was 2.
  EXPECT_TRUE(SamePixels(
      Threshold(read.image->raster, 128),
      Drawn({"#.........#", "#.........#", ".#.......#.", ".#.......#.", "..#######..",
             "..#######..", "...........", "...........", "###########", "###########"})));

  // No title: no text chunk.
  for (const auto& chunk : Chunks(WritePng(kPicture, 1, ""))) EXPECT_NE(chunk.first, "tEXt");
  EXPECT_FALSE(ReadPng(WritePng(kPicture, 1, "")).image->title);
}

// Latin-1 text goes into tEXt (which PNG defines as Latin-1), anything beyond it into iTXt as
// UTF-8; text that is not UTF-8 is Latin-1 already.
TEST(Png, WritesATitleBeyondLatin1AsInternationalText) {
  struct Case {
    std::string title;
    std::string type;
    std::string data;
  };
  // The five zero bytes in the iTXt case are the end of the keyword, the compression flag, the
  // compression method, and the ends of an empty language tag and an empty translated keyword.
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
  // 20,000 pixels fill 2,500 bytes exactly, so this graphic has no spare bits. Repeated 14 times,
  // its 500 rows become 7,000 rows of 2,501 bytes with the filter byte, 17,507,000 bytes before
  // compression.
  Graphic large{"", 20000, 500, 2500, ""};
  large.rows = testing::Pattern(large.row_bytes * 500, 20000);
  struct Case {
    const Graphic* graphic;
    int row_repeat;
  };
  for (const Case& c : {Case{&kPicture, 3}, Case{&large, 14}}) {
    SCOPED_TRACE(c.graphic->width_pixels);
    const std::string png = WritePng(*c.graphic, c.row_repeat, "T");
    ASSERT_FALSE(png.empty());
    std::string idat;
    // The loop has no allowance for a broken tail: the walk must land exactly on the end of the
    // file, and the assertion on the length stops it before a chunk that runs past the end is
    // read.
    for (std::size_t at = 8; at < png.size();) {
      const std::uint32_t length = (std::uint32_t{static_cast<unsigned char>(png[at])} << 24) |
                                   (std::uint32_t{static_cast<unsigned char>(png[at + 1])} << 16) |
                                   (std::uint32_t{static_cast<unsigned char>(png[at + 2])} << 8) |
                                   static_cast<unsigned char>(png[at + 3]);
      ASSERT_LE(at + 12 + length, png.size());
      const std::string type_and_data = png.substr(at + 4, 4 + length);
      const auto crc =
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                           static_cast<uInt>(type_and_data.size())));
      EXPECT_EQ(png.substr(at + 8 + length, 4), BigEndian32(crc)) << type_and_data.substr(0, 4);
      // A writer may split the image data over several IDAT chunks. They form one zlib stream,
      // which inflates only when their data are joined in order.
      if (type_and_data.starts_with("IDAT")) idat += type_and_data.substr(4);
      at += 12 + length;
    }
    const std::size_t line_bytes = (static_cast<std::size_t>(c.graphic->VisibleWidth()) + 7) / 8;
    std::string expected;
    for (int y = 0; y < c.graphic->height_rows * c.row_repeat; ++y) {
      expected += '\0';
      for (std::size_t i = 0; i < line_bytes; ++i) {
        expected += static_cast<char>(
            ~c.graphic
                 ->rows[static_cast<std::size_t>(y / c.row_repeat) * c.graphic->row_bytes + i]);
      }
    }
    // The extra byte lets a stream that is one byte too long inflate and then fail the comparison;
    // a longer one makes uncompress return an error.
    std::string inflated(expected.size() + 1, '\0');
    uLongf inflated_size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflated_size,
                   reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())),
        Z_OK);
    inflated.resize(inflated_size);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which run to
    // millions of bytes for the large graphic.
    EXPECT_TRUE(inflated == expected);
  }
}

TEST(Png, RoundTripsEveryWidthWithTheBitsBeyondItIgnored) {
  // 7, 8 and 9 lie on either side of a byte boundary, where the count of spare bits goes from 1 to
  // 0 to 7.
  for (int width : {1, 7, 8, 9, 88, 2040}) {
    SCOPED_TRACE(width);
    // Each row has one byte more than its pixels need (3 bytes for a width of 9), so WritePng must
    // step through the graphic by row_bytes and not by the length of its own lines.
    Graphic graphic{"", width, 3, (static_cast<std::size_t>(width) + 7) / 8 + 1, ""};
    graphic.rows = testing::Pattern(graphic.row_bytes * 3, width);
    const Read<PngImage> read = ReadPng(WritePng(graphic, 1, "x"));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_TRUE(SamePixels(Threshold(read.image->raster, 128), graphic));
  }
  EXPECT_EQ(WritePng(Graphic{"", 0, 3, 1, "abc"}, 1, ""), "");
}

TEST(Png, FindsTheTitleAmongOtherTextAndDropsADamagedOne) {
  const std::vector<std::string> rows = {Bytes({0x80})};
  const std::string author = Chunk("tEXt", std::string("Author\0me", 9));
  const std::string title = Chunk("tEXt", std::string("Title\0Caf\xE9", 10));
  // With the author's chunk in front, FindTitle has to pass over a tEXt chunk of another keyword.
  // The title's byte 0xE9 is expected back as stored, not turned into UTF-8.
  const Read<PngImage> read = ReadPng(HandMadePng(1, 1, 1, 0, rows, author + title));
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->title, "Caf\xE9");

  std::string damaged = title;
  damaged[12] = 'X';  // a byte of the text: the CRC no longer matches
  const Read<PngImage> without = ReadPng(HandMadePng(1, 1, 1, 0, rows, author + damaged));
  ASSERT_TRUE(without.image) << without.problem;
  EXPECT_FALSE(without.image->title);
}

TEST(Png, ReportsWhatIsNotAPngOrDoesNotDecode) {
  const std::string png = WritePng(kPicture, 1, "");
  std::string flipped = png;
  // The last 12 bytes are IEND and the 4 before them the CRC of IDAT, so 20 from the end is the
  // first of the last four bytes of image data, the zlib checksum. XOR with a mask that is not
  // zero is sure to change it.
  flipped[png.size() - 20] = static_cast<char>(flipped[png.size() - 20] ^ 0x55);  // in IDAT
  std::string huge = HandMadePng(1, 1, 1, 0, {Bytes({0x80})});
  // Offset 16 is the width, after the signature (8), the length (4) and the type (4). The CRC
  // still belongs to the 1 x 1 header, so libpng rejects the header before ReadPng counts pixels,
  // and the problem is one of decoding, not of size.
  huge.replace(16, 8, BigEndian32(65536) + BigEndian32(65536));
  struct Case {
    std::string bytes;
    std::string problem_start;
  };
  // Seven bytes fail the signature check and eight pass it, leaving libpng with nothing to read.
  // Only the start of a decoding problem is compared, because libpng's own message follows it.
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
    const Read<PngImage> read = ReadPng(c.bytes);
    EXPECT_FALSE(read.image);
    EXPECT_TRUE(read.problem.starts_with(c.problem_start)) << read.problem;
  }
}

TEST(Png, RefusesAPictureTooLargeToHold) {
  // A sound header for 5,000 x 5,000 pixels, without its image data.
  const std::string header = BigEndian32(5000) + BigEndian32(5000) + Bytes({1, 0, 0, 0, 0});
  // The header's CRC is right, so libpng accepts the size, and 25,000,000 pixels exceed the limit.
  // The single byte of image data cannot be inflated, so the expected problem appears only if the
  // size is checked before decoding.
  const std::string png =
      kSignature + Chunk("IHDR", header) + Chunk("IDAT", "x") + Chunk("IEND", "");
  const Read<PngImage> read = ReadPng(png);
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
  const std::string kinds[] = {
      "PNG:", "PNG8:", "PNG24:", "PNG32:", "-interlace Line PNG24:", "-type TrueColorMatte PNG:"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    // Options stay outside the quotes and the format prefix joins the path inside them:
    // "-interlace Line PNG24:" becomes -interlace Line 'PNG24:.../out.png'. For a kind without a
    // blank, rfind gives npos, and npos + 1 wraps to 0, so the options are empty and the whole
    // kind is the prefix.
    const std::string out = kind.substr(0, kind.rfind(' ') + 1) + "'" +
                            kind.substr(kind.rfind(' ') + 1) + temp.str() + "/out.png'";
    const std::string command = "gm convert '" + temp.str() + "/in.pbm' " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Read<PngImage> read = ReadPng(temp.Read("out.png"));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_TRUE(SamePixels(Threshold(read.image->raster, kDefaultThreshold), kPicture));
  }
}

TEST(Png, GraphicsMagickReadsWhatIsWritten) {
  // The last argument repeats the row_repeat given to WritePng, so the two must be changed
  // together.
  ExpectGraphicsMagickReads(WritePng(kPicture, 2, "CAT"), "PNG", kPicture, 2);
  ExpectGraphicsMagickReads(WritePng(kPicture, 1, "CAT \xE2\x99\xA5"), "PNG", kPicture, 1);
}

}  // namespace
}  // namespace meldix::formats

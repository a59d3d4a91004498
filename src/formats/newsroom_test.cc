/*
 * Checks how Newsroom photo and banner files for the Apple II and the C64 are read, written,
 * recognised and named. The files are spelled out byte by byte: an optional prefix, a length, the
 * frame's rows and dots, a clip history ended by $FF, then a bitmap in which a clear bit is ink.
 * Reading tests compare the graphic with a drawn picture or with its packed rows; writing tests
 * compare exact bytes, and some read the result back and write it again. The tests share no
 * changing state, so their order does not matter.
 */
#include "formats/newsroom.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/formats_test_support.h"
#include "support/pixel_pattern.h"

namespace meldix::formats {
namespace {

// Values are pushed one at a time, so a $00 stays in the string, where a literal read as a C
// string would end at it. Taking them as unsigned lets the tests write bytes of $80 and above
// without a cast.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (const unsigned value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// An Apple II photo of 10 x 2 dots (frame x 7-16, y 0-1: 2 bytes a row), a history that holds
// $FF itself, and dots 0 and 8 of its first row ink. Its second row's first byte has the
// unused bit 7 set.
std::string ApplePhoto() {
  // The length 4 is 2 bytes a row by 2 rows. Bit 0 is the leftmost of seven dots: $7E clears bit
  // 0, dot 0, and $7D in the second byte clears bit 1, dot 7 + 1 = 8. A reader that ended the
  // history at its first $FF would start the bitmap at the $00 after it and draw a wrong picture.
  return Bytes({4, 0, 0, 1, 7, 16}) + Bytes({0x02, 0xFF, 0x00, 0xFF}) +
         Bytes({0x7E, 0x7D, 0xFF, 0x7F});
}
const std::vector<std::string> kApplePicture = {"#.......#.", ".........."};

// A C64 photo of 12 x 2 dots (frame x 8-19, y 5-6: 2 bytes a row), dots 0 and 9 of its first
// row ink, ink in the padding of its second row (dots 12-15).
std::string C64Photo() {
  // After the prefix $00 $A0 comes the length 4. Here bit 7 is the leftmost of eight dots: $7F
  // clears dot 0, and $BF clears bit 6 of the second byte, dot 8 + 1 = 9. The clear low half of
  // $F0 lies beyond the frame, so it must not show in the picture.
  return Bytes({0x00, 0xA0}) + Bytes({4, 0, 5, 6, 8, 19, 0x00, 0xFF}) +
         Bytes({0x7F, 0xBF, 0xFF, 0xF0});
}
const std::vector<std::string> kC64Picture = {"#........#..", "............"};

TEST(NewsroomTest, ReadsEachPlatformsLayout) {
  struct Case {
    std::string_view what;
    std::string bytes;
    NewsroomPlatform platform;
    std::size_t prefix_bytes;
    std::vector<std::string> picture;
  };
  // The 14 in the DOS 3.3 prefix is the size of what follows it: 6 bytes of header, 4 of history
  // and 4 of bitmap.
  const Case cases[] = {
      {"Apple II, no prefix", ApplePhoto(), NewsroomPlatform::kApple2, 0, kApplePicture},
      {"Apple II, DOS 3.3 prefix", Bytes({0x00, 0x40, 14, 0}) + ApplePhoto(),
       NewsroomPlatform::kApple2, 4, kApplePicture},
      {"C64", C64Photo(), NewsroomPlatform::kCommodore64, 2, kC64Picture},
      // 16 dots: 2 bytes a row on the C64, 3 on the Apple II.
      {"C64 without its prefix",
       Bytes({2, 0, 0, 0, 8, 23, 0x00, 0xFF, 0x7F, 0xFE}),
       NewsroomPlatform::kCommodore64,
       0,
       {"#..............#"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto layout = FindNewsroomLayout(c.bytes);
    // Ends the test when no layout is found, as the next lines dereference it.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->platform, c.platform);
    EXPECT_EQ(layout->prefix_bytes, c.prefix_bytes);
    const base::Read<imaging::Graphic> read = ReadNewsroom(c.bytes);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(meldix::testing::PatternRows(*read.image), c.picture);
    EXPECT_TRUE(read.image->name.empty());
  }
}

// The rows as a graphic holds them, byte for byte: the Apple II's seven dots a byte packed into
// eight, and no ink from the dots a file's last byte holds beyond the frame.
TEST(NewsroomTest, ReadsRowsIntoWholeBytesWithNothingBeyondTheFrame) {
  struct Case {
    std::string_view what;
    std::string bytes;
    std::string rows;
  };
  // In the Apple II's second row $7E clears dot 0, $3E dots 7 and 13, and $1E dots 14, 19 and 20.
  // Dot 20 is past the frame and is dropped, which leaves $81 $06 $10 with the leftmost dot in the
  // top bit. In the C64's second row $7E gives dots 0 and 7, and the $F7 clears only dot 12, also
  // past the frame.
  const Case cases[] = {
      // 20 dots (x 7-26), 3 bytes a row of 21 dots: all ink (bit 7 set, as it may be), then
      // dots 0, 7, 13, 14 and 19 only.
      {"Apple II", Bytes({6, 0, 0, 1, 7, 26, 0x00, 0xFF, 0x80, 0x80, 0x80, 0x7E, 0x3E, 0x1E}),
       Bytes({0xFF, 0xFF, 0xF0, 0x81, 0x06, 0x10})},
      // 12 dots (x 8-19), ink in the padding of both rows.
      {"C64", Bytes({0x00, 0xA0, 4, 0, 0, 1, 8, 19, 0x00, 0xFF, 0x00, 0x00, 0x7E, 0xF7}),
       Bytes({0xFF, 0xF0, 0x81, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Read<imaging::Graphic> read = ReadNewsroom(c.bytes);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->rows, c.rows);
  }
}

TEST(NewsroomTest, WritesTheShortestHistoryAndTheFrame) {
  // The shortest history is one $00 before the $FF that ends it. Dots beyond the frame are written
  // as paper, and the Apple II's bit 7 is left clear, so an empty row is $7F $7F there and $FF $FF
  // on the C64.
  const imaging::Graphic apple = Drawn({"#.......#.", ".........."});
  EXPECT_EQ(WriteNewsroom(apple, NewsroomPlatform::kApple2, NewsroomKind::kPhoto),
            Bytes({4, 0, 0, 1, 7, 16, 0x00, 0xFF, 0x7E, 0x7D, 0x7F, 0x7F}));
  const imaging::Graphic c64 = Drawn({"#........#..", "............"});
  EXPECT_EQ(WriteNewsroom(c64, NewsroomPlatform::kCommodore64, NewsroomKind::kPhoto),
            Bytes({0x00, 0xA0, 4, 0, 0, 1, 8, 19, 0x00, 0xFF, 0x7F, 0xBF, 0xFF, 0xFF}));
}

TEST(NewsroomTest, WritesTheSizesMet) {
  struct Case {
    NewsroomPlatform platform;
    NewsroomKind kind;
    int width;
    int height;
    std::string header;  // after the prefix: L, y1, y2, x1, x2
  };
  // The length is the bytes a row times the rows, low byte first. A banner of 240 dots takes 35
  // bytes a row on the Apple II, 35 x 80 = 2,800 = $0AF0, and 30 on the C64, 2,400 = $0960. The
  // last dot is inclusive: 7 + 240 - 1 = 246.
  const Case cases[] = {
      {NewsroomPlatform::kApple2, NewsroomKind::kBanner, 240, 80,
       Bytes({0xF0, 0x0A, 43, 122, 7, 246})},
      {NewsroomPlatform::kApple2, NewsroomKind::kPhoto, 231, 168,
       Bytes({0xA8, 0x15, 0, 167, 7, 237})},
      // Banners at rows 43-122 on both platforms, as every real one.
      {NewsroomPlatform::kCommodore64, NewsroomKind::kBanner, 240, 80,
       Bytes({0x60, 0x09, 43, 122, 8, 247})},
      {NewsroomPlatform::kCommodore64, NewsroomKind::kPhoto, 231, 148,
       Bytes({0xC4, 0x10, 0, 147, 8, 238})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    imaging::Graphic graphic = meldix::testing::PatternGraphic(std::vector<std::string>(
        static_cast<std::size_t>(c.height), std::string(static_cast<std::size_t>(c.width), '.')));
    // Puts one dot of ink in each row, seven dots further right than in the row above and wrapping
    // at the width, so that a shifted row or a wrong row length shows when the file is read back.
    for (int y = 0; y < c.height; ++y) {
      const auto x = static_cast<std::size_t>((y * 7) % c.width);
      graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes + x / 8] |=
          static_cast<char>(0x80 >> (x % 8));
    }
    ASSERT_TRUE(FitsNewsroom(graphic, c.platform, c.kind));
    const std::string bytes = WriteNewsroom(graphic, c.platform, c.kind);
    const std::size_t prefix = c.platform == NewsroomPlatform::kCommodore64 ? 2 : 0;
    EXPECT_EQ(bytes.substr(prefix, 6), c.header);
    const base::Read<imaging::Graphic> read = ReadNewsroom(bytes);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_TRUE(SamePixels(*read.image, graphic));
    EXPECT_EQ(FindNewsroomLayout(bytes)->platform, c.platform);
    // Writing what was read must give the same bytes, so the frame's place has to survive the trip
    // along with the dots.
    EXPECT_EQ(WriteNewsroom(*read.image, c.platform, c.kind), bytes);
  }
}

// A frame read is where the file is written again: its origin, on its own platform (another
// platform keeps only its row, as the platforms start rows at different dots).
TEST(NewsroomTest, KeepsTheFramesPlace) {
  // The place is the first dot, then the first row. With 56 x 148 dots at 14, 20 the frame ends at
  // dot 14 + 55 = 69 and row 20 + 147 = 167.
  imaging::Graphic graphic =
      meldix::testing::PatternGraphic(std::vector<std::string>(148, std::string(56, '.')));
  graphic.origin = imaging::PagePlace{14, 20};
  const std::string apple = WriteNewsroom(graphic, NewsroomPlatform::kApple2, NewsroomKind::kPhoto);
  EXPECT_EQ(apple.substr(2, 4), Bytes({20, 167, 14, 69}));
  const base::Read<imaging::Graphic> read = ReadNewsroom(apple);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->origin, (imaging::PagePlace{14, 20}));
  EXPECT_EQ(read.image->platform, "apple2");
  EXPECT_EQ(WriteNewsroom(*read.image, NewsroomPlatform::kApple2, NewsroomKind::kPhoto), apple);
  // The four bytes start at 4 here, after the two of the prefix and the two of the length. The row
  // stays 20, while the dots go back to the C64's usual start: 8 to 8 + 55 = 63.
  EXPECT_EQ(
      WriteNewsroom(*read.image, NewsroomPlatform::kCommodore64, NewsroomKind::kPhoto).substr(4, 4),
      Bytes({20, 167, 8, 63}));
  // A frame the one-byte fields cannot hold is written where one without an origin is.
  graphic.origin = imaging::PagePlace{0, 200};
  // Row 200 + 147 = 347 is more than a byte holds, so the frame goes to the default place, row 0
  // and dot 7.
  EXPECT_EQ(WriteNewsroom(graphic, NewsroomPlatform::kApple2, NewsroomKind::kPhoto).substr(2, 4),
            Bytes({0, 147, 7, 62}));
}

TEST(NewsroomTest, SizesThatFit) {
  const auto blank = [](int width, int height) {
    return meldix::testing::PatternGraphic(std::vector<std::string>(
        static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.')));
  };
  // Photos may be any size from one dot up to a limit: 231 dots across, and 168 rows on the Apple
  // II but fewer than 149 on the C64. An empty graphic is refused.
  EXPECT_TRUE(FitsNewsroom(blank(1, 1), NewsroomPlatform::kApple2, NewsroomKind::kPhoto));
  EXPECT_TRUE(FitsNewsroom(blank(231, 168), NewsroomPlatform::kApple2, NewsroomKind::kPhoto));
  EXPECT_FALSE(FitsNewsroom(blank(232, 10), NewsroomPlatform::kApple2, NewsroomKind::kPhoto));
  EXPECT_FALSE(FitsNewsroom(blank(231, 149), NewsroomPlatform::kCommodore64, NewsroomKind::kPhoto));
  EXPECT_FALSE(FitsNewsroom(blank(0, 0), NewsroomPlatform::kApple2, NewsroomKind::kPhoto));
  EXPECT_TRUE(FitsNewsroom(blank(240, 80), NewsroomPlatform::kApple2, NewsroomKind::kBanner));
  // 245 dots would still fill 35 bytes a row, as 240 do, so the bytes a row alone cannot decide
  // whether a banner fits.
  EXPECT_FALSE(FitsNewsroom(blank(245, 80), NewsroomPlatform::kApple2, NewsroomKind::kBanner));
  EXPECT_FALSE(FitsNewsroom(blank(240, 79), NewsroomPlatform::kCommodore64, NewsroomKind::kBanner));
  EXPECT_TRUE(FitsNewsroom(blank(240, 80), NewsroomPlatform::kCommodore64, NewsroomKind::kBanner));
}

TEST(NewsroomTest, RefusesWithWhatIsWrongAndWhere) {
  // Byte numbers in the messages count from the start of the file, prefix included: x1 is byte 6
  // after a C64 prefix, and the length is bytes 4-5 after a DOS 3.3 one. In the last case four
  // bytes would hold the bitmap but leave no room for the $FF before it, so the file is refused as
  // too short.
  ExpectRefusals(
      ReadNewsroom,
      {
          {Bytes({4, 0, 0, 1, 7}),
           "the file holds 5 bytes, too few for a Newsroom header of 6 "
           "after a prefix of 0"},
          {Bytes({0x00, 0xA0, 4, 0, 1}),
           "the file holds 5 bytes, too few for a Newsroom header of 6 after a prefix of 2"},
          {Bytes({0xF0, 0x0A, 122, 43, 7, 246, 0x00, 0xFF}),
           "the frame's rows run backwards: y1 (byte 2) is 122 and y2 (byte 3) is 43"},
          {Bytes({0x00, 0xA0, 4, 0, 0, 1, 19, 8, 0x00, 0xFF, 0, 0, 0, 0}),
           "the frame's dots run backwards: x1 (byte 6) is 19 and x2 (byte 7) is 8"},
          {Bytes({0xD0, 0x07, 43, 122, 7, 246, 0x00, 0xFF}) + std::string(2000, '\x7F'),
           "the bitmap's length (bytes 0-1) is 2,000 but a frame of 240 x 80 dots on the Apple "
           "II holds 2,800 (35 bytes a row)"},
          {Bytes({0x00, 0x40, 0, 0}) + Bytes({0xF0, 0x0A, 43, 122, 7, 246, 0x00, 0xFF}) +
               std::string(2000, '\x7F'),
           "the bitmap's length (bytes 4-5) is 2,800 but only 2,002 bytes follow the header"},
          {Bytes({4, 0, 0, 1, 7, 16, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F}),
           "the byte before the bitmap (byte 7) is 0, not the 255 that ends the clip history"},
          {Bytes({4, 0, 0, 1, 7, 16, 0x7F, 0x7F, 0x7F, 0x7F}),
           "the bitmap's length (bytes 0-1) is 4 but only 4 bytes follow the header"},
      });
}

TEST(NewsroomTest, TellsItByContentThenByName) {
  struct Case {
    std::string bytes;
    std::string_view file_name;
    int confidence;
  };
  // Content and a PH. or BN. prefix together give 100, content alone 80, and the prefix alone no
  // more than an extension is worth. The prefix counts in either case of letters and after a
  // directory; PN. earns nothing.
  const Case cases[] = {
      {ApplePhoto(), "PH.EAGLE", 100},   {C64Photo(), "bn.news", 100},
      {ApplePhoto(), "EAGLE", 80},       {Bytes({1, 2, 3}), "PH.EAGLE", kByExtension},
      {Bytes({1, 2, 3}), "EAGLE", 0},    {ApplePhoto(), "disk/BN.EAGLE", 100},
      {Bytes({1, 2, 3}), "PN.STORY", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    EXPECT_EQ(IdentifyNewsroom(c.bytes, c.file_name), c.confidence);
  }
  EXPECT_EQ(NewsroomKindOfName("PH.EAGLE"), NewsroomKind::kPhoto);
  EXPECT_EQ(NewsroomKindOfName("bn.EAGLE"), NewsroomKind::kBanner);
  EXPECT_EQ(NewsroomKindOfName("PG.PAGE"), std::nullopt);
}

TEST(NewsroomTest, NamesKeepToEachPlatformsRules) {
  // The directory, the PH. or BN. prefix and a type suffix such as #064000 all go; a name with
  // none of them is returned as it is.
  EXPECT_EQ(NewsroomGraphicName("disk/PH.EAGLE"), "EAGLE");
  EXPECT_EQ(NewsroomGraphicName("BN.HEADLINE#064000"), "HEADLINE");
  EXPECT_EQ(NewsroomGraphicName("EAGLE"), "EAGLE");
  struct Case {
    std::string_view name;
    NewsroomPlatform platform;
    NewsroomKind kind;
    std::string_view file_name;
  };
  // Letters become capitals, and spaces are dropped before the cut. The limit includes the prefix:
  // 3 + 13 = 16 characters on the C64, 3 + 27 = 30 on the Apple II. Dots and hyphens stay. When
  // nothing usable is left, as with "!!!", the number passed in makes the name: 9 gives CLIP00009.
  const Case cases[] = {
      {"Eagle 2", NewsroomPlatform::kCommodore64, NewsroomKind::kPhoto, "PH.EAGLE2"},
      {"A VERY LONG NAME OF A BANNER", NewsroomPlatform::kCommodore64, NewsroomKind::kBanner,
       "BN.AVERYLONGNAME"},
      {"A VERY LONG NAME OF A BANNER", NewsroomPlatform::kApple2, NewsroomKind::kBanner,
       "BN.AVERYLONGNAMEOFABANNER"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", NewsroomPlatform::kApple2, NewsroomKind::kPhoto,
       "PH.ABCDEFGHIJKLMNOPQRSTUVWXYZ0"},
      {"MR.SUN-1", NewsroomPlatform::kApple2, NewsroomKind::kPhoto, "PH.MR.SUN-1"},
      {"!!!", NewsroomPlatform::kApple2, NewsroomKind::kPhoto, "PH.CLIP00009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(NewsroomFileName(c.name, 9, c.platform, c.kind), c.file_name);
  }
}

}  // namespace
}  // namespace meldix::formats

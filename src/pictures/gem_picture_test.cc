/*
 * Checks the GEM IMG writer, reader, header reader and identifier in three ways: against bytes
 * worked out by hand, against each other, and against netpbm's converters. GemFile puts a header
 * in front of raw codes, so a case can pair any header with any data, even where the two disagree.
 * ClipArtLike draws the art for the round trips, which compare the result with the source row by
 * row or pixel by pixel. The netpbm test is skipped where those tools are missing.
 */
#include "pictures/gem_picture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/problem.h"
#include "imaging/graphic.h"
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
using testing::Bytes;

// A GEM IMG header of 16-bit big-endian words, then `rows` (the codes).
std::string GemFile(int width, int height, const std::string& rows, int pattern_bytes = 2,
                    int header_words = 8, int planes = 1) {
  std::string file;
  for (const int word : {1, header_words, planes, pattern_bytes, 85, 170, width, height}) {
    // High byte first: a width of 640 becomes 02 80.
    file += static_cast<char>(word >> 8);
    file += static_cast<char>(word & 0xFF);
  }
  // Pads with filler up to the stated header length but never cuts. 11 words give 22 bytes, 6 of
  // them filler, while a stated 4 words still leaves all 16 bytes, so the header then claims less
  // than it holds.
  file.resize(2 * static_cast<std::size_t>(header_words) > file.size()
                  ? 2 * static_cast<std::size_t>(header_words)
                  : file.size(),
              '\x5A');
  return file + rows;
}

// Art as clip-art is drawn: solid bands, halftone patterns, a diagonal, equal rows in turn.
Graphic ClipArtLike(int width, int height) {
  Graphic graphic;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  // Rounded up to whole bytes: 75 pixels take 10 bytes, and the last 5 bits stay 0 because the
  // loop below stops at the width.
  graphic.row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Bands of 4 rows, repeating every 20. Bands 0, 3 and 4 do not depend on y, so their rows
      // are equal and give the writer something to replicate; band 2 adds a solid edge of 8
      // columns on the right.
      const int band = (y / 4) % 5;
      const bool ink = band == 0   ? true
                       : band == 1 ? (x + y) % 2 == 0
                       : band == 2 ? x % 7 == y % 7 || x > width - 9
                       : band == 3 ? (x / 3) % 3 == 0
                                   : false;
      if (!ink) continue;
      char& byte = graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                                static_cast<std::size_t>(x) / 8];
      // The leftmost pixel is the top bit: x = 10 sets 0x20 in the row's second byte.
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80U >> (x % 8)));
    }
  }
  return graphic;
}

TEST(Gem, WritesSolidRunsPatternRunsBitStringsAndReplications) {
  const Graphic five_rows{"", 32, 5, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF,  //
                                               0xAA, 0x55, 0xAA, 0x55,  //
                                               0x00, 0x00, 0x3C, 0x81,  //
                                               0x00, 0x00, 0x3C, 0x81,  //
                                               0x12, 0xFF, 0xFF, 0x34})};
  // The first six header words; each expectation below appends its width and height. 0x0161 is
  // 353, the pixel size in microns both ways, and it stays the same when rows are repeated.
  const std::string header = Bytes({0, 1, 0, 8, 0, 1, 0, 2, 0x01, 0x61, 0x01, 0x61});
  // A solid run keeps its count in the low 7 bits and its ink in the top bit, so 0x84 is 4 bytes
  // of FF and 0x02 is 2 bytes of 00. The last row shows a solid run splitting a bit string: 12,
  // then 0x82 for FF FF, then 34.
  EXPECT_EQ(WriteGem(five_rows, 1), header + Bytes({0, 32, 0, 5,  //
                                                    0x84,         // 4 bytes FF
                                                    0x00, 2, 0xAA, 0x55,
                                                    // two equal rows: 2 bytes 00, bit string
                                                    0x00, 0x00, 0xFF, 2, 0x02, 0x80, 2, 0x3C, 0x81,
                                                    0x80, 1, 0x12, 0x82, 0x80, 1, 0x34}));
  // Each row twice; the bits beyond 12 pixels left out.
  const Graphic narrow{"", 12, 2, 2, Bytes({0xFF, 0xFF, 0x80, 0x0F})};
  // The height written is 2 x 2 = 4. FF FF is masked to FF F0 and 80 0F to 80 00; the lone 00 that
  // this leaves joins the bit string instead of becoming a run of its own.
  EXPECT_EQ(WriteGem(narrow, 2), header + Bytes({0,    12,   0,    4,                          //
                                                 0x00, 0x00, 0xFF, 2, 0x81, 0x80, 1,    0xF0,  //
                                                 0x00, 0x00, 0xFF, 2, 0x80, 2,    0x80, 0x00}));
}

TEST(Gem, WritesLongRunsOfEqualRowsAndBytesInPieces) {
  // 300 equal rows: replications of 255 and 45; a row of 300 bytes of 00: solid runs of 127,
  // 127 and 46.
  Graphic tall{"", 2400, 300, 300, std::string(300 * 300, '\0')};
  // 127 is the most that 7 bits can count, so 300 is split into 127 + 127 + 46. The row's codes
  // are written again after each replication.
  const std::string row_codes = Bytes({0x7F, 0x7F, 0x2E});
  const std::string written = WriteGem(tall, 1);
  EXPECT_EQ(written.substr(16),
            Bytes({0, 0, 0xFF, 255}) + row_codes + Bytes({0, 0, 0xFF, 45}) + row_codes);
  // Reading it back shows that the split runs and replications join up to the same 300 rows.
  const Read<Graphic> read = ReadGem(written);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->rows, tall.rows);
}

TEST(Gem, ReadsEveryKindOfCode) {
  struct Case {
    const char* what;
    std::string file;
    Graphic expected;
  };
  // In the first case 0x84 fills row 1; in row 2 the pattern F0 0F is used once, 0x01 adds a byte
  // of 00 and the bit string adds 81, which makes 4 bytes. In the third, a replication of 9 with
  // one row left gives just that row. In the fourth, the replication arrives after the row's first
  // byte and still applies to the whole row.
  const std::vector<Case> cases = {
      {"solid runs, a pattern run of 2 and a bit string",
       GemFile(32, 2, Bytes({0x84, 0x00, 1, 0xF0, 0x0F, 0x01, 0x80, 1, 0x81})),
       Drawn({"################################", "####........####........#......#"})},
      {"a pattern of 1 byte", GemFile(16, 1, Bytes({0x00, 2, 0xCC}), 1),
       Drawn({"##..##..##..##.."})},
      {"a replication before the row, and one past the last row stops there",
       GemFile(8, 3, Bytes({0x00, 0x00, 0xFF, 2, 0x80, 1, 0x81, 0x00, 0x00, 0xFF, 9, 0x81})),
       Drawn({"#......#", "#......#", "########"})},
      {"a replication inside its row, as GEM's readers take it",
       GemFile(16, 3, Bytes({0x81, 0x00, 0x00, 0xFF, 3, 0x01})),
       Drawn({"########........", "########........", "########........"})},
      {"a row shown no times is left out",
       GemFile(8, 1, Bytes({0x00, 0x00, 0xFF, 0, 0x81, 0x80, 1, 0x18})), Drawn({"...##..."})},
      {"the bits beyond the width cleared; an empty bit string; bytes after the last row",
       GemFile(5, 2, Bytes({0x81, 0x80, 0, 0x80, 1, 0x57, 0x12, 0x34})), Drawn({"#####", ".#.#."})},
      {"a longer header (XIMG) skipped", GemFile(8, 1, Bytes({0x80, 1, 0xA5}), 2, 11),
       Drawn({"#.#..#.#"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read<Graphic> read = ReadGem(c.file);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(testing::PatternRows(*read.image), testing::PatternRows(c.expected));
    // The raw bytes take in the bits beyond the width too: in the 5-pixel case 0x57 has to come
    // back as 0x50.
    EXPECT_EQ(read.image->rows, c.expected.rows);
    EXPECT_TRUE(read.image->name.empty());
  }
}

TEST(Gem, ReadsWhatItWrites) {
  for (const int repeat : {1, 2}) {
    const Graphic art = ClipArtLike(75, 40);
    const Read<Graphic> read = ReadGem(WriteGem(art, repeat));
    ASSERT_TRUE(read.image) << read.problem;
    // Checked before the loop, which would otherwise look up rows of the art that do not exist.
    ASSERT_EQ(read.image->height_rows, 40 * repeat);
    for (int y = 0; y < read.image->height_rows; ++y) {
      // 10 is the byte width of a 75-pixel row. With repeat 2, rows 78 and 79 both come from row
      // 39 of the art.
      ASSERT_EQ(read.image->rows.substr(static_cast<std::size_t>(y) * 10, 10),
                art.rows.substr(static_cast<std::size_t>(y / repeat) * 10, 10))
          << "row " << y << ", each row " << repeat << " times";
    }
  }
}

TEST(Gem, ReportsDamageAndLyingHeaders) {
  std::string six_rows;
  // Each row is one bit string of 72 bytes, the full width of 576 pixels. The case that uses these
  // adds a seventh row with only 10 of its 72 bytes, so the reason has to name row 7.
  for (int row = 0; row < 6; ++row) six_rows += Bytes({0x80, 72}) + std::string(72, 'x');
  // Row numbers in the reasons count from 1. For 0x81 0x83 on a row of 2 bytes, the first code
  // leaves 1 byte and the second asks for 3. A pattern run is measured by its whole length: 2
  // repeats of 2 bytes are 4, with 2 left.
  ExpectRefusals(
      ReadGem,
      {
          {Bytes({0, 1, 0, 8, 0, 1}), "the GEM IMG header is cut short: the file ends at byte 6"},
          {GemFile(8, 1, "", 2, 4),
           "the GEM IMG header says it is 4 words long, fewer than the 8 "
           "every header holds"},
          {GemFile(8, 1, "").substr(0, 16).replace(2, 2, Bytes({0, 40})),
           "the GEM IMG header says it is 40 words long, but the file ends at byte 16"},
          {GemFile(0, 720, ""), "the GEM IMG header gives a size of 0 x 720 pixels"},
          {GemFile(8, 1, Bytes({0x81}), 2, 8, 4),
           "a GEM IMG of 4 planes is not read: only monochrome ones (1 plane) are"},
          {GemFile(65535, 65535, ""),
           "the picture is 65,535 x 65,535 pixels, more than MELDIX reads (16,777,216)"},
          {GemFile(576, 720, six_rows + Bytes({0x80, 72}) + std::string(10, 'x')),
           "the file ends in row 7 of 720"},
          {GemFile(16, 2, Bytes({0x82, 0x80, 2, 0x12})), "the file ends in row 2 of 2"},
          {GemFile(16, 2, Bytes({0x82, 0x00, 0x00, 0xFF})), "the file ends in row 2 of 2"},
          {GemFile(16, 2, Bytes({0x81, 0x83})),
           "a solid run of 3 bytes goes past the end of row 1 of 2, which has 1 byte left"},
          {GemFile(16, 2, Bytes({0x82, 0x00, 2, 0x12, 0x34})),
           "a pattern run of 4 bytes goes past the end of row 2 of 2, which has 2 bytes left"},
          {GemFile(16, 2, Bytes({0x80, 3, 1, 2, 3})),
           "a bit string of 3 bytes goes past the end of row 1 of 2, which has 2 bytes left"},
          {GemFile(16, 2, Bytes({0x81, 0x00, 0x00, 0x12, 0x81})),
           "an unknown code (00 00 12) is in row 1 of 2"},
          {GemFile(16, 1, Bytes({0x00, 2, 0xAA}), 0),
           "a pattern run is in row 1 of 1, but the header's pattern length is 0"},
      });
}

TEST(Gem, HeaderGivesThePixelSizeAndIdentifiesByContent) {
  // No picture data follows, so the header has to be readable by itself.
  const Read<GemHeader> header = ReadGemHeader(GemFile(640, 200, "", 1));
  ASSERT_TRUE(header.image) << header.problem;
  // The two sizes differ, so width and height cannot be swapped unnoticed.
  EXPECT_EQ(header.image->pixel_width_microns, 85);
  EXPECT_EQ(header.image->pixel_height_microns, 170);
  EXPECT_EQ(header.image->width_pixels, 640);
  EXPECT_EQ(header.image->height_rows, 200);
  EXPECT_EQ(header.image->pattern_bytes, 1);

  struct Case {
    std::string bytes;
    const char* file_name;
    int confidence;
  };
  // A PC floppy image begins with a jump and an OEM name.
  const std::string boot_sector = Bytes({0xEB, 0x3C, 0x90}) + "MSDOS5.0" + std::string(501, '\0');
  // A sound header scores 80, or 90 with an .img name in either case. The codes are not judged:
  // one 0x82 is far too little for 52 rows. Four planes still count as GEM although ReadGem
  // refuses them. A cut header, one longer than the file (30 words are 60 bytes, against 16) or a
  // width of 0 scores 0 whatever the name.
  const Case cases[] = {
      {GemFile(88, 52, Bytes({0x82})), "BIRTHDAY.IMG", 90},
      {GemFile(88, 52, Bytes({0x82})), "birthday", 80},
      {GemFile(88, 52, Bytes({0x82}), 2, 8, 4), "colour.img", 90},
      {boot_sector, "FLOPPY.IMG", 0},
      {GemFile(88, 52, "").substr(0, 12), "CUT.IMG", 0},
      {GemFile(88, 52, "").substr(0, 16).replace(2, 2, Bytes({0, 30})), "LONG.IMG", 0},
      {GemFile(0, 52, ""), "EMPTY.IMG", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    EXPECT_EQ(IdentifyGem(c.bytes, c.file_name), c.confidence);
  }
}

TEST(Gem, NetpbmReadsWhatIsWrittenAndWritesWhatIsRead) {
  if (!testing::NetpbmInstalled()) GTEST_SKIP() << "netpbm is not installed";
  const Graphic art = ClipArtLike(75, 40);
  for (const int repeat : {1, 2}) {
    SCOPED_TRACE(repeat);
    const std::optional<std::string> pbm = testing::RunNetpbm("gemtopbm", WriteGem(art, repeat));
    ASSERT_TRUE(pbm);
    const testing::Pbm read = testing::ParsePbm(*pbm);
    ASSERT_EQ(read.width, 75);
    ASSERT_EQ(read.height, 40 * repeat);
    for (int y = 0; y < read.height; ++y) {
      for (int x = 0; x < read.width; ++x) {
        // Row y of the output is row y / repeat of the art, as each row was written repeat times.
        ASSERT_EQ(read.black[static_cast<std::size_t>(y * read.width + x)], art.Ink(x, y / repeat))
            << "pixel " << x << "," << y;
      }
    }
  }
  // The other direction: netpbm encodes the art, so the reader meets codes that WriteGem did not
  // choose.
  const std::optional<std::string> gem = testing::RunNetpbm("pbmtogem", WritePbm(art, 1));
  ASSERT_TRUE(gem);
  const Read<Graphic> read = ReadGem(*gem);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_TRUE(SamePixels(*read.image, art));
}

}  // namespace
}  // namespace meldix::pictures

#include "pictures/macpaint_picture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/format.h"
#include "imaging/graphic.h"
#include "pictures/pbm_picture.h"
#include "support/formats_test_support.h"
#include "support/graphics_magick.h"
#include "support/netpbm.h"
#include "support/placed_pictures.h"

namespace meldix::pictures {
namespace {

using namespace std::string_literals;

const imaging::Graphic kHat = formats::Drawn({"#........#", ".#......#.", "##########"});

// The 512-byte header of every picture written: version 0 and no patterns of its own.
const std::string kHeader(512, '\0');
// A row of paper packed: 72 zero bytes, one repeat run.
const std::string kPaperRow = "\xB9\x00"s;

std::string PaperRows(int count) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += kPaperRow;
  return rows;
}

// The MacBinary II header of WriteMacPaint for the name "TOP HAT" and `data_bytes` of data.
std::string TopHatMacBinary(std::uint32_t data_bytes, std::uint16_t crc) {
  std::string header(128, '\0');
  header[1] = 7;
  header.replace(2, 7, "TOP HAT");
  header.replace(65, 8, "PNTGMPNT");
  header[85] = static_cast<char>(data_bytes >> 8);
  header[86] = static_cast<char>(data_bytes & 0xFF);
  header[122] = '\x81';
  header[123] = '\x81';
  header[124] = static_cast<char>(crc >> 8);
  header[125] = static_cast<char>(crc & 0xFF);
  return header;
}

TEST(MacPaint, WritesEachRowPackedAtTheTopLeftOfPaper) {
  // Each row: a literal of its two first bytes, then a repeat of 70 zero bytes (257 - 70).
  const std::string rows =
      "\x01\x80\x40\xBB\x00"s + "\x01\x40\x80\xBB\x00"s + "\x01\xFF\xC0\xBB\x00"s + PaperRows(717);
  EXPECT_EQ(WriteMacPaint(kHat, 1, false, ""), kHeader + rows);
  // Twice each row (--aspect).
  const std::string twice = "\x01\x80\x40\xBB\x00\x01\x80\x40\xBB\x00"s +
                            "\x01\x40\x80\xBB\x00\x01\x40\x80\xBB\x00"s +
                            "\x01\xFF\xC0\xBB\x00\x01\xFF\xC0\xBB\x00"s + PaperRows(714);
  EXPECT_EQ(WriteMacPaint(kHat, 2, false, ""), kHeader + twice);
  // In MacBinary: the header (its CRC-16 worked out apart), the data, zeros to 128 bytes.
  const std::string data = kHeader + rows;
  ASSERT_EQ(data.size(), 1961u);
  EXPECT_EQ(WriteMacPaint(kHat, 1, true, "TOP HAT         "),
            TopHatMacBinary(1961, 0x326D) + data + std::string(2048 - 1961, '\0'));
}

TEST(MacPaint, PacksLongLiteralsAndRepeats) {
  // A row of bytes that alternate is one literal of 72; a full row of ink one repeat.
  imaging::Graphic graphic = formats::Drawn({std::string(576, '.'), std::string(576, '#')});
  for (std::size_t x = 0; x < 72; ++x) graphic.rows[x] = x % 2 == 0 ? '\xAA' : '\x55';
  std::string literal = "\x47"s;
  for (std::size_t x = 0; x < 72; ++x) literal += x % 2 == 0 ? '\xAA' : '\x55';
  EXPECT_EQ(WriteMacPaint(graphic, 1, false, ""), kHeader + literal + "\xB9\xFF"s + PaperRows(718));
}

TEST(MacPaint, ReadsWhatItWritesWithTheMacBinaryName) {
  const imaging::Graphic pattern = testing::RunsPattern(300, 200);
  for (const bool macbinary : {false, true}) {
    SCOPED_TRACE(macbinary);
    const base::Read<imaging::Graphic> read =
        ReadMacPaint(WriteMacPaint(pattern, 2, macbinary, "Caf\x82: 2"));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->width_pixels, 576);
    EXPECT_EQ(read.image->height_rows, 720);
    for (int y = 0; y < 720; ++y) {
      for (int x = 0; x < 576; ++x) {
        const bool ink = x < 300 && y < 400 && pattern.Ink(x, y / 2);
        ASSERT_EQ(read.image->Ink(x, y), ink) << x << "," << y;
      }
    }
    // e-acute is byte 0x82 in code page 437 and 0x8E in Mac Roman; ':' is no Mac name's.
    EXPECT_EQ(read.image->name, macbinary ? "Caf\x82- 2" : "");
  }
}

TEST(MacPaint, ReadsRunsThatCrossRows) {
  // One repeat of 128 ink bytes: row 1 whole and 56 bytes of row 2; then paper in runs across
  // the rows' ends to the end of row 4, and a row of paper a run to the end.
  const std::string runs = "\x81\xFF"s + "\x81\x00"s + "\xE1\x00"s;
  const base::Read<imaging::Graphic> read = ReadMacPaint(kHeader + runs + PaperRows(716));
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->rows.substr(0, 128), std::string(128, '\xFF'));
  EXPECT_EQ(read.image->rows.substr(128), std::string(51840 - 128, '\0'));
}

TEST(MacPaint, RefusesFilesCutShortOrRunsPastTheLastRow) {
  const std::string picture = kHeader + PaperRows(720);
  formats::ExpectRefusals(
      ReadMacPaint,
      {
          {kHeader.substr(0, 300),
           "the header is cut short: the file ends at byte 300, before the picture's rows at "
           "byte 512"},
          {WriteMacPaint(kHat, 1, true, "HAT").substr(0, 128 + 400),
           "the header is cut short: the data fork ends at byte 528, before the picture's rows "
           "at byte 640"},
          {picture.substr(0, 512 + 2 * 11), "the file ends in row 12 of 720"},
          // A run cut in the middle: its literal bytes are missing.
          {kHeader + PaperRows(719) + "\x47\xAA", "the file ends in row 720 of 720"},
          {kHeader + PaperRows(719) + "\xB8\x00"s,
           "the run at byte 1,950 goes past the end of "
           "row 720, the picture's last"},
      });
  // Padding after the last row is no fault.
  EXPECT_TRUE(ReadMacPaint(picture + std::string(400, '\0')).image);
}

TEST(MacPaint, IdentifiesBySignatureByRunsAndByName) {
  const std::string bare = WriteMacPaint(kHat, 1, false, "");
  const std::string wrapped = WriteMacPaint(kHat, 1, true, "HAT");
  std::string other_type = wrapped;
  other_type.replace(65, 4, "PICT");  // its CRC is now unsound: no MacBinary header
  const struct {
    std::string bytes;
    std::string name;
    int confidence;
  } cases[] = {
      {wrapped, "HAT", formats::kBySignature},
      {bare, "hat.mac", formats::kBySignature - 10},
      {bare, "HAT.PNTG", formats::kBySignature - 10},
      {bare, "hat", formats::kBySignature / 4},
      {bare, "CLIP.SDR", formats::kByExtension / 2},
      {bare.substr(0, 1000), "hat.mac", formats::kByExtension},
      {bare.substr(0, 1000), "hat", 0},
      {other_type, "hat", 0},
      {"\x89PNG\r\n\x1a\n"s + std::string(60000, '\0'), "hat.png", 0},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name + " " + std::to_string(one.bytes.size()));
    EXPECT_EQ(IdentifyMacPaint(one.bytes, one.name), one.confidence);
  }
}

TEST(MacPaint, NetpbmReadsWhatIsWrittenAndWritesWhatIsRead) {
  if (!testing::NetpbmInstalled()) GTEST_SKIP() << "netpbm is not installed";
  const imaging::Graphic small = testing::RunsPattern(300, 200);
  for (const bool macbinary : {false, true}) {
    SCOPED_TRACE(macbinary);
    const std::string picture = WriteMacPaint(small, 2, macbinary, "RUNS");
    const std::optional<std::string> pbm = testing::RunNetpbm("macptopbm", picture);
    ASSERT_TRUE(pbm);
    testing::ExpectPlacedOnPaper(testing::ParsePbm(*pbm), small, 2, 576, 720);
  }
  // pbmtomacp packs as MacPaint does; -norle stores every row as literals.
  const imaging::Graphic page = testing::RunsPattern(576, 720);
  for (const char* command : {"pbmtomacp", "pbmtomacp -norle"}) {
    SCOPED_TRACE(command);
    const std::optional<std::string> picture = testing::RunNetpbm(command, WritePbm(page, 1));
    ASSERT_TRUE(picture);
    const base::Read<imaging::Graphic> read = ReadMacPaint(*picture);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->rows, page.rows);
  }
}

}  // namespace
}  // namespace meldix::pictures

/*
 * Checks the Microsoft Paint codec against bytes built by hand, by round trip and through Pillow.
 * Words and Header make little-endian files without the codec's own code, so a mistake that
 * WriteMsp and ReadMsp share can still show. The tests compare written files with such bytes, read
 * both versions to the same pixels, match refusals with their exact messages and pin the
 * confidence IdentifyMsp gives. The last one works in a temporary directory and is skipped where
 * Python cannot import Pillow.
 */
#include "pictures/msp_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "formats/format.h"
#include "imaging/graphic.h"
#include "pictures/pbm_picture.h"
#include "support/formats_test_support.h"
#include "support/graphics_magick.h"
#include "support/placed_pictures.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::pictures {
namespace {

using namespace std::string_literals;

const imaging::Graphic kHat = formats::Drawn({"#........#", ".#......#.", "##########"});

// Each word goes low byte first: 0x3A22 becomes 22 3A. A value must fit in 16 bits, since the
// casts drop the bits above.
std::string Words(std::initializer_list<unsigned> words) {
  std::string bytes;
  for (const unsigned word : words) {
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>(word >> 8));
  }
  return bytes;
}

// A header as Paint writes it, `key` "DanM" or "LinS", with a sound checksum.
std::string Header(const std::string& key, unsigned width, unsigned height) {
  // The size stands here twice, as the picture's and as the printer's, so each pair cancels out
  // and the checksum depends on the key alone.
  const std::string words = Words({width, height, 1, 1, 1, 1, width, height, 0, 0});
  unsigned checksum = 0;
  const std::string head = key + words;
  // The key's 4 bytes and the ten words make 24 bytes, the 12 words a checksum covers; a key of
  // another length would shift the fields.
  for (std::size_t i = 0; i < head.size(); i += 2) {
    checksum ^= static_cast<unsigned>(static_cast<std::uint8_t>(head[i]) |
                                      static_cast<std::uint8_t>(head[i + 1]) << 8);
  }
  return head + Words({checksum, 0, 0, 0});
}

TEST(Msp, WritesVersionTwoWithRowLengthsAndRuns) {
  // The checksum of "LinS" and these words: 0x694C ^ 0x536E, the size words cancelling out.
  const std::string header = "LinS"s + Words({10, 3, 1, 1, 1, 1, 10, 3, 0, 0, 0x3A22, 0, 0, 0});
  // Ink is 0; the six bits past the width are paper. Two bytes a row, each a literal.
  const std::string rows = "\x02\x7F\xBF"s + "\x02\xBF\x7F"s + "\x02\x00\x3F"s;
  // Each row packs to 3 bytes, a count and two bytes as they are, because PackRow makes a repeat
  // run only from three equal bytes.
  EXPECT_EQ(WriteMsp(kHat, 1), header + Words({3, 3, 3}) + rows);
  // A row of one byte repeated is one run; a row written twice is twice in the table.
  const imaging::Graphic wide = formats::Drawn({std::string(40, '#') + std::string(8, '.')});
  // Five ink bytes make the repeat run 00 05 00 and the paper byte after them the literal 01 FF: 5
  // bytes, stated in the table for each copy.
  EXPECT_EQ(WriteMsp(wide, 2), Header("LinS", 48, 2) + Words({5, 5}) + "\x00\x05\x00\x01\xFF"s +
                                   "\x00\x05\x00\x01\xFF"s);
}

TEST(Msp, ReadsBothVersions) {
  // Version 1: the rows as they are. Version 2: the second row stored in 0 bytes is white.
  const std::string plain = Header("DanM", 16, 3) + "\x0F\x0F\xFF\xFF\xAA\x55"s;
  const std::string packed =
      Header("LinS", 16, 3) + Words({3, 0, 3}) + "\x00\x02\x0F"s + "\x02\xAA\x55"s;
  for (const std::string& bytes : {plain, packed}) {
    SCOPED_TRACE(bytes.substr(0, 4));
    const base::Read<imaging::Graphic> read = ReadMsp(bytes);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_TRUE(formats::SamePixels(
        *read.image, formats::Drawn({"####....####....", "................", ".#.#.#.##.#.#.#."})));
  }
}

TEST(Msp, ReadsWhatItWrites) {
  // 1,003 pixels take 126 bytes with 5 bits to spare, so the round trip also covers a last byte
  // that is partly used.
  const imaging::Graphic pattern = testing::RunsPattern(1003, 90);  // runs longer than 255 bytes
  const base::Read<imaging::Graphic> read = ReadMsp(WriteMsp(pattern, 2));
  ASSERT_TRUE(read.image) << read.problem;
  ASSERT_EQ(read.image->width_pixels, 1003);
  ASSERT_EQ(read.image->height_rows, 180);
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 1003; ++x) ASSERT_EQ(read.image->Ink(x, y), pattern.Ink(x, y / 2));
  }
}

TEST(Msp, RefusesDamagedFiles) {
  const std::string header = Header("LinS", 16, 3);
  std::string bad_checksum = header;
  // The sound checksum here is 0x3A22, stored as 22 3A; clearing its low byte leaves 0x3A00 and
  // the summed words untouched.
  bad_checksum[24] = '\x00';
  // The cases follow the order of ReadMsp's checks: key, header length, checksum, size, rows. In
  // the last three, row 1's fault is reported before the absent bytes of row 2 are looked for.
  formats::ExpectRefusals(
      ReadMsp,
      {
          {"DanX" + header.substr(4),
           "this is no Microsoft Paint picture: it begins with neither DanM nor LinS"},
          {header.substr(0, 14), "the header is cut short: the file ends at byte 14 of 32"},
          {bad_checksum, "the header is damaged: its checksum is 0x3A00 but its words give 0x3A22"},
          {Header("LinS", 0, 3), "the header says the picture is 0 x 3 pixels: it holds none"},
          {Header("DanM", 65535, 65535),
           "the picture is 65,535 x 65,535 pixels, more than MELDIX reads (16,777,216)"},
          {Header("DanM", 16, 3) + "\x0F\x0F\xFF", "the file ends in row 2 of 3"},
          {header + Words({3, 3}),
           "the table of row lengths is cut short: it needs 6 bytes but the file ends at byte 36"},
          {header + Words({3, 3, 3}) + "\x00\x02\x0F\x02\xAA"s, "the file ends in row 2 of 3"},
          {header + Words({3, 3, 3}) + "\x00\x03\x0F"s, "a run in row 1 goes past the row's end"},
          {header + Words({2, 3, 3}) + "\x01\xFF"s,
           "row 1 is cut short: its 2 bytes give 1 of the 2 bytes a row holds"},
          {header + Words({2, 3, 3}) + "\x02\xFF"s,
           "row 1 is cut short: its 2 bytes give 0 of the 2 bytes a row holds"},
      });
}

TEST(Msp, IdentifiesByKeyAndChecksum) {
  std::string bad_checksum = Header("LinS", 16, 3);
  bad_checksum[24] = '\x00';
  EXPECT_EQ(IdentifyMsp(Header("DanM", 16, 3), "any"), formats::kBySignature);
  EXPECT_EQ(IdentifyMsp(WriteMsp(kHat, 1), "any"), formats::kBySignature);
  EXPECT_EQ(IdentifyMsp(bad_checksum, "any"), formats::kBySignature / 2);
  // Four bytes hold a key but no checksum; the length is tested first, so nothing is read past the
  // end and the score is half.
  EXPECT_EQ(IdentifyMsp("LinS", "any"), formats::kBySignature / 2);
  EXPECT_EQ(IdentifyMsp("BM" + std::string(40, '\0'), "HAT.MSP"), formats::kByExtension);
  EXPECT_EQ(IdentifyMsp("BM" + std::string(40, '\0'), "hat.bmp"), 0);
}

// Pillow (Debian python3-pil), an independent reader of both versions and a writer of version
// 1, converting to and from PBM.
TEST(Msp, PillowReadsWhatIsWrittenAndWritesWhatIsRead) {
  if (testing::Shell("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
    GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  }
  const testing::TempDirectory temp;
  // The names go into single quotes in a shell command, so they must hold none themselves;
  // `format` is Pillow's own name for the output format.
  auto convert = [&temp](const std::string& from, const std::string& to, const char* format) {
    const std::string command =
        "/usr/bin/python3 -c 'import sys; from PIL import Image; "
        "Image.open(sys.argv[1]).save(sys.argv[2], \"" +
        std::string(format) + "\")' '" + temp.str() + "/" + from + "' '" + temp.str() + "/" + to +
        "'";
    return testing::Shell(command.c_str()) == 0;
  };
  const imaging::Graphic pattern = testing::RunsPattern(203, 50);
  temp.Write("ours.msp", WriteMsp(pattern, 2));
  ASSERT_TRUE(convert("ours.msp", "ours.pbm", "PPM"));
  testing::ExpectPlacedOnPaper(testing::ParsePbm(temp.Read("ours.pbm")), pattern, 2, 203, 100);
  temp.Write("pattern.pbm", WritePbm(pattern, 1));
  ASSERT_TRUE(convert("pattern.pbm", "theirs.msp", "MSP"));
  const std::string theirs = temp.Read("theirs.msp");
  // Version 1 goes through ReadPlainRows, a path that the version 2 files of WriteMsp never take.
  ASSERT_EQ(theirs.substr(0, 4), "DanM");
  const base::Read<imaging::Graphic> read = ReadMsp(theirs);
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_TRUE(formats::SamePixels(*read.image, pattern));
}

}  // namespace
}  // namespace meldix::pictures

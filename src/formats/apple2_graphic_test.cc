/*
 * Tests the Apple II graphic codec on byte strings built in memory, so no sample files are needed.
 * One fixed 572-byte bitmap feeds the reading, refusal and library round-trip tests, bare or with
 * a prefix or padding around it. Identification is tested apart on zero-filled strings, where
 * size, name suffix and a few chosen bytes decide the score. The naming test goes through the
 * format's table row as well as the public function.
 */
#include "formats/apple2_graphic.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formats/libraries.h"
#include "formats/library_format.h"
#include "support/formats_test_support.h"

namespace meldix::formats {
namespace {

// A bitmap with the top-left and bottom-right pixels ink, and a few bytes between.
std::string Bitmap() {
  std::string bitmap(572, '\0');
  // Rows are 11 bytes, so byte 13 is byte 2 of row 1 and 0x3C inks its columns 18 to 21. Byte 571
  // is 51 * 11 + 10, whose lowest bit is column 87 of row 51. Bytes 2 and 3 stay zero, so the
  // bitmap can't pass for a DOS 3.3 length word.
  bitmap[0] = '\x80';
  bitmap[13] = '\x3C';
  bitmap[571] = '\x01';
  return bitmap;
}

void ExpectTheBitmap(const imaging::Graphic& graphic) {
  EXPECT_EQ(graphic.width_pixels, 88);
  EXPECT_EQ(graphic.height_rows, 52);
  EXPECT_EQ(graphic.row_bytes, 11u);
  EXPECT_EQ(graphic.rows, Bitmap());
  EXPECT_TRUE(graphic.Ink(0, 0));
  EXPECT_FALSE(graphic.Ink(1, 0));
  EXPECT_TRUE(graphic.Ink(87, 51));
  EXPECT_TRUE(graphic.name.empty());
}

TEST(Apple2GraphicTest, ReadsEverySizeMet) {
  struct Case {
    std::string_view what;
    std::string bytes;
  };
  // Both 576-byte cases must give the same bitmap: 0x3C, 0x02 at bytes 2-3 is 0x023C = 572, which
  // moves the start to byte 4. The prefix needs its explicit length 4 because it begins with a
  // zero byte.
  const Case cases[] = {
      {"572", Bitmap()},
      {"576, four bytes after", Bitmap() + "\x12\x34\x56\x78"},
      {"576, a DOS 3.3 prefix", std::string("\x00\x58\x3C\x02", 4) + Bitmap()},
      {"640, zeros after", Bitmap() + std::string(68, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Read<imaging::Graphic> read = ReadApple2Graphic(c.bytes);
    // Stops the test before an empty image is dereferenced.
    ASSERT_TRUE(read.image) << read.problem;
    ExpectTheBitmap(*read.image);
  }
}

TEST(Apple2GraphicTest, RefusesOtherSizesAndPaddingThatIsNotZero) {
  std::string padded = Bitmap() + std::string(68, '\0');
  // Offset 600 lies in the padding, bytes 572 to 639; the message gives 0x12 in decimal, 18.
  padded[600] = '\x12';
  ExpectRefusals(ReadApple2Graphic,
                 {
                     {std::string(1716, '\0'),
                      "the file holds 1,716 bytes; an Apple II Print Shop graphic holds 572 (or "
                      "576, or 640 ending in zeros)"},
                     {std::string(571, '\0'),
                      "the file holds 571 bytes; an Apple II Print Shop graphic holds 572 (or "
                      "576, or 640 ending in zeros)"},
                     {"",
                      "the file holds 0 bytes; an Apple II Print Shop graphic holds 572 (or 576, "
                      "or 640 ending in zeros)"},
                     {padded,
                      "the file holds 640 bytes but they do not end in 68 zero bytes: byte 600 is "
                      "18"},
                 });
}

TEST(Apple2GraphicTest, TellsItBySizeAndTypeSuffix) {
  struct Case {
    std::size_t size;
    std::string_view file_name;
    int confidence;
  };
  // A suffix is judged before the size: a wrong type scores 0 even at 572 bytes, while a right one
  // keeps kBySize at 1716.
  const Case cases[] = {
      {572, "PS.MR.SUN#065800", kBySignature},
      {572, "MR.SUN#064800", kBySignature},
      {576, "MR.SUN#067800", kBySignature},
      {640, "BORIS#f8c313", kBySignature},
      {1716, "BORIS#f8c313", kBySize},
      {572, "BORIS#f8c311", 0},
      {572, "BORIS#064000", 0},
      {572, "BORIS#f8c323", 0},
      {640, "BORIS", kBySize + kByNameToo},
      {576, "BORIS", kBySize},
      {572, "BORIS", kBySize},
      {573, "BORIS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + std::to_string(c.size));
    EXPECT_EQ(IdentifyApple2Graphic(std::string(c.size, '\0'), c.file_name), c.confidence);
  }
  // A DOS 3.3 prefix (load address, then the length 572) is the content's word; a load address
  // a graphic is saved at says more.
  std::string prefixed(576, '\0');
  prefixed.replace(0, 4, std::string("\x00\x58\x3C\x02", 4));
  EXPECT_EQ(IdentifyApple2Graphic(prefixed, "BORIS"), kByStructure + kByNameToo);
  // The load address becomes 0x2000, not one of the accepted four, but the length word still
  // matches.
  prefixed[1] = '\x20';
  EXPECT_EQ(IdentifyApple2Graphic(prefixed, "BORIS"), kByStructure);
  std::string not_zero(640, '\0');
  not_zero[639] = '\x01';
  EXPECT_EQ(IdentifyApple2Graphic(not_zero, "BORIS"), 0);
}

TEST(Apple2GraphicTest, APrintShopRecordMakesTheSame572Bytes) {
  const std::string record = Bitmap();
  const LibraryContents library = ReadPrintShopLibrary(std::string(16, 'A'), record);
  ASSERT_EQ(library.graphics.size(), 1u);
  const std::string written = WriteApple2Graphic(library.graphics[0]);
  EXPECT_EQ(written, record);
  const base::Read<imaging::Graphic> read = ReadApple2Graphic(written);
  ASSERT_TRUE(read.image);
  // The reader leaves the name empty, so the record's name is supplied again here.
  EXPECT_EQ(
      WritePrintShopLibrary({PrintShopGraphic(std::string(16, 'A'), read.image->rows)}).data_file,
      record);
}

TEST(Apple2GraphicTest, NamesComeFromAndGoToTheFileName) {
  EXPECT_EQ(Apple2GraphicName("disk/PS.MR.SUN#065800"), "PS.MR.SUN");
  EXPECT_EQ(Apple2GraphicName("BORIS"), "BORIS");
  // The rule the row names written files by.
  const auto file_name = [](std::string_view name, int number) {
    const OwnFileName own = kApple2Format.naming.file_name(name, number);
    return own.stem + own.extension;
  };
  // The number matters only when the name yields no stem, as in the next case.
  EXPECT_EQ(file_name("Mr. Sun", 3), "MR.SUN#065800");
  EXPECT_EQ(file_name("", 3), "CLIP00003#065800");
  EXPECT_EQ(kApple2Format.naming.file_name("A very long name indeed", 1).longest_stem, 15u);
}

}  // namespace
}  // namespace meldix::formats

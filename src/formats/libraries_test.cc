/*
 * Checks reading, writing and fitting of both library formats on pairs of files built in memory.
 * Most cases cut or extend one file of a pair, then compare the problems, printed as text, and the
 * number of graphics that still come out. Expected positions follow from the record sizes: 16
 * bytes for a name, 572 for a Print Shop bitmap, and for a shape 5 bytes more than its bitmap. The
 * round trips also show what writing does not preserve, which is a shape's trailing byte.
 */
#include "formats/libraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/problem.h"
#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::Bytes;
using testing::PaddedName;
using testing::Pattern;
using testing::ShapeRecordBytes;
using testing::ZeroFilledName;

// Gives `count` whole records of 16 bytes, so Names(2) followed by "ABCDE" ends at byte 37.
std::string Names(int count) {
  std::string names;
  for (int i = 0; i < count; ++i) names += PaddedName("NAME" + std::to_string(i), ' ');
  return names;
}

// One line for each problem in the order reported, so a comparison checks the order too. "data: "
// also stands for the shape file.
std::string Printed(const std::vector<base::Problem>& problems) {
  std::string text;
  for (const base::Problem& problem : problems) {
    text += (problem.in_name_file ? "names: " : "data: ") + problem.text + "\n";
  }
  return text;
}

TEST(WithThousands, PutsACommaBetweenGroupsOfThree) {
  EXPECT_EQ(base::WithThousands(0), "0");
  EXPECT_EQ(base::WithThousands(999), "999");
  EXPECT_EQ(base::WithThousands(1000), "1,000");
  EXPECT_EQ(base::WithThousands(7436), "7,436");
  EXPECT_EQ(base::WithThousands(1234567), "1,234,567");
  // The largest 64-bit unsigned value, 2^64 - 1.
  EXPECT_EQ(base::WithThousands(18446744073709551615U), "18,446,744,073,709,551,615");
}

TEST(PrintShopLibrary, ReadsNamesAndBitmapsAndWritesThemBack) {
  // The second name is in lower case and filled with byte 7. Cleaning would drop its letters, so
  // the comparison below fails if reading ever cleans names.
  const std::string names = PaddedName("CAT", ' ') + PaddedName("dog", '\x07');
  const std::string data = Pattern(572, 1) + Pattern(572, 2);
  const LibraryContents contents = ReadPrintShopLibrary(names, data);
  EXPECT_TRUE(contents.problems.empty()) << Printed(contents.problems);
  ASSERT_EQ(contents.graphics.size(), 2u);
  const imaging::Graphic& second = contents.graphics[1];
  EXPECT_EQ(second.name, PaddedName("dog", '\x07'));  // as stored: not cleaned
  EXPECT_EQ(second.width_pixels, 88);
  EXPECT_EQ(second.height_rows, 52);
  EXPECT_EQ(second.row_bytes, 11u);
  EXPECT_EQ(second.rows, Pattern(572, 2));
  EXPECT_TRUE(FitsPrintShop(second));

  const LibraryFiles files = WritePrintShopLibrary(contents.graphics);
  EXPECT_EQ(files.name_file, names);
  EXPECT_EQ(files.data_file, data);
  EXPECT_TRUE(WritePrintShopLibrary({}).name_file.empty());
}

// Each way a pair can disagree, with the graphics that still come out whole.
TEST(PrintShopLibrary, ReportsEveryDisagreementAndKeepsTheWholeRecords) {
  struct Case {
    std::string name_file;
    std::size_t data_bytes;
    std::size_t graphics;
    std::string problems;
  };
  // 13 bitmaps take 13 x 572 = 7,436 bytes and 12 take 6,864. A file of 7,435 therefore cuts
  // record 13, while 6,864 ends exactly where record 13 would begin and makes it missing. With 2
  // names and 1 data byte only the cut record is reported, not record 2 as missing as well. The
  // last case has three problems at once, and its count of 2 leaves out the partial third bitmap.
  const Case cases[] = {
      {"", 0, 0, ""},
      {Names(13), 7436, 13, ""},
      {Names(13), 7435, 12, "data: record 13 is cut short: the file ends at byte 7,435\n"},
      {Names(2), 1, 0, "data: record 1 is cut short: the file ends at byte 1\n"},
      {Names(13), 6864, 12, "data: record 13 is missing: the file ends at byte 6,864\n"},
      {Names(14), 6864, 12, "data: records 13 to 14 are missing: the file ends at byte 6,864\n"},
      {Names(2), 0, 0, "data: records 1 to 2 are missing: the file ends at byte 0\n"},
      {Names(12), 7436, 12, "names: it names 12 graphics but the data file holds 13\n"},
      {Names(1), 3 * 572, 1, "names: it names 1 graphic but the data file holds 3\n"},
      {Names(2) + "ABCDE", 2 * 572, 2, "names: record 3 is cut short: the file ends at byte 37\n"},
      {Names(1) + "ABCDE", 2 * 572 + 100, 1,
       "names: record 2 is cut short: the file ends at byte 21\n"
       "data: record 3 is cut short: the file ends at byte 1,244\n"
       "names: it names 1 graphic but the data file holds 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.name_file.size() << " name bytes, " << c.data_bytes << " data bytes");
    const std::string data = Pattern(c.data_bytes, 3);
    const LibraryContents contents = ReadPrintShopLibrary(c.name_file, data);
    EXPECT_EQ(Printed(contents.problems), c.problems);
    ASSERT_EQ(contents.graphics.size(), c.graphics);
    // back() must not be called on an empty vector. The last graphic is the one compared, as an
    // error in stepping from record to record would show there.
    if (c.graphics != 0) {
      EXPECT_EQ(contents.graphics.back().rows, data.substr((c.graphics - 1) * 572, 572));
    }
  }
}

TEST(PrintShopLibrary, FitsOnlyEightyEightByFiftyTwo) {
  imaging::Graphic graphic{"", 88, 52, 11, std::string(572, '\0')};
  EXPECT_TRUE(FitsPrintShop(graphic));
  // 87 pixels still need 11 bytes a row, so the width is the only thing wrong here.
  graphic.width_pixels = 87;
  EXPECT_FALSE(FitsPrintShop(graphic));
  EXPECT_FALSE(FitsPrintShop(imaging::Graphic{"", 88, 51, 11, std::string(561, '\0')}));
  // 44 x 13 is also 572 bytes: the right amount of data in the wrong shape has to be refused.
  EXPECT_FALSE(FitsPrintShop(imaging::Graphic{"", 88, 44, 13, std::string(572, '\0')}));
}

// A standard record, a small one (2 bytes, 16 pixels, 3 rows), an empty one (0 x 3) and one of
// the standard size with another pixel width and a trailing byte 9.
std::string MixedShapes() {
  // The records end at bytes 577, 588, 593 and 1,170, and the cut positions in the tests below are
  // chosen around these.
  return ShapeRecordBytes(11, 52, 88, Pattern(572, 1)) + ShapeRecordBytes(2, 3, 13, Pattern(6, 2)) +
         ShapeRecordBytes(0, 3, 0, "") + ShapeRecordBytes(11, 52, 89, Pattern(572, 4), 9);
}

TEST(PrintMasterLibrary, ReadsEverySizeOfShapeAndWritesItBack) {
  // The last name fills all 16 bytes with no zero byte to end it, and must come back whole.
  const std::string names = ZeroFilledName("CAT") + ZeroFilledName("SMALL") +
                            ZeroFilledName("EMPTY") + "WIDE1234WIDE5678";
  const LibraryContents contents = ReadPrintMasterLibrary(names, MixedShapes());
  EXPECT_TRUE(contents.problems.empty()) << Printed(contents.problems);
  ASSERT_EQ(contents.graphics.size(), 4u);
  const imaging::Graphic& small = contents.graphics[1];
  EXPECT_EQ(small.name, ZeroFilledName("SMALL"));
  EXPECT_EQ(small.width_pixels, 13);
  EXPECT_EQ(small.height_rows, 3);
  EXPECT_EQ(small.row_bytes, 2u);
  EXPECT_EQ(small.rows, Pattern(6, 2));
  EXPECT_EQ(contents.graphics[2].height_rows, 3);
  EXPECT_EQ(contents.graphics[2].row_bytes, 0u);
  EXPECT_EQ(contents.graphics[3].width_pixels, 89);
  EXPECT_EQ(contents.graphics[3].name, "WIDE1234WIDE5678");

  // Written back, every trailing byte is 0.
  const LibraryFiles files = WritePrintMasterLibrary(contents.graphics);
  EXPECT_EQ(files.name_file, names);
  // Spelled out because MixedShapes() itself would not match: its last record ends in 9, which is
  // written back as 0. The empty shape is five bytes, its header and the trailing byte.
  EXPECT_EQ(files.data_file, ShapeRecordBytes(11, 52, 88, Pattern(572, 1)) + Bytes({2, 3, 13, 0}) +
                                 Pattern(6, 2) + Bytes({0}) + Bytes({0, 3, 0, 0, 0}) +
                                 Bytes({11, 52, 89, 0}) + Pattern(572, 4) + Bytes({0}));
  const imaging::Graphic wide{"", 2040, 255, 255, std::string(65025, '\x55')};
  // 2,040 is 0x07F8, stored low byte first as F8 07. The other two bytes are the largest sizes
  // that a header can state.
  EXPECT_EQ(WritePrintMasterLibrary({wide}).data_file.substr(0, 4), Bytes({255, 255, 0xF8, 7}));
}

TEST(PrintMasterLibrary, ReportsAShapeFileThatDoesNotWalkToItsEnd) {
  const std::string shapes = MixedShapes();  // records of 577, 11, 5 and 577 bytes
  struct Case {
    std::string name_file;
    std::string shape_file;
    std::size_t graphics;
    std::string problems;
  };
  // Byte 600 is 7 bytes into record 4: its header can be read but its 577 bytes are not there.
  // Byte 593 is the end of record 3, so record 4 is missing, not cut. Byte 590 leaves only 2 bytes
  // of record 3, less than a header. With two names that same cut is still reported, though no
  // name belongs to record 3, and the counts agree at two whole records.
  const Case cases[] = {
      {Names(4), shapes.substr(0, 600), 3,
       "data: record 4 is cut short: the file ends at byte 600\n"},
      {Names(4), shapes.substr(0, 593), 3,
       "data: record 4 is missing: the file ends at byte 593\n"},
      {Names(4), shapes.substr(0, 590), 2,
       "data: record 3 is cut short: the file ends at byte 590\n"},
      {Names(4), shapes.substr(0, 577 + 11), 2,
       "data: records 3 to 4 are missing: the file ends at byte 588\n"},
      {Names(2), shapes, 2, "names: it names 2 graphics but the shape file holds 4\n"},
      {Names(2), shapes.substr(0, 590), 2,
       "data: record 3 is cut short: the file ends at byte 590\n"},
      // A header that asks for more than the file holds.
      {Names(1), Bytes({255, 255, 0, 8, 1, 2, 3, 4, 5, 6}), 0,
       "data: record 1 is cut short: the file ends at byte 10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shape_file.size() << " shape bytes");
    const LibraryContents contents = ReadPrintMasterLibrary(c.name_file, c.shape_file);
    EXPECT_EQ(Printed(contents.problems), c.problems);
    EXPECT_EQ(contents.graphics.size(), c.graphics);
  }
}

TEST(PrintMasterLibrary, AFlippedSizeByteShowsAtItsRecord) {
  std::string shapes = MixedShapes();
  // The record now asks for 4 + 200 x 3 + 1 = 605 bytes, but only 1,170 - 577 = 593 are left.
  // Records 3 and 4 are intact yet not read, because a shape's start is known only from the sizes
  // before it.
  shapes[577] = static_cast<char>(200);  // the small shape now says 200 bytes a row
  const LibraryContents contents = ReadPrintMasterLibrary(Names(4), shapes);
  EXPECT_EQ(Printed(contents.problems),
            "data: record 2 is cut short: the file ends at byte 1,170\n");
  ASSERT_EQ(contents.graphics.size(), 1u);
  EXPECT_EQ(contents.graphics[0].rows, Pattern(572, 1));
}

TEST(PrintMasterLibrary, FitsOneTo255BytesAndRows) {
  struct Case {
    int width_pixels;
    int rows;
    std::size_t row_bytes;
    bool fits;
  };
  // A width of 0, or of 65,535 in a single byte, fits: the width only has to go into its 16-bit
  // field.
  const Case cases[] = {{88, 52, 11, true},  {8, 1, 1, true},     {2040, 255, 255, true},
                        {0, 1, 1, true},     {65535, 1, 1, true}, {8, 0, 1, false},
                        {0, 1, 0, false},    {8, 256, 1, false},  {2048, 1, 256, false},
                        {65536, 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width_pixels << " x " << c.rows << ", " << c.row_bytes);
    // The rows are always as long as the sizes say, so each refusal comes from a range check and
    // not from the length.
    const imaging::Graphic graphic{
        "", c.width_pixels, c.rows, c.row_bytes,
        std::string(c.row_bytes * static_cast<std::size_t>(c.rows), '\0')};
    EXPECT_EQ(FitsPrintMaster(graphic), c.fits);
  }
}

}  // namespace
}  // namespace meldix::formats

// Menu choice 4 end to end: PrintMaster/NewsMaster libraries of shapes of many sizes, every
// picture checked against its size and header and read back by GraphicsMagick.

#include "export/print_master_to_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/picture_test_support.h"

namespace meldix::testing {
namespace {

using picture_export::ConvertPrintMasterToArt;

// A library of one shape for each of `shapes` (each with a name, width_bytes, height_rows and
// width_pixels), each bitmap a different pattern; returns the bitmaps.
template <typename Shape, std::size_t kCount>
std::vector<std::string> MakeShapeLibrary(ExportRun& run, const Shape (&shapes)[kCount],
                                          int trailing) {
  std::vector<std::string> names;
  std::vector<std::string> bitmaps;
  std::string shape_file;
  int seed = 0;
  for (const Shape& shape : shapes) {
    names.push_back(shape.name);
    bitmaps.push_back(
        Pattern(static_cast<std::size_t>(shape.width_bytes * shape.height_rows), ++seed));
    shape_file += ShapeRecordBytes(shape.width_bytes, shape.height_rows, shape.width_pixels,
                                   bitmaps.back(), trailing);
  }
  run.MakePrintMasterLibrary(names, shape_file);
  return bitmaps;
}

TEST(PrintMasterToArt, GivesEveryShapeAPictureOfItsOwnSize) {
  // Lines are a row's bytes, padded to an even length; the header states the full width and
  // twice the rows, each in 16 bits.
  struct Shape {
    std::string name;
    int width_bytes;
    int height_rows;
    int width_pixels;
    std::size_t picture_bytes;
    std::string header;
  };
  const Shape shapes[] = {
      {"EVEN", 6, 30, 48, 8 + 60 * 6, Bytes({0, 0, 48, 0, 0, 0, 60, 0})},
      {"NOROWS", 5, 0, 40, 8, Bytes({0, 0, 40, 0, 0, 0, 0, 0})},
      {"NOWIDTH", 0, 3, 0, 8, Bytes({0, 0, 0, 0, 0, 0, 6, 0})},
      {"TALL", 1, 127, 8, 8 + 254 * 2, Bytes({0, 0, 8, 0, 0, 0, 254, 0})},
      {"TALLER", 2, 200, 16, 8 + 400 * 2, Bytes({0, 0, 16, 0, 0, 0, 144, 1})},
      {"WIDE", 40, 2, 320, 8 + 4 * 40, Bytes({0, 0, 64, 1, 0, 0, 4, 0})},
      {"ODD", 3, 5, 24, 8 + 10 * 4, Bytes({0, 0, 24, 0, 0, 0, 10, 0})},
  };
  ExportRun run;
  // Trailing bytes of any value are dropped.
  const std::vector<std::string> bitmaps = MakeShapeLibrary(run, shapes, 0x5A);

  ConvertPrintMasterToArt(run.session);

  for (std::size_t i = 0; i < std::size(shapes); ++i) {
    const Shape& shape = shapes[i];
    SCOPED_TRACE(shape.name);
    const std::string picture = run.temp.Read(shape.name + ".ART");
    EXPECT_EQ(picture.size(), shape.picture_bytes);
    EXPECT_EQ(picture.substr(0, 8), shape.header);
    if (shape.width_bytes > 0 && shape.height_rows > 0) {
      ExpectGraphicsMagickReads(
          run.Path(shape.name + ".ART"),
          {shape.width_pixels, shape.width_bytes, shape.height_rows, bitmaps[i]});
    }
  }
  // Rows of 6 bytes: no filling, each line twice.
  const std::string even = run.temp.Read("EVEN.ART");
  // Its first row is 102, 139, 176, 213, 250, 31.
  const std::string first_line = Bytes({153, 116, 79, 42, 5, 224});
  EXPECT_EQ(even.substr(8, 12), first_line + first_line);
}

// A shape whose width in pixels disagrees with its width in bytes gets a picture as wide as
// the smaller says, its lines just the bytes that width needs, so that readers take it.
TEST(PrintMasterToArt, APictureIsAsWideAsTheSmallerOfTheShapesTwoWidths) {
  struct Shape {
    std::string name;
    int width_bytes;
    int height_rows;
    int width_pixels;
    int picture_width;
    std::size_t line_bytes;
    std::string header;
  };
  const Shape shapes[] = {
      {"NARROW", 11, 2, 80, 80, 10, Bytes({0, 0, 80, 0, 0, 0, 4, 0})},
      {"OVERWIDE", 2, 3, 65535, 16, 2, Bytes({0, 0, 16, 0, 0, 0, 6, 0})},
      {"NINE", 1, 2, 9, 8, 2, Bytes({0, 0, 8, 0, 0, 0, 4, 0})},
  };
  ExportRun run;
  const std::vector<std::string> bitmaps = MakeShapeLibrary(run, shapes, 0);

  ConvertPrintMasterToArt(run.session);

  for (std::size_t i = 0; i < std::size(shapes); ++i) {
    const Shape& shape = shapes[i];
    SCOPED_TRACE(shape.name);
    const std::string picture = run.temp.Read(shape.name + ".ART");
    EXPECT_EQ(picture.size(),
              8 + 2 * static_cast<std::size_t>(shape.height_rows) * shape.line_bytes);
    EXPECT_EQ(picture.substr(0, 8), shape.header);
    ExpectGraphicsMagickReads(
        run.Path(shape.name + ".ART"),
        {shape.picture_width, shape.width_bytes, shape.height_rows, bitmaps[i]});
  }
  // NARROW's first row is 102, 139, ... (11 bytes): its lines hold the first 10, inverted.
  std::string line;
  for (char byte : bitmaps[0].substr(0, 10)) line.push_back(static_cast<char>(~byte));
  EXPECT_EQ(run.temp.Read("NARROW.ART").substr(8, 20), line + line);
  // NINE's lines: its one byte inverted and a byte 255.
  const std::string nine_line = {static_cast<char>(~bitmaps[2][0]), '\xFF'};
  EXPECT_EQ(run.temp.Read("NINE.ART").substr(8, 4), nine_line + nine_line);
}

TEST(PrintMasterToArt, StandardShapesAroundAnotherSize) {
  ExportRun run;
  const std::string first = Pattern(572, 7);
  const std::string small = Pattern(3 * 5, 8);
  const std::string last = Pattern(572, 9);
  run.MakePrintMasterLibrary({"STD1", "SMALL", "STD2"},
                             ShapeRecordBytes(11, 52, 88, first) +
                                 ShapeRecordBytes(3, 5, 24, small, 0xFF) +
                                 ShapeRecordBytes(11, 52, 88, last));

  ConvertPrintMasterToArt(run.session);

  const std::string std1 = run.temp.Read("STD1.ART");
  const std::string std2 = run.temp.Read("STD2.ART");
  EXPECT_EQ(std1.size(), 1256u);
  EXPECT_EQ(run.temp.Read("SMALL.ART").size(), 48u);
  EXPECT_EQ(std2.size(), 1256u);
  EXPECT_EQ(std1.substr(0, 8), Bytes({0, 0, 88, 0, 0, 0, 104, 0}));
  EXPECT_EQ(std2.substr(0, 8), Bytes({0, 0, 88, 0, 0, 0, 104, 0}));
  ExpectGraphicsMagickReads(run.Path("STD1.ART"), {88, 11, 52, first});
  ExpectGraphicsMagickReads(run.Path("SMALL.ART"), {24, 3, 5, small});
  ExpectGraphicsMagickReads(run.Path("STD2.ART"), {88, 11, 52, last});
}

TEST(PrintMasterToArt, AsksAgainWhileTheNameIsTakenWithoutBlankLines) {
  ExportRun run;
  const std::string second = Pattern(6 * 4, 10);
  run.MakePrintMasterLibrary({"CAT", "CAT"}, ShapeRecordBytes(6, 4, 48, Pattern(6 * 4, 11)) +
                                                 ShapeRecordBytes(6, 4, 48, second));
  run.temp.Write("DOG.ART", "keep me");
  run.keyboard.Type("dog\nbird\n");

  ConvertPrintMasterToArt(run.session);

  const std::string cat = ZeroFilledName("CAT");
  EXPECT_EQ(run.ProgressRows(), (std::vector<std::string>{
                                    ProgressRow(1, cat, "CAT.ART"),
                                    ProgressRow(2, cat, "CAT.ART"),
                                    "",
                                    "PFS: First Publisher .ART file CAT.ART already exists.",
                                    "Enter new filename",
                                    "? dog",
                                    ProgressRow(2, cat, "DOG.ART"),
                                    "",
                                    "PFS: First Publisher .ART file DOG.ART already exists.",
                                    "Enter new filename",
                                    "? bird",
                                    ProgressRow(2, cat, "BIRD.ART"),
                                }));
  EXPECT_EQ(run.display.beeps(), 2);
  EXPECT_EQ(run.temp.Read("DOG.ART"), "keep me");
  ExpectGraphicsMagickReads(run.Path("BIRD.ART"), {48, 6, 4, second});
}

TEST(PrintMasterToArt, AShortShapeFileEndsAtTheFirstCutRecord) {
  const std::string whole = ShapeRecordBytes(6, 4, 48, Pattern(24, 12));
  const std::string next = ShapeRecordBytes(4, 10, 32, Pattern(40, 13));
  // Shape 2 cut in its header, in its bitmap, and before its trailing byte.
  for (std::size_t kept : {std::size_t{0}, std::size_t{3}, std::size_t{14}, next.size() - 1}) {
    SCOPED_TRACE(kept);
    ExportRun run;
    run.MakePrintMasterLibrary({"ONE", "TWO"}, whole + next.substr(0, kept));

    EXPECT_EQ(FailureOf([&] { ConvertPrintMasterToArt(run.session); }),
              base::ErrorNumber::kInputPastEndOfFile);

    EXPECT_EQ(run.temp.Read("ONE.ART").size(), 8u + 8 * 6);
    EXPECT_FALSE(run.temp.Exists("TWO.ART"));
  }
}

}  // namespace
}  // namespace meldix::testing

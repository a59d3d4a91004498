// The Newsroom's clip-art disks on the command line: disks built byte by byte listed, converted,
// shown and made into sheets page by page (or piece by piece); damaged ones reported.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_fixture.h"
#include "support/clip_art_disks.h"
#include "support/disk_images.h"
#include "support/graphics_magick.h"

namespace meldix::testing {
namespace {

using Dots = std::vector<std::pair<int, int>>;

// Collects the inked pixels row by row, left to right within a row. Tests compare the result with
// == on vectors, so an expected list must be written in that same order.
Dots BlackDots(const Pbm& pbm) {
  Dots dots;
  for (int y = 0; y < pbm.height; ++y) {
    for (int x = 0; x < pbm.width; ++x) {
      if (pbm.black[static_cast<std::size_t>(y * pbm.width + x)]) dots.emplace_back(x, y);
    }
  }
  return dots;
}

// BIRDS: a piece at rows 10-13, dots 20-29 (ink at 20-26 and 20 of its first two rows, 27-29 of
// its third); CAT: the page's last dot; GONE: a piece outside the disk.
std::string ClipDisk() {
  ClipArtDiskBuilder disk("CLIP ART 1", 2);
  // The header takes the first and last row before the first and last dot, both ends included,
  // while Dots and the JSON corners put x first.
  const auto birds = disk.Put(
      0, 1, 0,
      ClipPieceHeader(10, 13, 20, 29) + ClipBytes({0x80, 0x7E, 0x00, 0x04, 0x7F, 0x78, 0x7F}));
  // Row 191, dot 251 is the bottom right corner of a 252x192 page, so an off-by-one in either
  // direction loses this dot or moves it.
  const auto cat = disk.Put(17, 4, 0, ClipPieceHeader(191, 191, 251, 251) + ClipBytes({0x7E}));
  disk.Page("BIRDS", {birds});
  // The triple is track, sector and offset, as kGoneProblem reads it back. The bad page sits
  // between two good ones to show that reading goes on past it.
  disk.Page("GONE", {{40, 0, 0}});
  disk.Page("CAT", {cat});
  return disk.Image();
}
// In page coordinates, sorted by row and then by dot to match BlackDots: 7 + 1 + 3 = 11 dots.
const Dots kBirds = {{20, 10}, {21, 10}, {22, 10}, {23, 10}, {24, 10}, {25, 10},
                     {26, 10}, {20, 11}, {27, 12}, {28, 12}, {29, 12}};
// Begins with the disk's file name, so it matches in tests that write the disk as clip.dsk. Pieces
// are counted from 1 here.
const std::string kGoneProblem =
    "clip.dsk: page GONE: piece 1 is at track 40 sector 0 offset 0, outside the tracks of pieces "
    "(track 0 sector 1 to track 33)";

// Adds nothing to CliTest but a suite name of its own. GoogleTest builds a new fixture for every
// test, so no disk or output is carried from one to the next.
struct ClipArtDiskTest : CliTest {};

TEST_F(ClipArtDiskTest, ListsTheDiskWithItsNameSidePagesAndPieces) {
  temp.Write("clip.dsk", ClipDisk());
  const CliRun table = Run({"list", "clip.dsk"});
  EXPECT_NE(table.out.find("clip.dsk  Newsroom clip-art disk         2  2 x 252x192, disk CLIP "
                           "ART 1 side 2  " +
                           kGoneProblem),
            std::string::npos)
      << table.out;
  const CliRun json = Run({"list", "--json", "clip.dsk"});
  // Three pages were put on the disk but two are counted: GONE is left out of the count and the
  // names, and is told as a problem instead.
  EXPECT_NE(json.out.find("\"kind\": \"newsroom-clip-art\", \"graphics\": 2"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"names\": [\"BIRDS\", \"CAT\"]"), std::string::npos);
  // The parts hold one list per page, in the order of the names, with inclusive corners: BIRDS
  // runs from 20,10 to 29,13.
  EXPECT_NE(json.out.find("\"volume\": {\"name\": \"CLIP ART 1\", \"side\": 2}, \"parts\": "
                          "[[{\"x1\": 20, \"y1\": 10, \"x2\": 29, \"y2\": 13}], [{\"x1\": 251, "
                          "\"y1\": 191, \"x2\": 251, \"y2\": 191}]]"),
            std::string::npos)
      << json.out;
}

TEST_F(ClipArtDiskTest, ConvertsPagesInEitherOrderAndPiecesWithTheRightPixels) {
  const std::string dos = ClipDisk();
  temp.Write("clip.dsk", dos);
  temp.Write("clip.po", ReorderedApple525(dos));
  temp.Write("clip.2mg", TwoImg(dos, 0));
  for (const std::string disk : {"clip.dsk", "clip.po", "clip.2mg"}) {
    SCOPED_TRACE(disk);
    // "clip.dsk" gives "out-dsk". All three disks write into a subfolder named clip, so without
    // separate output folders the second run would meet the first one's files and refuse to
    // replace them.
    const std::string folder = "out-" + disk.substr(5);
    const CliRun run = Run({"convert", disk, "--to", "pbm", "-o", folder + "/"});
    EXPECT_EQ(run.status, 1);  // page GONE
    EXPECT_NE(run.err.find("page GONE: piece 1 is at track 40"), std::string::npos) << run.err;
    EXPECT_EQ(FilesIn(folder + "/clip"), (std::vector<std::string>{"BIRDS.pbm", "CAT.pbm"}));
    const Pbm birds = ParsePbm(temp.Read(folder + "/clip/BIRDS.pbm"));
    EXPECT_EQ(birds.width, 252);
    EXPECT_EQ(birds.height, 192);
    EXPECT_EQ(BlackDots(birds), kBirds);
    EXPECT_EQ(BlackDots(ParsePbm(temp.Read(folder + "/clip/CAT.pbm"))), (Dots{{251, 191}}));
  }
  // The status is 1 although BIRDS-1 itself converts: the damaged page GONE counts even when -g
  // does not ask for it. The name is the page's, a dash and the piece's number from 1.
  ASSERT_EQ(
      Run({"convert", "--pieces", "clip.dsk", "-g", "BIRDS-1", "--to", "pbm", "-o", "pieces/"})
          .status,
      1);
  const Pbm piece = ParsePbm(temp.Read("pieces/clip/BIRDS-1.pbm"));
  // A piece is written at its own size, not the page's: 29 - 20 + 1 = 10 dots by 13 - 10 + 1 = 4
  // rows.
  EXPECT_EQ(piece.width, 10);
  EXPECT_EQ(piece.height, 4);
  Dots piece_dots;
  // Moves the dots from the page's origin to the piece's: 20,10 becomes 0,0 and 29,12 becomes 9,2.
  // The order is unchanged, so the vectors can still be compared directly.
  for (const auto& [x, y] : kBirds) piece_dots.emplace_back(x - 20, y - 10);
  EXPECT_EQ(BlackDots(piece), piece_dots);
}

TEST_F(ClipArtDiskTest, ShowsAndMakesSheetsOfPagesByNumberOrName) {
  temp.Write("clip.dsk", ClipDisk());
  const CliRun by_name = Run({"show", "clip.dsk", "--mode", "ascii", "-g", "CAT"});
  // CAT was the third page added but is number 2, because the unreadable GONE takes no number.
  const CliRun by_number = Run({"show", "clip.dsk", "--mode", "ascii", "-g", "2"});
  EXPECT_EQ(by_name.status, 1);  // page GONE
  EXPECT_EQ(by_name.out, by_number.out);
  // The page's last row at one character a dot: 251 of paper, then the ink at dot 251.
  EXPECT_NE(by_name.out.find(std::string(251, '.') + "#"), std::string::npos) << by_name.out;
  EXPECT_NE(by_name.err.find(kGoneProblem), std::string::npos) << by_name.err;
  const CliRun sheet = Run({"sheet", "clip.dsk", "-o", "sheet.png"});
  EXPECT_EQ(sheet.status, 1);
  EXPECT_NE(sheet.err.find("sheet of 2 graphics"), std::string::npos) << sheet.err;
}

TEST_F(ClipArtDiskTest, ADiskWhoseTableFailsIsReportedAndNothingWritten) {
  ClipArtDiskBuilder disk;
  // Passed to Image in place of a sound table. Every byte is 01, so a reader looking for the $FF
  // that closes the pieces of page 1 runs into the table's end.
  const std::string no_end(2560, '\x01');
  disk.Page("ONE", {{1, 0, 0}});
  temp.Write("bad.dsk", disk.Image(&no_end));
  const CliRun run = Run({"convert", "bad.dsk", "--to", "png", "-o", "out/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.dsk: its location table ends inside the pieces of page 1 (ONE): "
                         "no $FF ends them"),
            std::string::npos)
      << run.err;
  // A disk that reads well would get the folder out/bad, so its absence shows that the failure
  // came before any page was written.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "out" / "bad"));
}

}  // namespace
}  // namespace meldix::testing

namespace meldix::testing {
namespace {

// A raw PBM of `bitmap`.
std::string PbmOf(const Bitmap& bitmap) {
  // The bits go in unchanged because raw PBM also stores the leftmost pixel in the high bit with 1
  // as black. This needs row_bytes to be the width rounded up to whole bytes, as 252 pixels in 32
  // bytes are.
  return "P4\n" + std::to_string(bitmap.width_pixels) + " " + std::to_string(bitmap.rows) + "\n" +
         bitmap.bits;
}

TEST_F(ClipArtDiskTest, APngMadeADiskReadsBackToThePng) {
  // Exactly the size of a page, so the picture fills it and comes back with no paper added around
  // it.
  temp.Write("page.pbm", PbmOf(PatternBitmap(252, 32, 192, 5)));
  ASSERT_EQ(Run({"convert", "page.pbm", "--to", "png", "-o", "first/"}).status, 0);
  const CliRun disk =
      Run({"convert", "first/page.png", "--to", "newsroom-clip-art", "-o", "art.dsk"});
  ASSERT_EQ(disk.status, 0) << disk.err;
  EXPECT_EQ(temp.Read("art.dsk").size(), 143'360u);
  const CliRun list = Run({"list", "art.dsk"});
  // With no name given, the disk takes that of the output file in capitals: art.dsk becomes ART.
  EXPECT_NE(list.out.find("1  1 x 252x192, disk ART side 1"), std::string::npos) << list.out;
  ASSERT_EQ(Run({"convert", "art.dsk", "--to", "png", "-o", "back/"}).status, 0);
  // The page is named by its picture's file name, as stored.
  ASSERT_EQ(FilesIn("back/art"), std::vector<std::string>{"page.png"});
  // The two PNGs are compared as pixels read by GraphicsMagick, so they may differ in how they are
  // compressed.
  const Pbm first = ReadWithGraphicsMagick(Path("first/page.png"));
  const Pbm back = ReadWithGraphicsMagick(Path("back/art/page.png"));
  EXPECT_EQ(back.width, 252);
  EXPECT_EQ(back.black, first.black);
  // Written again, the disk is not overwritten.
  EXPECT_EQ(Run({"convert", "first/page.png", "--to", "nrclip", "-o", "art.dsk"}).status, 1);
}

TEST_F(ClipArtDiskTest, APrintShopLibraryBecomesPagesAndDisksAsTheyFill) {
  std::vector<std::string> names;
  for (int i = 1; i <= 100; ++i) names.push_back("PIC" + std::to_string(i));
  const std::vector<Bitmap> bitmaps = WritePrintShop("GRPETS", names);
  // Without -o the disks are named after the library with its leading GR dropped.
  const CliRun run = Run({"convert", "GRPETS.NAM", "--to", "nrclip", "-v"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The index holds 80 names of this length: the rest go on to PETS2.
  EXPECT_NE(run.err.find("wrote PETS.dsk and PETS2.dsk (100 graphics)"), std::string::npos)
      << run.err;
  const CliRun json = Run({"list", "--json", "PETS.dsk", "PETS2.dsk"});
  // Both disks carry the same volume name. The side tells them apart, where the files have PETS
  // and PETS2.
  EXPECT_NE(json.out.find("\"volume\": {\"name\": \"PETS\", \"side\": 1}"), std::string::npos);
  EXPECT_NE(json.out.find("\"volume\": {\"name\": \"PETS\", \"side\": 2}"), std::string::npos);
  // The first disk takes 80 graphics, so PIC100 is the 20th page of the second.
  ASSERT_EQ(Run({"convert", "PETS2.dsk", "-g", "PIC100", "--to", "pbm", "-o", "back/"}).status, 0);
  const Pbm page = ParsePbm(temp.Read("back/PETS2/PIC100.pbm"));
  ASSERT_EQ(page.width, 252);
  // The graphic at the page's top left, paper around it.
  Pbm expected{252, 192, std::vector<bool>(252 * 192, false)};
  // The last bitmap belongs to PIC100, the page just read back.
  const Bitmap& last = bitmaps.back();
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      const auto byte =
          static_cast<unsigned char>(last.bits[static_cast<std::size_t>(y * 11 + x / 8)]);
      // The high bit is the leftmost pixel: x = 0 is bit 7 of byte 0, x = 87 is bit 0 of byte 10.
      // Source rows step by 11 bytes, page rows by 252 pixels.
      expected.black[static_cast<std::size_t>(y * 252 + x)] = ((byte >> (7 - x % 8)) & 1) != 0;
    }
  }
  // Comparing the whole page also checks that everything outside the 88x52 corner stayed paper.
  EXPECT_EQ(page.black, expected.black);
}

}  // namespace
}  // namespace meldix::testing

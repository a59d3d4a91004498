#include "formats/newsroom_clip_art.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/clip_art_disks.h"
#include "support/disk_images.h"

namespace meldix::formats {
namespace {

using testing::ClipArtDiskBuilder;
using testing::ClipBytes;
using testing::ClipPieceHeader;
using Dots = std::vector<std::pair<int, int>>;  // (x, y) of the ink

Dots InkDots(const imaging::Graphic& graphic) {
  Dots dots;
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < graphic.VisibleWidth(); ++x) {
      if (graphic.Ink(x, y)) dots.emplace_back(x, y);
    }
  }
  return dots;
}

CollectingSink Read(const std::string& image, bool parts = false) {
  CollectingSink sink;
  kClipArtDiskFormat.reader->read({.first = image, .parts = parts}, sink);
  return sink;
}

std::vector<std::string> ProblemTexts(const CollectingSink& sink) {
  std::vector<std::string> texts;
  for (const base::Problem& problem : sink.problems) texts.push_back(problem.text);
  return texts;
}

// Piece A: rows 10-13, dots 20-29 (two strips, the second cut at dot 29). Its stream holds an
// all-ink $80 and a run of 4 that goes on from the first strip into the second.
//   strip 0: $80 $7E $7F $7F   strip 1: $7F $7F $78 $7F
const std::string kPieceA =
    ClipPieceHeader(10, 13, 20, 29) + ClipBytes({0x80, 0x7E, 0x00, 0x04, 0x7F, 0x78, 0x7F});
const Dots kPieceADots = {{20, 10}, {21, 10}, {22, 10}, {23, 10}, {24, 10}, {25, 10},
                          {26, 10}, {20, 11}, {27, 12}, {28, 12}, {29, 12}};

// Piece C: rows 100-119, dots 0-13, 40 bytes stored as they are: dot 0 ink on even rows, dot 6
// on odd ones, dot 12 on every row.
std::string PieceC() {
  std::string strips;
  for (int y = 0; y < 20; ++y) strips += static_cast<char>(y % 2 == 0 ? 0x7E : 0x3F);
  strips += std::string(20, '\x5F');
  return ClipPieceHeader(100, 119, 0, 13) + strips;
}
// A disk of two pages. BIRDS: piece A at the first byte of the pieces' area. ANIMALS: piece C
// from track 16 sector 15 offset 250 across the track into track 17 sector 2 (sectors 0 and 1
// passed over); piece D right after it, ending at the last byte of that sector, 2 strips of 107
// rows all paper but for an all-ink byte at each strip's top; piece E, the page's last dot, at
// track 17 sector 4 (sector 3 left unused).
ClipArtDiskBuilder TwoPageDisk() {
  ClipArtDiskBuilder disk("CLIP ART 1", 2);
  const auto a = disk.Put(0, 1, 0, kPieceA);
  const auto c = disk.Put(16, 15, 250, PieceC());
  std::string d_strips(214, '\x7F');
  d_strips[0] = '\x80';
  d_strips[107] = '\x80';
  const auto d = disk.Put(17, 2, 38, ClipPieceHeader(0, 106, 100, 113) + d_strips);
  const auto e = disk.Put(17, 4, 0, ClipPieceHeader(191, 191, 251, 251) + ClipBytes({0x7E}));
  disk.Page("BIRDS", {a});
  disk.Page("ANIMALS", {c, d, e});
  return disk;
}

Dots AnimalsDots() {
  Dots dots;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 252; ++x) {
      const bool c =
          y >= 100 && y < 120 && ((x == 0 && y % 2 == 0) || (x == 6 && y % 2 == 1) || x == 12);
      const bool d = y == 0 && ((x >= 100 && x <= 106) || (x >= 107 && x <= 113));
      if (c || d || (x == 251 && y == 191)) dots.emplace_back(x, y);
    }
  }
  return dots;
}

TEST(NewsroomClipArtTest, DrawsEachPageFromItsPiecesAcrossSectorsAndTracks) {
  const std::string image = TwoPageDisk().Image();
  ASSERT_TRUE(IsClipArtDisk(image));
  const ClipArtDisk disk = ReadClipArtDisk(image);
  EXPECT_EQ(disk.name, "CLIP ART 1");
  EXPECT_EQ(disk.side, 2);
  ASSERT_EQ(disk.pages.size(), 2u);
  EXPECT_EQ(disk.pages[1].pieces[1].y2, 106);

  const CollectingSink read = Read(image);
  EXPECT_EQ(ProblemTexts(read), std::vector<std::string>{});
  ASSERT_EQ(read.graphics.size(), 2u);
  const imaging::Graphic& birds = read.graphics[0].graphic;
  EXPECT_EQ(birds.name, std::string("BIRDS") + std::string(11, '\0'));
  EXPECT_EQ(birds.width_pixels, 252);
  EXPECT_EQ(birds.height_rows, 192);
  EXPECT_EQ(InkDots(birds), kPieceADots);
  EXPECT_EQ(InkDots(read.graphics[1].graphic), AnimalsDots());
}

TEST(NewsroomClipArtTest, ReadsEitherSectorOrderAndTwoImgFiles) {
  const std::string dos = TwoPageDisk().Image();
  const std::string prodos = testing::ReorderedApple525(dos);
  for (const std::string& image : {prodos, testing::TwoImg(dos, 0), testing::TwoImg(prodos, 1)}) {
    ASSERT_TRUE(IsClipArtDisk(image));
    const CollectingSink read = Read(image);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(read.graphics.size(), 2u);
    EXPECT_EQ(InkDots(read.graphics[1].graphic), AnimalsDots());
  }
}

TEST(NewsroomClipArtTest, PiecesAreGraphicsOfTheirOwnSize) {
  const CollectingSink read = Read(TwoPageDisk().Image(), true);
  ASSERT_EQ(read.graphics.size(), 4u);
  struct Expected {
    std::string name;
    int width;
    int rows;
  };
  const std::vector<Expected> expected = {
      {"BIRDS-1", 10, 4}, {"ANIMALS-1", 14, 20}, {"ANIMALS-2", 14, 107}, {"ANIMALS-3", 1, 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const imaging::Graphic& piece = read.graphics[i].graphic;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(piece.name, expected[i].name + std::string(16 - expected[i].name.size(), '\0'));
    EXPECT_EQ(piece.width_pixels, expected[i].width);
    EXPECT_EQ(piece.height_rows, expected[i].rows);
  }
  Dots a_dots;
  for (const auto& [x, y] : kPieceADots) a_dots.emplace_back(x - 20, y - 10);
  EXPECT_EQ(InkDots(read.graphics[0].graphic), a_dots);
  EXPECT_EQ(InkDots(read.graphics[3].graphic), (Dots{{0, 0}}));
}

TEST(NewsroomClipArtTest, OverlappingPiecesAddTheirPaper) {
  ClipArtDiskBuilder disk;
  const auto all_ink = disk.Put(5, 0, 0, ClipPieceHeader(0, 0, 0, 6) + ClipBytes({0x80}));
  // Dots 3-9: dot 3 paper, the rest ink.
  const auto second = disk.Put(5, 0, 5, ClipPieceHeader(0, 0, 3, 9) + ClipBytes({0x01}));
  disk.Page("OVERLAP", {all_ink, second});
  const CollectingSink read = Read(disk.Image());
  ASSERT_EQ(read.graphics.size(), 1u);
  EXPECT_EQ(InkDots(read.graphics[0].graphic),
            (Dots{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}));
}

// Pages of one-letter names and one dot each: 242 names fill the index's two sectors.
ClipArtDiskBuilder ManyPages(int pages) {
  ClipArtDiskBuilder disk;
  for (int page = 0; page < pages; ++page) {
    const int byte = page * 5;
    const auto piece = disk.Put(1 + byte / 4096, byte % 4096 / 256, byte % 256,
                                ClipPieceHeader(page % 192, page % 192, 0, 0) + ClipBytes({0x7E}));
    disk.Page(std::string(1, static_cast<char>('A' + page % 26)), {piece});
  }
  return disk;
}

TEST(NewsroomClipArtTest, ReadsTheMostPagesTheIndexHolds) {
  const CollectingSink read = Read(ManyPages(242).Image());
  EXPECT_TRUE(read.problems.empty());
  ASSERT_EQ(read.graphics.size(), 242u);
  EXPECT_EQ(InkDots(read.graphics[241].graphic), (Dots{{0, 241 % 192}}));

  const CollectingSink too_many = Read(ManyPages(243).Image());
  EXPECT_TRUE(too_many.graphics.empty());
  EXPECT_EQ(ProblemTexts(too_many),
            std::vector<std::string>{
                "its index names 243 pages, but only 242 names end within its 512 bytes"});
}

TEST(NewsroomClipArtTest, ADamagedPageIsAProblemAndTheRestIsRead) {
  struct Case {
    std::string what;
    std::vector<ClipArtDiskBuilder::Entry> entries;  // of page BAD, after the builder's pieces
    std::string piece;                               // put at track 3 sector 0
    std::string problem;
  };
  const std::string one_byte = ClipPieceHeader(0, 0, 0, 6) + ClipBytes({0x7E});
  const std::vector<Case> cases = {
      {"a track outside the disk",
       {{40, 0, 0}},
       one_byte,
       "piece 1 is at track 40 sector 0 offset 0, outside the tracks of pieces (track 0 "
       "sector 1 to track 33)"},
      {"the token catalog",
       {{17, 1, 0}},
       one_byte,
       "piece 1 is at track 17 sector 1 offset 0, outside the tracks of pieces (track 0 "
       "sector 1 to track 33)"},
      {"no piece", {}, one_byte, "has no piece"},
      {"18 pieces", std::vector<ClipArtDiskBuilder::Entry>(18, {3, 0, 0}), one_byte,
       "has 18 pieces, more than the 17 a page holds"},
      {"a rectangle past the page",
       {{3, 0, 0}},
       ClipPieceHeader(0, 0, 250, 252) + "\x7E\x7E",
       "piece 1 (track 3 sector 0 offset 0) covers rows 0-0 and dots 250-252, not a rectangle "
       "inside the page (252 x 192)"},
      {"a run of no bytes",
       {{3, 0, 0}},
       ClipPieceHeader(0, 3, 0, 6) + ClipBytes({0, 0, 0x7F}),
       "piece 1 (track 3 sector 0 offset 0) holds a run of no bytes at byte 0 of its bitmap"},
      {"a run past the last strip",
       {{3, 0, 0}},
       ClipPieceHeader(0, 3, 0, 6) + ClipBytes({0x7F, 0, 4, 0x7F}),
       "piece 1 (track 3 sector 0 offset 0) has a run of 4 at byte 1 of its bitmap, past its "
       "last strip (4 bytes)"},
      {"a loop back to the good page's piece",
       {{1, 0, 0}},
       one_byte,
       "piece 1 (track 1 sector 0 offset 0) starts where an earlier piece does: the table loops "
       "back"},
      {"a stream into the next piece",
       {{3, 0, 0}, {3, 0, 6}},
       ClipPieceHeader(0, 3, 0, 6) + ClipBytes({0x7F, 0x7F, 0x7E, 0x7F, 0x7F}),
       "piece 1 (track 3 sector 0 offset 0) runs into the next piece (track 3 sector 0 offset "
       "6)"},
      {"a stream past track 33",
       {{33, 15, 250}},
       "",
       "piece 1 (track 33 sector 15 offset 250) runs past the end of track 33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipArtDiskBuilder disk;
    const auto good = disk.Put(1, 0, 0, one_byte);
    disk.Put(3, 0, 0, c.piece);
    disk.Put(33, 15, 250, ClipPieceHeader(0, 100, 0, 6) + std::string(2, '\x7F'));
    disk.Page("GOOD", {good});
    disk.Page("BAD", c.entries);
    const CollectingSink read = Read(disk.Image());
    EXPECT_EQ(ProblemTexts(read), std::vector<std::string>{"page BAD: " + c.problem});
    ASSERT_EQ(read.graphics.size(), 1u);
    EXPECT_EQ(InkDots(read.graphics[0].graphic), (Dots{{0, 0}}));
  }
}

TEST(NewsroomClipArtTest, ACutDiskIsToldWhileItHoldsTheIndex) {
  ClipArtDiskBuilder disk;
  disk.Page("ONE", {disk.Put(1, 0, 0, ClipPieceHeader(0, 0, 0, 6) + ClipBytes({0x7E}))});
  const std::string whole = disk.Image();
  // Track 34 follows every piece in either order: cut inside it, the table is what is lost.
  const std::string cut = whole.substr(0, ClipArtDiskBuilder::Offset(34, 1) + 8);
  ASSERT_TRUE(IsClipArtDisk(cut));
  const CollectingSink read = Read(cut);
  EXPECT_TRUE(read.graphics.empty());
  EXPECT_EQ(ProblemTexts(read),
            std::vector<std::string>{"its location table ends inside the pieces of page 1 (ONE): "
                                     "the image is cut short in track 34"});
  EXPECT_FALSE(IsClipArtDisk(whole.substr(0, ClipArtDiskBuilder::Offset(34, 0) + 8)));
}

TEST(NewsroomClipArtTest, ADamagedIndexOrTableFailsTheDisk) {
  ClipArtDiskBuilder disk;
  disk.Page("ONE", {disk.Put(1, 0, 0, ClipPieceHeader(0, 0, 0, 6) + ClipBytes({0x7E}))});
  // A table without an $FF: entries to its end.
  std::string endless;
  while (endless.size() + 3 <= 2560) endless += ClipBytes({1, 0, 0});
  endless += ClipBytes({1});
  const CollectingSink read = Read(disk.Image(&endless));
  EXPECT_TRUE(read.graphics.empty());
  EXPECT_EQ(ProblemTexts(read),
            std::vector<std::string>{"its location table ends inside the pieces of page 1 (ONE): "
                                     "no $FF ends them"});

  std::string nameless = disk.Image();
  for (std::size_t at = 9; at < 0x1A; ++at) nameless[ClipArtDiskBuilder::Offset(34, 0) + at] = 'X';
  EXPECT_EQ(
      ProblemTexts(Read(nameless)),
      std::vector<std::string>{"its index names no disk: no $00 ends the name before byte $1A"});
}

TEST(NewsroomClipArtTest, TellsOnlyImagesWithTheIndex) {
  const std::string image = TwoPageDisk().Image();
  EXPECT_TRUE(IsClipArtDisk(image));
  std::string unsigned_index = image;
  unsigned_index[ClipArtDiskBuilder::Offset(34, 0)] = 'X';
  EXPECT_FALSE(IsClipArtDisk(unsigned_index));
  EXPECT_FALSE(IsClipArtDisk(std::string(143'360, '\0')));
  EXPECT_FALSE(IsClipArtDisk(image + std::string(256, '\0')));  // larger than a 140K disk
  EXPECT_FALSE(IsClipArtDisk(testing::TwoImg(image, 2)));       // nibbles
}

}  // namespace
}  // namespace meldix::formats

namespace meldix::formats {
namespace {

// A graphic of `width` x `rows` with ink where `ink(x, y)` says.
template <typename Ink>
imaging::Graphic MadeGraphic(std::string_view name, int width, int rows, Ink ink) {
  imaging::Graphic graphic;
  graphic.name = std::string(name);
  graphic.name.resize(16, '\0');
  graphic.width_pixels = width;
  graphic.height_rows = rows;
  graphic.row_bytes = static_cast<std::size_t>((width + 7) / 8);
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(rows), '\0');
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!ink(x, y)) continue;
      graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                   static_cast<std::size_t>(x) / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  return graphic;
}

// Dots scattered without order (a multiplicative hash): streams that hardly compress.
bool Noise(int x, int y, int seed) {
  const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^
                          (static_cast<std::uint32_t>(y) * 19349663u) ^
                          (static_cast<std::uint32_t>(seed) * 83492791u);
  return (h * 2654435761u) >> 31 != 0;
}

// `graphic` on a page of 252 x 192 at its top left, as a page reads back.
Dots OnPage(const imaging::Graphic& graphic) { return InkDots(graphic); }

TEST(NewsroomClipArtWriterTest, PagesReadBackExactlyWithTheIndexAndTable) {
  const std::vector<imaging::Graphic> graphics = {
      MadeGraphic("FULL PAGE", 252, 192, [](int x, int y) { return Noise(x, y, 1); }),
      // 40 bands of ink, one row each with a row of paper between: joined into 17 pieces.
      MadeGraphic("STRIPES", 252, 192, [](int x, int y) { return y % 4 == 0 && y < 160 && x > y; }),
      MadeGraphic("", 252, 192, [](int, int) { return false; }),
      MadeGraphic("SMALL", 88, 52, [](int x, int y) { return (x + y) % 3 == 0; }),
      MadeGraphic("INK", 252, 192, [](int, int) { return true; }),
  };
  const std::vector<std::string> disks = WriteClipArtDisks(graphics, "MY ART");
  ASSERT_EQ(disks.size(), 1u);
  const std::string& image = disks[0];
  ASSERT_EQ(image.size(), 143'360u);
  EXPECT_EQ(image.substr(ClipArtDiskBuilder::Offset(34, 0), 17),  // padded to byte $1A
            ClipArtDiskBuilder::Highed("SSI CLIP") + '\0' + ClipArtDiskBuilder::Highed("MY ART") +
                '\0' + '\0');
  EXPECT_EQ(image[ClipArtDiskBuilder::Offset(34, 0) + 0x1A], 1);  // side
  EXPECT_EQ(image[ClipArtDiskBuilder::Offset(34, 0) + 0x1B], 5);  // pages
  // The first piece at the first byte of track 0 sector 1.
  EXPECT_EQ(image.substr(ClipArtDiskBuilder::Offset(34, 6), 3), ClipBytes({0, 1, 0}));

  const ClipArtDisk disk = ReadClipArtDisk(image);
  EXPECT_EQ(disk.name, "MY ART");
  ASSERT_EQ(disk.pages.size(), 5u);
  EXPECT_EQ(disk.pages[1].pieces.size(), 17u);
  EXPECT_EQ(disk.pages[2].pieces.size(), 1u);
  const CollectingSink read = Read(image);
  EXPECT_TRUE(read.problems.empty());
  ASSERT_EQ(read.graphics.size(), 5u);
  for (std::size_t i = 0; i < graphics.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.graphics[i].graphic.name, graphics[i].name);
    EXPECT_EQ(InkDots(read.graphics[i].graphic), OnPage(graphics[i]));
  }
}

TEST(NewsroomClipArtWriterTest, RunsOfFourOrMoreAreCompressed) {
  // Rows 0-5, dots 0-13: strip 0 all ink on rows 0-4 and dot 0 on row 5; strip 1 ink on rows
  // 0-2.
  const imaging::Graphic graphic =
      MadeGraphic("RUNS", 14, 6, [](int x, int y) { return x < 7 ? y < 5 || x == 0 : y < 3; });
  const std::string image = WriteClipArtDisks({graphic}, "R")[0];
  // Strip 0: 5 x $80 (all ink), $7E; strip 1: 3 x $80, 3 x $7F: a run of 5, and runs of fewer
  // than 4 as they are.
  EXPECT_EQ(image.substr(ClipArtDiskBuilder::Offset(0, 1), 4 + 10),
            ClipPieceHeader(0, 5, 0, 13) +
                ClipBytes({0x00, 5, 0x80, 0x7E, 0x80, 0x80, 0x80, 0x7F, 0x7F, 0x7F}));
  // A run that goes on into the next strip: 5 x $80 then 3 x $80 on rows 0-4 and 0-2.
  const imaging::Graphic across =
      MadeGraphic("ACROSS", 14, 5, [](int x, int y) { return x < 7 || y < 3; });
  EXPECT_EQ(WriteClipArtDisks({across}, "R")[0].substr(ClipArtDiskBuilder::Offset(0, 1), 4 + 6),
            ClipPieceHeader(0, 4, 0, 13) + ClipBytes({0x00, 8, 0x80, 0x7F, 0x7F}) + '\0');
}

TEST(NewsroomClipArtWriterTest, PagesPastWhatADiskHoldsGoOnToTheNext) {
  // Pages that hardly compress, about 7 KB each: 19 fill the 138 KB of pieces.
  std::vector<imaging::Graphic> graphics;
  for (int page = 0; page < 25; ++page) {
    graphics.push_back(MadeGraphic("P" + std::to_string(page), 252, 192,
                                   [page](int x, int y) { return Noise(x, y, page); }));
  }
  const std::vector<std::string> disks = WriteClipArtDisks(graphics, "BIG");
  ASSERT_EQ(disks.size(), 2u);
  std::size_t pages = 0;
  for (std::size_t d = 0; d < disks.size(); ++d) {
    const ClipArtDisk disk = ReadClipArtDisk(disks[d]);
    EXPECT_EQ(disk.side, static_cast<int>(d) + 1);
    for (const ClipPage& page : disk.pages) {
      EXPECT_EQ(page.problem, "");
      EXPECT_EQ(InkDots(DrawClipPage(page)), InkDots(graphics[pages]));
      ++pages;
    }
  }
  EXPECT_EQ(pages, graphics.size());
}

}  // namespace
}  // namespace meldix::formats

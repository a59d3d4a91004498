/*
 * Tests the contact sheet in two stages: the LayOutSheet tests check coordinates worked out by
 * hand and the page's overall shape, and the PNG and SVG tests check what is drawn. The PNG test
 * gives the same sections and options to the layout and the writer, reads the picture back and
 * looks for each graphic where the layout put it, so the two must agree. OneLibrary supplies small
 * sections, and a test that needs other names, labels or pixels changes them before either call.
 */
#include "view/contact_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/png_picture.h"
#include "support/pixel_pattern.h"

namespace meldix::view {
namespace {

using testing::kCross;
using testing::PatternGraphic;

// Numbering starts at 1, so up to nine items each label is seven glyphs long, which the cell
// widths expected below rest on.
std::vector<SheetSection> OneLibrary(int count) {
  SheetSection section;
  section.library_name = "LIB";
  for (int i = 1; i <= count; ++i) {
    section.items.push_back({PatternGraphic(kCross), std::to_string(i) + " CROSS"});
  }
  return {section};
}

// Each pixel of `pattern` as a block of the sheet's PNG at (x, y), and paper in a frame of
// `frame` pixels around it.
void ExpectPatternAt(const imaging::GreyRaster& sheet, const std::vector<std::string>& pattern,
                     int x, int y, int scale_x, int scale_y, int frame) {
  // The first row sets the width, so a pattern needs at least one row and all its rows equally
  // long. The sheet is read without a bounds check: the caller must leave room for the frame on
  // every side.
  const int width = static_cast<int>(pattern[0].size()) * scale_x;
  const int height = static_cast<int>(pattern.size()) * scale_y;
  for (int sy = y - frame; sy < y + height + frame; ++sy) {
    for (int sx = x - frame; sx < x + width + frame; ++sx) {
      const bool inside = sx >= x && sx < x + width && sy >= y && sy < y + height;
      // Testing `inside` first keeps the frame's pixels, whose offsets can be negative, from
      // indexing the pattern. At scale_x 2 the offsets 0 and 1 both give column 0.
      const bool ink = inside && pattern[static_cast<std::size_t>((sy - y) / scale_y)]
                                        [static_cast<std::size_t>((sx - x) / scale_x)] == '#';
      const int luminance = sheet.luminance[static_cast<std::size_t>(sy * sheet.width + sx)];
      // A wrong pixel ends this helper only; the calling test goes on to its next graphic.
      ASSERT_EQ(luminance, ink ? 0 : 255) << "at " << sx << ", " << sy;
    }
  }
}

TEST(LayOutSheetTest, PlacesTitleGraphicsAndLabelsOnTheGrid) {
  SheetOptions options;
  options.scale = 1;
  options.columns = 2;
  const SheetLayout layout = LayOutSheet(OneLibrary(3), options);
  ASSERT_EQ(layout.sections.size(), 1u);
  const SheetSectionLayout& section = layout.sections[0];
  EXPECT_EQ(section.title, "LIB (3 graphics)");
  EXPECT_EQ(section.title_x, 8);
  EXPECT_EQ(section.title_y, 8);
  // Cells 56 wide (the label "1 CROSS", 7 glyphs of 8) and 8 + 2 + 16 high, gaps of 8; the
  // grid starts under the 32-pixel title and a gap.
  ASSERT_EQ(section.places.size(), 3u);
  // Each row is x, y, label x, label y. The second cell starts at 8 + 56 + 8 = 72; the third
  // graphic wraps to y 48 + 26 + 8 = 82. A label lies 8 + 2 = 10 under its graphic's top.
  const int expected[3][4] = {{8, 48, 8, 58}, {72, 48, 72, 58}, {8, 82, 8, 92}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SheetPlace& place = section.places[static_cast<std::size_t>(i)];
    EXPECT_EQ(place.x, expected[i][0]);
    EXPECT_EQ(place.y, expected[i][1]);
    EXPECT_EQ(place.label_x, expected[i][2]);
    EXPECT_EQ(place.label_y, expected[i][3]);
  }
  // Two cells and their gap take only 120 pixels, against 256 for the title's 16 glyphs.
  EXPECT_EQ(layout.width, 8 + 16 * 16 + 8);  // the title is the widest
  EXPECT_EQ(layout.height, 82 + 26 + 8);
}

TEST(LayOutSheetTest, LibrariesStackUnderTheirOwnTitles) {
  SheetOptions options;
  options.scale = 1;
  options.columns = 2;
  std::vector<SheetSection> sections = OneLibrary(3);
  // The section is copied out of the temporary vector before that is destroyed.
  sections.push_back(OneLibrary(1)[0]);
  sections[1].library_name = "SECOND";
  const SheetLayout layout = LayOutSheet(sections, options);
  ASSERT_EQ(layout.sections.size(), 2u);
  // The first grid ends at 108; two gaps, then the second title and its grid.
  EXPECT_EQ(layout.sections[1].title, "SECOND (1 graphic)");
  // 108 + 2 * 8 = 124; the grid below then starts at 124 + 32 + 8 = 164.
  EXPECT_EQ(layout.sections[1].title_y, 124);
  ASSERT_EQ(layout.sections[1].places.size(), 1u);
  EXPECT_EQ(layout.sections[1].places[0].x, 8);
  EXPECT_EQ(layout.sections[1].places[0].y, 164);
  EXPECT_EQ(layout.height, 164 + 26 + 8);
  EXPECT_EQ(layout.width, 8 + 18 * 16 + 8);  // "SECOND (1 graphic)" is the widest
}

// `columns` is left at its default, so LayOutSheet chooses the count itself. The bounds leave room
// around 1.41, the ratio of an A4 page.
TEST(LayOutSheetTest, DefaultColumnsGiveTheShapeOfAPortraitPage) {
  SheetSection section;
  section.library_name = "GRBIG";
  const imaging::Graphic graphic =
      PatternGraphic(std::vector<std::string>(52, std::string(88, '#')));
  // The longest label, "2000 NAME", is 9 glyphs or 72 pixels at scale 1, still narrower than the
  // 88-pixel graphic.
  for (int i = 1; i <= 2000; ++i) section.items.push_back({graphic, std::to_string(i) + " NAME"});
  for (int scale : {1, 2, 4}) {
    SCOPED_TRACE(scale);
    SheetOptions options;
    options.scale = scale;
    const SheetLayout layout = LayOutSheet({section}, options);
    // Without the cast the integer division would drop the fraction, and a ratio of 1.4 would fail
    // as 1.
    const double shape = static_cast<double>(layout.height) / layout.width;
    EXPECT_GT(shape, 1.3);
    EXPECT_LT(shape, 1.55);
  }
}

TEST(WriteSheetPngTest, EveryGraphicsPixelsAtItsPlace) {
  struct Case {
    int scale;
    int row_repeat;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 1}}) {
    // Scale and repeat as two digits: 22 is the case {2, 2}.
    SCOPED_TRACE(c.scale * 10 + c.row_repeat);
    SheetOptions options;
    options.scale = c.scale;
    options.row_repeat = c.row_repeat;
    options.columns = 2;
    std::vector<SheetSection> sections = OneLibrary(3);
    // Without left-right or top-bottom symmetry, so a mirrored drawing or one in the wrong place
    // would show.
    sections[0].items[1].graphic = PatternGraphic({"##.", "#.#"});
    const SheetLayout layout = LayOutSheet(sections, options);
    const auto read = pictures::ReadPng(WriteSheetPng(sections, options));
    ASSERT_TRUE(read.image.has_value()) << read.problem;
    const imaging::GreyRaster& sheet = read.image->raster;
    // ExpectPatternAt indexes by the sheet's width and the layout's places, so both sizes must
    // match before it runs.
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    EXPECT_EQ(read.image->title, "LIB (3 graphics)");
    const auto& places = layout.sections[0].places;
    // In the case {2, 2} a graphic's pixel is a block 2 wide and 4 high. At scale 1 the frame of 2
    // just fills the space above the label and stops short of its glyphs.
    ExpectPatternAt(sheet, kCross, places[0].x, places[0].y, c.scale, c.scale * c.row_repeat, 2);
    ExpectPatternAt(sheet, {"##.", "#.#"}, places[1].x, places[1].y, c.scale,
                    c.scale * c.row_repeat, 2);
    ExpectPatternAt(sheet, kCross, places[2].x, places[2].y, c.scale, c.scale * c.row_repeat, 2);
  }
}

TEST(WriteSheetSvgTest, PixelRectanglesAndNamesAsText) {
  SheetOptions options;
  options.scale = 1;
  options.columns = 2;
  std::vector<SheetSection> sections = OneLibrary(2);
  // The name holds characters that markup must escape and a control character that XML cannot
  // hold; the control still counts as one of the 20 title glyphs.
  sections[0].library_name = "A&B <\x1b>";
  sections[0].items[1].label = "2 CAF\xC3\x89\xE2\x98\xBA";
  const std::string svg = WriteSheetSvg(sections, options);
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"336\" height=\"82\""),
            std::string::npos);
  // 8 + 20 title glyphs of 16 + 8 wide. The first graphic at (8, 48): the corners of the cross's
  // top row, then its bar.
  EXPECT_NE(svg.find("<path d=\"M8 48h1v1h-1zM13 48h1v1h-1zM9 49h1v1h-1z"), std::string::npos);
  // The bar is the seventh row, y 48 + 6, and its six pixels are joined into one rectangle.
  EXPECT_NE(svg.find("M8 54h6v1h-6z"), std::string::npos);
  EXPECT_NE(svg.find(">1 CROSS</text>"), std::string::npos);
  EXPECT_NE(svg.find(">2 CAF\xC3\x89\xE2\x98\xBA</text>"), std::string::npos);
  EXPECT_NE(svg.find(">A&amp;B &lt;\xEF\xBF\xBD&gt; (2 graphics)</text>"), std::string::npos);
  EXPECT_EQ(svg.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace meldix::view

/*
 * Checks the SVG writer and the imaging steps under it against small graphics drawn as text, '#'
 * for ink and '.' for blank. Pixel output is compared character for character, so a change in
 * spacing or attribute order fails here. Traced output is checked only for its attributes and its
 * number of curves or paths, not for coordinates. The tests share no state.
 */
#include "pictures/svg_graphic.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/colour.h"
#include "support/formats_test_support.h"

namespace meldix::pictures {
namespace {

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlForbids) {
  struct Case {
    std::string text;
    std::string xml;
  };
  // The third case passes its length, 8, because a plain literal would end at the null byte.
  // Malformed input is replaced piecewise: a lone lead byte gives one U+FFFD and keeps the '('
  // after it, while the three bytes of a surrogate give three.
  const Case cases[] = {
      {"A&B <C> \"D\" 'E'", "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
      {"tab\tline\n", "tab\tline\n"},
      {std::string("nul\0esc\x1b", 8), "nul\uFFFDesc\uFFFD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\uFFFD\uFFFD"},  // U+FFFE, U+FFFF
      {"\xC3(", "\uFFFD("},                          // malformed UTF-8
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},        // a surrogate, bytewise
      {"♥ \xF0\x9F\x8E\x82", "♥ \xF0\x9F\x8E\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendXmlText(out, c.text);
    EXPECT_EQ(out, c.xml);
  }
}

TEST(InkRectangles, MergesRunsThatRepeatInTheRowsBelow) {
  const imaging::Graphic graphic = formats::Drawn({
      "##..##",
      "##..##",
      "######",
      "#....#",
  });
  // Runs merge downwards only when start and width both match: the two-pixel runs of rows 0 and 1
  // become 2x2, but the full third row stands alone, though it covers the same columns. The order
  // is by top row, then from the left.
  const std::vector<imaging::InkRectangle> rectangles = imaging::InkRectangles(graphic, 1);
  std::string text;
  for (const imaging::InkRectangle& r : rectangles) {
    text += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
            std::to_string(r.height) + ";";
  }
  EXPECT_EQ(text, "0,0 2x2;4,0 2x2;0,2 6x1;0,3 1x1;5,3 1x1;");
  // Rows doubled: the same rectangles, twice as high.
  EXPECT_EQ(imaging::InkRectangles(graphic, 2)[0].height, 4);
  // Index 2 is the full-width row: its y of 2 becomes 4 when rows are doubled.
  EXPECT_EQ(imaging::InkRectangles(graphic, 2)[2].y, 4);
  EXPECT_TRUE(imaging::InkRectangles(formats::Drawn({"...."}), 1).empty());
}

TEST(SvgGraphic, IsThePixelsAsOnePathWithTheTitle) {
  VectorOptions options;
  options.title = "<TREE>";
  options.row_repeat = 2;
  const std::string svg = WriteSvgGraphic(formats::Drawn({"#..", ".##"}), options);
  // Two rows at row_repeat 2 make the height 4, and the second row's run of two starts at y = 2
  // and is 2 high.
  EXPECT_EQ(svg,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"4\" "
            "viewBox=\"0 0 3 4\" shape-rendering=\"crispEdges\">\n"
            "<title>&lt;TREE&gt;</title>\n"
            "<rect width=\"3\" height=\"4\" fill=\"#ffffff\"/>\n"
            "<path fill=\"#000000\" d=\"M0 0h1v2h-1zM1 2h2v2h-2z\"/>\n"
            "</svg>\n");
}

TEST(SvgGraphic, TracedIsOneEvenOddPathOfCurves) {
  VectorOptions options;
  options.trace = true;
  const imaging::Graphic ring = formats::Drawn({
      "########",
      "########",
      "##....##",
      "##....##",
      "##....##",
      "########",
      "########",
  });
  // Traced directly as well, because the SVG puts both curves into one path, where they are harder
  // to count.
  const std::vector<imaging::OutlineCurve> curves =
      imaging::TraceGraphic(ring, 1, options.trace_options);
  ASSERT_EQ(curves.size(), 2U);  // the border and the hole
  const std::string svg = WriteSvgGraphic(ring, options);
  EXPECT_NE(svg.find("fill-rule=\"evenodd\""), std::string::npos);
  EXPECT_EQ(svg.find("crispEdges"), std::string::npos);
  EXPECT_TRUE(imaging::TraceGraphic(formats::Drawn({"...."}), 1, options.trace_options).empty());
}

// A path a colour, in palette order; white is the paper; traced, a colour at a time.
TEST(SvgGraphic, AColourGraphicIsAPathAColour) {
  imaging::Graphic graphic = formats::Drawn({"###", "###"});
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  // One palette index a pixel, row by row, replacing the plain ink drawn above.
  graphic.colours = {2, 0, 1,  // red, white, blue
                     2, 2, 7};
  const std::string svg = WriteSvgGraphic(graphic, VectorOptions{});
  // Without a path, find gives npos and substr throws, which also fails the test.
  const std::string paths = svg.substr(svg.find("<path"));
  // Red's two runs touch but differ in width (1 and 2), so they stay separate rectangles. The
  // white pixel at (1, 0) yields no path.
  EXPECT_EQ(paths,
            "<path fill=\"#0000ff\" d=\"M2 0h1v1h-1z\"/>\n"
            "<path fill=\"#ff0000\" d=\"M0 0h1v1h-1zM0 1h2v1h-2z\"/>\n"
            "<path fill=\"#000000\" d=\"M2 1h1v1h-1z\"/>\n"
            "</svg>\n");
  VectorOptions traced;
  traced.trace = true;
  const std::string outlines = WriteSvgGraphic(graphic, traced);
  std::size_t count = 0;
  for (std::size_t at = outlines.find("<path fill=\"#"); at != std::string::npos;
       at = outlines.find("<path fill=\"#", at + 1)) {
    ++count;
    // The searched text is 13 characters; six hex digits and a quote bring it to 20, where the
    // fill rule, itself 20 long, must begin.
    EXPECT_EQ(outlines.compare(at + 20, 20, " fill-rule=\"evenodd\""), 0) << outlines.substr(at);
  }
  // Blue, red and black; white adds none.
  EXPECT_EQ(count, 3u);
}

}  // namespace
}  // namespace meldix::pictures

#include "view/html_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/colour.h"
#include "support/pixel_pattern.h"
#include "table/format_table.h"

namespace meldix::view {
namespace {

using testing::kCross;
using testing::PatternGraphic;

// The number of times `part` is in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

SheetSection Section(const std::string& name, const std::vector<std::string>& graphic_names) {
  SheetSection section;
  section.library_name = name;
  for (std::size_t i = 0; i < graphic_names.size(); ++i) {
    section.items.push_back({PatternGraphic(kCross, graphic_names[i]),
                             std::to_string(i + 1) + " " + graphic_names[i],
                             table::FormatNamed("printshop")});
  }
  return section;
}

TEST(HtmlTextTest, EscapesMarkupAndReplacesWhatNoPageShouldHold) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"GRSAMPLE", "GRSAMPLE"},
      {"<script>&\"'", "&lt;script&gt;&amp;&quot;&#39;"},
      {"caf\xC3\xA9 \xE2\x99\xA0", "caf\xC3\xA9 \xE2\x99\xA0"},  // é, a spade: kept
      {"a\x1b[2J\x7f", "a\uFFFD[2J\uFFFD"},                      // C0 and DEL
      {"\xC2\x85", "\uFFFD"},                                    // C1
      {"x\xE2\x80\xAEy\xE2\x81\xA6", "x\uFFFDy\uFFFD"},          // bidirectional controls
      {"\xEF\xBF\xBE\xEF\xB7\x90", "\uFFFD\uFFFD"},              // noncharacters
      {"\xff\xC3", "\uFFFD\uFFFD"},                              // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendHtmlText(out, c.text);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(HtmlPageFileNameTest, NumbersEveryPageButTheFirstBeforeTheExtension) {
  struct Case {
    std::string first;
    std::size_t page;
    std::string expected;
  };
  const Case cases[] = {
      {"cat.html", 1, "cat.html"},
      {"cat.html", 2, "cat-2.html"},
      {"out/my.cat.htm", 12, "out/my.cat-12.htm"},
      {"v1.2/cat", 3, "v1.2/cat-3"},
      {".html", 2, ".html-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + std::to_string(c.page));
    EXPECT_EQ(HtmlPageFileName(c.first, c.page), c.expected);
  }
}

// Five graphics in pages of two: a library goes on from one page to the next under its
// heading marked "(continued)", a library of no graphic keeps its heading, and every page's
// contents links each library where it starts, on its own page by its id alone.
TEST(HtmlCatalogueTest, PagesOfSoManyGraphicsLinkToEachOther) {
  HtmlOptions options;
  options.graphics_a_page = 2;
  options.file_name = "my cat.html";
  const HtmlCatalogue catalogue(
      {Section("GRA", {"A1", "A2", "A3"}), Section("GRB", {}), Section("GRC", {"C1", "C2"})},
      options);
  ASSERT_EQ(catalogue.PageCount(), 3u);
  const std::string first = catalogue.Page(0);
  const std::string second = catalogue.Page(1);
  const std::string third = catalogue.Page(2);
  EXPECT_EQ(Occurrences(first, "<figure>"), 2u);
  EXPECT_EQ(Occurrences(second, "<figure>"), 2u);
  EXPECT_EQ(Occurrences(third, "<figure>"), 1u);
  EXPECT_NE(second.find(">GRA (3 graphics) (continued)</h2>"), std::string::npos);
  EXPECT_NE(second.find(">GRB (0 graphics)</h2>\n<p>No graphic.</p>"), std::string::npos);
  EXPECT_NE(second.find(">GRC (2 graphics)</h2>"), std::string::npos);
  EXPECT_NE(third.find(">GRC (2 graphics) (continued)</h2>"), std::string::npos);
  EXPECT_NE(third.find("<title>Clip-art catalogue: GRA, GRB, GRC (page 3 of 3)</title>"),
            std::string::npos);
  // The first page's contents: every section where it starts; the others' their own.
  for (const char* link : {"<a href=\"#s1\">GRA</a> (3 graphics)",
                           "<a href=\"my%20cat-2.html#s2\">GRB</a> (0 graphics)",
                           "<a href=\"my%20cat-2.html#s3\">GRC</a> (2 graphics)"}) {
    EXPECT_NE(first.find(link), std::string::npos) << link;
  }
  EXPECT_NE(third.find("<li value=\"3\"><a href=\"#s3\">GRC</a> (2 graphics)</li>\n</ol>\n"
                       "<p><a href=\"my%20cat.html#contents\">All 3 sections</a></p>"),
            std::string::npos);
  EXPECT_EQ(third.find(">GRA</a>"), std::string::npos);
  EXPECT_NE(second.find("<a href=\"my%20cat.html\" rel=\"prev\">"), std::string::npos);
  EXPECT_NE(second.find("<a href=\"my%20cat-3.html\" rel=\"next\">"), std::string::npos);
  EXPECT_NE(second.find("<strong aria-current=\"page\">2</strong>"), std::string::npos);
  // One page: no page links, and every link within it.
  const std::string whole = HtmlCatalogue({Section("GRA", {"A1", "A2", "A3"})}, {}).Page(0);
  EXPECT_EQ(whole.find("rel=\"next\""), std::string::npos);
  EXPECT_EQ(whole.find("href=\"my"), std::string::npos);
}

// Many pages: each links the first, the last and those near it, not every page.
TEST(HtmlCatalogueTest, PageLinksStayFewWhateverThePages) {
  HtmlOptions options;
  options.graphics_a_page = 1;
  const HtmlCatalogue catalogue({Section("GRA", std::vector<std::string>(20, "A"))}, options);
  ASSERT_EQ(catalogue.PageCount(), 20u);
  const std::string page = catalogue.Page(9);
  const std::string links =
      page.substr(page.find("<nav class=\"pages\""),
                  page.find("</nav>", page.find("<nav class")) - page.find("<nav class=\"pages\""));
  EXPECT_EQ(links,
            "<nav class=\"pages\" aria-label=\"Pages\"><p><a href=\"catalogue-9.html\" "
            "rel=\"prev\">Previous page</a> Page <a href=\"catalogue.html\">1</a> \u2026 "
            "<a href=\"catalogue-7.html\">7</a> <a href=\"catalogue-8.html\">8</a> "
            "<a href=\"catalogue-9.html\">9</a> <strong aria-current=\"page\">10</strong> "
            "<a href=\"catalogue-11.html\">11</a> <a href=\"catalogue-12.html\">12</a> "
            "<a href=\"catalogue-13.html\">13</a> \u2026 <a href=\"catalogue-20.html\">20</a> "
            "of 20 <a href=\"catalogue-11.html\" rel=\"next\">Next page</a></p>");
}

// However few bytes a page may take, each holds a figure: none is left out or split.
TEST(HtmlCatalogueTest, PagesOfSoManyBytesHoldAFigureAtLeast) {
  HtmlOptions options;
  options.bytes_a_page = 1;
  const HtmlCatalogue catalogue({Section("GRA", {"A1", "A2", "A3"})}, options);
  ASSERT_EQ(catalogue.PageCount(), 3u);
  for (std::size_t page = 0; page < 3; ++page) {
    EXPECT_EQ(Occurrences(catalogue.Page(page), "<figure>"), 1u);
  }
  // 300 figures, each of a few hundred bytes, in pages of 20,000 bytes: none over it.
  std::vector<std::string> names(300, "A");
  options.bytes_a_page = 20'000;
  const HtmlCatalogue many({Section("GRMANY", names)}, options);
  EXPECT_GT(many.PageCount(), 3u);
  std::size_t figures = 0;
  for (std::size_t page = 0; page < many.PageCount(); ++page) {
    const std::string text = many.Page(page);
    EXPECT_LE(text.size(), 20'000u);
    figures += Occurrences(text, "<figure>");
  }
  EXPECT_EQ(figures, 300u);
}

// What a figure says of its graphic: its number, name, size, kind and colour; its image at
// the display scale (rows twice with row_repeat 2, a picture larger than a sheet's largest
// graphic shown at that size); its download name, each once in the catalogue; a graphic no
// PNG holds, told and not drawn.
TEST(HtmlCatalogueTest, FiguresTellTheirGraphic) {
  SheetSection section = Section("MIXED", {"CAT", "CAT"});
  imaging::Graphic colour = PatternGraphic({"##", "##"}, "ROSE");
  colour.colours = {2, 2, 0, 4};
  colour.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  section.items.push_back({colour, "3 ROSE", table::FormatNamed("printshop-gs")});
  imaging::Graphic board;
  board.name = "BOARD";
  board.width_pixels = 4096;
  board.height_rows = 2048;
  board.row_bytes = 512;
  board.rows.assign(512 * 2048, '\x55');
  section.items.push_back({board, "4 BOARD", table::FormatNamed("pbm")});
  imaging::Graphic empty = PatternGraphic({}, "NONE");
  section.items.push_back({empty, "5 NONE"});
  HtmlOptions options;
  options.scale = 3;
  options.row_repeat = 2;
  const std::string page = HtmlCatalogue({section}, options).Page(0);
  for (const char* part : {
           "download=\"CAT.png\"",
           "download=\"CAT-2.png\"",
           "width=\"18\" height=\"48\" style=\"aspect-ratio: 18 / 48\" alt=\"CAT\"",
           "<span class=\"number\">1</span> <span class=\"name\">CAT</span><span "
           "class=\"facts\">6 x 8, Print Shop, monochrome</span>",
           "<span class=\"name\">ROSE</span><span class=\"facts\">2 x 2, Print Shop GS, "
           "colour</span>",
           "width=\"1020\" height=\"1020\"",  // 4,096 x 4,096 with its rows twice
           "<span class=\"facts\">4096 x 2048, PBM, monochrome</span>",
           "<div class=\"missing\">no picture: no PNG holds a graphic of this "
           "size</div><figcaption><span "
           "class=\"number\">5</span> <span class=\"name\">NONE</span><span "
           "class=\"facts\">0 x 0, monochrome</span>",
       }) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(Occurrences(page, "<img "), 4u);
  EXPECT_EQ(Occurrences(page, " loading=\"lazy\" decoding=\"async\">"), 4u);
  // Each image twice: to see and to download.
  EXPECT_EQ(Occurrences(page, "=\"data:image/png;base64,iVBORw0KGgo"), 8u);
}

}  // namespace
}  // namespace meldix::view

// `meldix sheet` read back by independent tools: GraphicsMagick for the PNG, an XML parser and
// librsvg's rasteriser for the SVG, poppler for the PDF catalogue. Every graphic's pixels are
// found at their place on the sheet, exactly, and every name is the graphic's name as its
// library stores it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/program_process.h"
#include "support/temp_directory.h"
#include "view_libraries.h"

namespace meldix::testing {
namespace {

// A picture as GraphicsMagick reads it, as a raw PBM (1 = black).
struct Bitmap {
  int width = 0;
  int height = 0;
  std::string bits;
  std::size_t row_bytes = 0;
  bool Black(int x, int y) const {
    const auto byte = static_cast<unsigned char>(
        bits[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) / 8]);
    return ((byte >> (7 - x % 8)) & 1) != 0;
  }
};

Bitmap ReadWithGraphicsMagick(const std::string& path) {
  bool ok = false;
  const std::string pbm =
      Capture("gm convert '" + path + "' -threshold 50% pbm:- 2>/dev/null", &ok);
  Bitmap bitmap;
  if (!ok) return bitmap;
  int consumed = 0;
  if (std::sscanf(pbm.c_str(), "P4 %d %d%n", &bitmap.width, &bitmap.height, &consumed) != 2) {
    return bitmap;
  }
  bitmap.row_bytes = static_cast<std::size_t>(bitmap.width + 7) / 8;
  bitmap.bits = pbm.substr(static_cast<std::size_t>(consumed) + 1);
  return bitmap;
}

// The graphic `index` of GRTEST (88 x 52 from its data bytes) at (x, y) on the sheet, each
// pixel `scale_x` x `scale_y`, with paper in a frame of 4 pixels around it.
void ExpectGraphicAt(const Bitmap& sheet, const std::string& data, int index, int x, int y,
                     int scale_x, int scale_y) {
  const std::string record =
      data.substr(static_cast<std::size_t>(index) * kDataRecordBytes, kDataRecordBytes);
  ASSERT_LE(x + 88 * scale_x + 4, sheet.width);
  ASSERT_LE(y + 52 * scale_y + 2, sheet.height);
  for (int sy = y - 4; sy < y + 52 * scale_y + 2; ++sy) {
    for (int sx = x - 4; sx < x + 88 * scale_x + 4; ++sx) {
      bool ink = false;
      if (sx >= x && sx < x + 88 * scale_x && sy >= y && sy < y + 52 * scale_y) {
        const int gx = (sx - x) / scale_x;
        const int gy = (sy - y) / scale_y;
        const auto byte =
            static_cast<unsigned char>(record[static_cast<std::size_t>(gy * 11 + gx / 8)]);
        ink = ((byte >> (7 - gx % 8)) & 1) != 0;
      }
      ASSERT_EQ(sheet.Black(sx, sy), ink) << "graphic " << index + 1 << " at " << sx << ", " << sy;
    }
  }
}

class Sheet : public ::testing::Test {
 protected:
  void SetUp() override { data_ = WritePrintShopLibrary(directory_); }
  Outcome Meldix(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {MELDIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramProcess process(argv, directory_.str());
    Outcome outcome;
    outcome.status = process.Wait(std::chrono::seconds(60));
    outcome.output = process.output();
    return outcome;
  }
  std::string Path(const std::string& name) const { return (directory_.path() / name).string(); }

  TempDirectory directory_;
  std::string data_;
};

// -g picks the graphic by its number in its library; --printed draws a Print Shop pixel two
// dots wide and three tall, each dot a square of the scale.
TEST_F(Sheet, PicksGraphicsAndDrawsThemAtTheirPrintedShape) {
  const Outcome outcome =
      Meldix({"sheet", "grtest", "--graphic=2", "--printed", "-o", "two.svg", "--columns", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::string svg = directory_.Read("two.svg");
  EXPECT_NE(svg.find(">GRTEST (1 graphic)<"), std::string::npos);
  EXPECT_NE(svg.find(">2 BIRTHDAY CAKE<"), std::string::npos);
  ASSERT_EQ(Meldix({"sheet", "grtest", "--graphic=2", "--printed", "-o", "two.png"}).status, 0);
  ExpectGraphicAt(ReadWithGraphicsMagick(Path("two.png")), data_, 1, 16, 64, 4, 6);
  const Outcome none = Meldix({"sheet", "grtest", "--graphic=ZEBRA", "-o", "none.png"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.output.find("no graphic ZEBRA in the sources given"), std::string::npos)
      << none.output;
  EXPECT_FALSE(std::filesystem::exists(Path("none.png")));
}

// With --columns 2 at scale 2: margins and gaps of 16, a 32-pixel title, cells 176 wide and
// 104 + 4 + 16 high (6 more rows of 52 with --aspect... twice 104 then).
TEST_F(Sheet, PngHoldsEveryGraphicAtItsPlace) {
  const Outcome outcome = Meldix({"sheet", "grtest", "-o", "test.png", "--columns", "2"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const Bitmap sheet = ReadWithGraphicsMagick(Path("test.png"));
  ASSERT_EQ(sheet.width, 16 + 176 + 16 + 176 + 16);
  ASSERT_EQ(sheet.height, 64 + 124 + 16 + 124 + 16);
  ExpectGraphicAt(sheet, data_, 0, 16, 64, 2, 2);
  ExpectGraphicAt(sheet, data_, 1, 208, 64, 2, 2);
  ExpectGraphicAt(sheet, data_, 2, 16, 204, 2, 2);
  EXPECT_NE(
      Capture("gm identify -verbose '" + Path("test.png") + "'").find("Title: GRTEST (3 graphics)"),
      std::string::npos);
}

TEST_F(Sheet, SvgRasterisedHoldsEveryGraphicAtItsPlaceAndNamesAsText) {
  const Outcome outcome =
      Meldix({"sheet", "grtest", "-o", "test.svg", "--columns", "2", "--scale", "1", "--aspect"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  bool ok = false;
  Capture("rsvg-convert '" + Path("test.svg") + "' -o '" + Path("rendered.png") + "'", &ok);
  ASSERT_TRUE(ok);
  // Scale 1: margins and gaps of 8, each cell as wide as its graphic or label ("1 Cat" is 40:
  // the first cell is 88 wide; "2 BIRTHDAY CAKE" is 120) and rows 104 + 2 + 16 high.
  const Bitmap sheet = ReadWithGraphicsMagick(Path("rendered.png"));
  ExpectGraphicAt(sheet, data_, 0, 8, 48, 1, 2);
  ExpectGraphicAt(sheet, data_, 1, 8 + 88 + 8, 48, 1, 2);
  ExpectGraphicAt(sheet, data_, 2, 8, 48 + 122 + 8, 1, 2);

  const std::string texts = Capture(
      "python3 -c 'import sys, xml.etree.ElementTree as E\n"
      "for t in E.parse(sys.argv[1]).iter(\"{http://www.w3.org/2000/svg}text\"): print(t.text)' '" +
          Path("test.svg") + "'",
      &ok);
  ASSERT_TRUE(ok) << "not well-formed XML";
  std::string expected = "GRTEST (3 graphics)\n";
  for (std::size_t i = 0; i < kPrintShopNames.size(); ++i) {
    expected += std::to_string(i + 1) + " " + kPrintShopNames[i] + "\n";
  }
  EXPECT_EQ(texts, expected);
}

TEST_F(Sheet, NamesAreShownAsTheLibraryStoresThem) {
  WritePatternLibrary(directory_);
  // A name with the PC's glyphs: a Print Shop record whose 16th byte is a card suit.
  directory_.Write("GRSUIT.NAM", std::string("ACE") + std::string(13, '\x06'));
  directory_.Write("GRSUIT.DAT", data_.substr(0, kDataRecordBytes));
  const Outcome outcome = Meldix({"sheet", "pattern", "grsuit", "-o", "names.svg"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::string svg = directory_.Read("names.svg");
  for (const char* text : {">PATTERN (2 graphics)<", ">1 Cross<", ">2 x_y<", ">GRSUIT (1 graphic)<",
                           ">1 ACE♠♠♠♠♠♠♠♠♠♠♠♠♠<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

TEST_F(Sheet, NeverOverwritesWithoutForceAndTellsUsageErrors) {
  directory_.Write("taken.png", "mine");
  Outcome outcome = Meldix({"sheet", "grtest", "-o", "taken.png"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("taken.png"), std::string::npos) << outcome.output;
  EXPECT_EQ(directory_.Read("taken.png"), "mine");
  outcome = Meldix({"sheet", "grtest", "-o", "taken.png", "--force"});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_TRUE(directory_.Read("taken.png").starts_with("\x89PNG"));

  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "sheet.gif"}).status, 2);
  EXPECT_EQ(Meldix({"sheet", "grtest"}).status, 2);
  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "x.png", "--scale", "0"}).status, 2);
  outcome = Meldix({"sheet", "grtest", "nothing", "-o", "some.png"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(directory_.Exists("some.png"));
}

TEST_F(Sheet, APngPageTooLargeToDrawIsRefused) {
  // Ten PrintMaster graphics of 255 bytes by 255 rows at scale 16: 32,640 pixels across each.
  std::string names;
  std::string shapes;
  for (int i = 0; i < 10; ++i) {
    names += ZeroFilledName("BIG");
    shapes += ShapeRecordBytes(255, 255, 2040, Pattern(255 * 255, i));
  }
  directory_.Write("HUGE.SDR", names);
  directory_.Write("HUGE.SHP", shapes);
  const Outcome outcome = Meldix({"sheet", "huge", "-o", "huge.png", "--scale", "16"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("huge.png: not written: the sheet would be"), std::string::npos)
      << outcome.output;
  EXPECT_FALSE(directory_.Exists("huge.png"));
}

// A catalogue of 120 graphics in two libraries: pages of paper, every label and heading as text
// that pdftotext finds, page numbers, and the ink of the graphics on the rendered page.
TEST_F(Sheet, PdfCatalogueHoldsEveryNameOnPagesOfPaper) {
  directory_.Write("GRMANY.NAM", GraphicNames(120));
  directory_.Write("GRMANY.DAT", Bitmaps(120));
  struct Case {
    std::vector<std::string> options;
    std::string page_size;
  };
  const Case cases[] = {
      {{}, "595.276 x 841.89 pts (A4)"},
      {{"--paper", "letter", "--graphic-width", "1.2in"}, "612 x 792 pts (letter)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_size);
    std::vector<std::string> arguments = {"sheet", "grtest", "grmany", "-o", "cat.pdf", "--force"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Meldix(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("catalogue of 123 graphics written to cat.pdf"),
              std::string::npos)
        << outcome.output;
    const std::string info = Capture("pdfinfo '" + Path("cat.pdf") + "'");
    EXPECT_NE(info.find("Page size:       " + c.page_size), std::string::npos) << info;
    int pages = 0;
    ASSERT_EQ(std::sscanf(info.substr(info.find("Pages:")).c_str(), "Pages: %d", &pages), 1);
    EXPECT_GE(pages, 3);
    // -raw: the text in the order drawn (the layout mode joins "1 C", a word of one letter).
    const std::string text = Capture("pdftotext -raw '" + Path("cat.pdf") + "' -");
    for (std::size_t i = 0; i < kPrintShopNames.size(); ++i) {
      EXPECT_NE(text.find(std::to_string(i + 1) + " " + kPrintShopNames[i]), std::string::npos);
    }
    const std::string names = GraphicNames(120);
    for (int i = 0; i < 120; ++i) {
      const std::string label =
          std::to_string(i + 1) + " " + names.substr(16 * static_cast<std::size_t>(i), 16);
      EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    for (const char* heading :
         {"GRTEST (3 graphics)", "GRMANY (120 graphics)", "GRMANY (120 graphics) (continued)"}) {
      EXPECT_NE(text.find(heading), std::string::npos) << heading;
    }
    EXPECT_NE(text.find("page " + std::to_string(pages) + " of " + std::to_string(pages)),
              std::string::npos);
    EXPECT_NE(Capture("pdffonts '" + Path("cat.pdf") + "'").find(" yes yes "), std::string::npos);
    // The first page drawn: ink where the graphics are, paper in its margins.
    bool ok = false;
    Capture("pdftoppm -r 72 -f 1 -l 1 -gray -singlefile '" + Path("cat.pdf") + "' '" +
                Path("page") + "'",
            &ok);
    ASSERT_TRUE(ok);
    const Bitmap page = ReadWithGraphicsMagick(Path("page.pgm"));
    int ink = 0;
    int ink_in_margin = 0;
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) {
        if (!page.Black(x, y)) continue;
        ++ink;
        if (x < 40 || x >= page.width - 40 || y < 40) ++ink_in_margin;
      }
    }
    // GRTEST alone (GRMANY, too large for what is left, starts the next page): its three graphics
    // of about 2,300 pixels of ink, each at 85 points for its 88 pixels (30 mm; 1.2 in is 86).
    EXPECT_GT(ink, 6000);
    EXPECT_EQ(ink_in_margin, 0);
  }
  // Libraries that fit share a page.
  WritePatternLibrary(directory_);
  ASSERT_EQ(Meldix({"sheet", "grtest", "pattern", "-o", "small.pdf", "--aspect"}).status, 0);
  EXPECT_NE(Capture("pdfinfo '" + Path("small.pdf") + "'").find("Pages:           1\n"),
            std::string::npos);
  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "x.pdf", "--paper", "a3"}).status, 2);
  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "x.pdf", "--graphic-width", "2mm"}).status, 2);
  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "x.pdf", "--graphic-width", "wide"}).status, 2);
}

// More graphics than a page takes: files NAME-1, NAME-2, ..., the library's title on each, every
// graphic at its place; a page of those names in the way writes none.
TEST_F(Sheet, LargeSheetsComeInPages) {
  Outcome outcome =
      Meldix({"sheet", "grtest", "-o", "test.png", "--per-page", "2", "--columns", "2"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("test-1.png ... test-2.png (2 pages)"), std::string::npos)
      << outcome.output;
  EXPECT_FALSE(directory_.Exists("test.png"));
  const Bitmap first = ReadWithGraphicsMagick(Path("test-1.png"));
  ExpectGraphicAt(first, data_, 0, 16, 64, 2, 2);
  ExpectGraphicAt(first, data_, 1, 208, 64, 2, 2);
  const Bitmap second = ReadWithGraphicsMagick(Path("test-2.png"));
  ExpectGraphicAt(second, data_, 2, 16, 64, 2, 2);
  EXPECT_NE(Capture("gm identify -verbose '" + Path("test-2.png") + "'")
                .find("Title: GRTEST (3 graphics) (continued)"),
            std::string::npos);

  directory_.Write("s-2.svg", "mine");
  outcome = Meldix({"sheet", "grtest", "-o", "s.svg", "--per-page", "1"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("s-2.svg: exists already"), std::string::npos) << outcome.output;
  EXPECT_FALSE(directory_.Exists("s-1.svg"));
  EXPECT_FALSE(directory_.Exists("s-3.svg"));
  EXPECT_EQ(directory_.Read("s-2.svg"), "mine");
}

// An HTML catalogue in pages: the first named as asked, the others numbered, all put in place
// together or none when one of their names is taken.
TEST_F(Sheet, HtmlCataloguesComeInPagesPlacedTogether) {
  Outcome outcome = Meldix({"sheet", "grtest", "-o", "cat.html", "--per-page", "2"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("catalogue of 3 graphics written to cat.html ... cat-2.html (2 "
                                "pages)"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(directory_.Read("cat.html").find("<a href=\"cat-2.html\" rel=\"next\">"),
            std::string::npos);
  EXPECT_NE(directory_.Read("cat-2.html").find("<a href=\"cat.html\" rel=\"prev\">"),
            std::string::npos);

  directory_.Write("new-2.html", "mine");
  outcome = Meldix({"sheet", "grtest", "-o", "new.html", "--per-page", "2"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("new-2.html: exists already"), std::string::npos) << outcome.output;
  EXPECT_FALSE(directory_.Exists("new.html"));
  EXPECT_EQ(directory_.Read("new-2.html"), "mine");
}

// A graphic far larger than clip-art (a 4,096 x 4,096 checkerboard) is drawn scaled down to a
// sheet's largest cell, not as 8 million squares.
TEST_F(Sheet, AGraphicLargerThanACellIsScaledToIt) {
  std::string pbm = "P4\n4096 4096\n";
  for (int y = 0; y < 4096; ++y) pbm += std::string(512, y % 2 == 0 ? '\xaa' : '\x55');
  directory_.Write("board.pbm", pbm);
  const Outcome outcome = Meldix({"sheet", "board.pbm", "-o", "board.svg", "--scale", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_LT(directory_.Read("board.svg").size(), std::size_t{20} << 20);
  bool ok = false;
  const std::string size = Capture("rsvg-convert '" + Path("board.svg") + "' | gm identify -", &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(size.find("1036x"), std::string::npos) << size;  // 1,020 rows, margins of 8
}

// libpng's readers take no picture of more than 1,000,000 rows: such a sheet is not written and
// the run fails.
TEST_F(Sheet, APngReadersRefuseIsNotWritten) {
  directory_.Write("GRBIG.NAM", GraphicNames(8000));
  directory_.Write("GRBIG.DAT", Bitmaps(8000));
  const Outcome outcome =
      Meldix({"sheet", "grbig", "-o", "s.png", "--columns", "1", "--per-page", "8000"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("s.png: not written: a PNG of 368 x 1,120,064 pixels is more"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("written to"), std::string::npos) << outcome.output;
  EXPECT_FALSE(directory_.Exists("s.png"));
}

// A library whose file name holds characters XML forbids still makes a well-formed SVG.
TEST_F(Sheet, SvgIsValidXmlWhateverTheLibraryIsCalled) {
  directory_.Write("GR\xef\xbf\xbf\x01.NAM", PaddedName("ONE", ' '));
  directory_.Write("GR\xef\xbf\xbf\x01.DAT", data_.substr(0, kDataRecordBytes));
  const Outcome outcome = Meldix({"sheet", "GR\xef\xbf\xbf\x01", "-o", "odd.svg"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  bool ok = false;
  const std::string titles = Capture(
      "python3 -c 'import sys, xml.etree.ElementTree as E\n"
      "for t in E.parse(sys.argv[1]).iter(\"{http://www.w3.org/2000/svg}text\"): print(t.text)' '" +
          Path("odd.svg") + "'",
      &ok);
  ASSERT_TRUE(ok) << "not well-formed XML";
  EXPECT_NE(titles.find("GR\uFFFD☺ (1 graphic)"), std::string::npos) << titles;
}

TEST(ShowRedirected, AsciiOutputIsThePixels) {
  TempDirectory directory;
  WritePatternLibrary(directory);
  // Picked by the name as the menu program lists it, shown as stored.
  ProgramProcess process({MELDIX_BINARY, "show", "pattern", "--graphic", "xy"}, directory.str());
  ASSERT_EQ(process.Wait(std::chrono::seconds(20)), 0);
  std::string expected;
  for (const std::string& row : kCross) expected += row + "\n";
  EXPECT_EQ(process.output(), expected + "2 x_y\n");
}

}  // namespace
}  // namespace meldix::testing

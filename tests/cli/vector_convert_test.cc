// `meldix convert --to svg|pdf [--trace]` in-process, the files read back by independent tools:
// SVG rasterised by librsvg, PDF by poppler (pdfinfo, pdftoppm), rasters made black and white
// by GraphicsMagick. Pixels are exact at a unit (a point) a pixel; names are the titles.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/command_output.h"

namespace meldix::testing {
namespace {

using VectorConvertTest = CliTest;

// Each graphic as an SVG and as a PDF: rasterised at a unit a pixel (72 dots an inch) they are
// the library's pixels, rows doubled with --aspect; the page is the print size, the name the
// title (escaped); nothing runs or is fetched; every -j writes the same bytes.
TEST_F(VectorConvertTest, SvgAndPdfAreThePixelsAtTheirSizeTitledWithTheNames) {
  // The names carry characters that need escaping in a title: & < > in XML, parentheses and the
  // backslash in a PDF string. In file names each such character, and the space, turns into an
  // underscore, so "A&B <C>" gives A_B__C_.
  const std::vector<std::string> names = {"CAT", "A&B <C>", "(PAR)\\"};
  const std::vector<Bitmap> bitmaps = WritePrintShop("GRPETS", names);
  const std::vector<std::string> files = {"A_B__C_", "CAT", "_PAR__"};  // sorted
  // Maps a place in the sorted file list back to the graphic's place in names: files[0] is
  // A_B__C_, which is names[1]. The underscore sorts after the capitals in ASCII, so _PAR__ comes
  // last.
  const std::vector<std::size_t> graphic_of = {1, 0, 2};
  for (const std::string kind : {"svg", "pdf"}) {
    for (const int row_repeat : {1, 2}) {
      SCOPED_TRACE(kind + " rows x" + std::to_string(row_repeat));
      const std::string folder = kind + std::to_string(row_repeat);
      // The order matters: the -j 4 run below reuses this vector and overwrites element 5 (the
      // folder) and element 7 (the number of jobs).
      std::vector<std::string> arguments = {"convert", "GRPETS", "--to", kind,    "-o",
                                            folder,    "-j",     "1",    "--flat"};
      if (row_repeat == 2) arguments.push_back("--aspect");
      CliRun run = Run(arguments);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "Written: 3 pictures.\n");
      std::vector<std::string> expected_files;
      for (const std::string& file : files) expected_files.push_back(file + "." + kind);
      // The folder has to be listed before the loop below, which puts its rasters beside the
      // converted files.
      ASSERT_EQ(FilesIn(folder), expected_files);
      for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& name = names[graphic_of[i]];
        const Bitmap& bitmap = bitmaps[graphic_of[i]];
        SCOPED_TRACE(name);
        const std::string path = Path(folder + "/" + expected_files[i]);
        const std::string bytes = temp.Read(folder + "/" + expected_files[i]);
        bool ok = false;
        if (kind == "svg") {
          EXPECT_EQ(bytes.find("<script"), std::string::npos);
          EXPECT_EQ(bytes.find("href"), std::string::npos);
          // Parsing the file as XML undoes the escapes, so the title must come back as the plain
          // name; print adds the newline. A file that is not well-formed gives no title and fails
          // the comparison.
          const std::string title = Capture(
              "python3 -c 'import sys, xml.etree.ElementTree as E\n"
              "print(E.parse(sys.argv[1]).find(\"{http://www.w3.org/2000/svg}title\").text)' '" +
              path + "'");
          EXPECT_EQ(title, name + "\n");
          Capture("rsvg-convert '" + path + "' -o '" + path + ".png'", &ok);
          ASSERT_TRUE(ok);
          ExpectPixels(folder + "/" + expected_files[i] + ".png", bitmap, row_repeat);
        } else {
          EXPECT_EQ(bytes.find("/JavaScript"), std::string::npos);
          EXPECT_EQ(bytes.find("/URI"), std::string::npos);
          const std::string info = Capture("pdfinfo '" + path + "'", &ok);
          ASSERT_TRUE(ok);
          EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
          // At one point a pixel the page is 88 x 52 points, or 88 x 104 when --aspect doubles the
          // rows.
          EXPECT_NE(info.find("Page size:       88 x " + std::to_string(52 * row_repeat) + " pts"),
                    std::string::npos)
              << info;
          EXPECT_NE(info.find("Title:           " + name + "\n"), std::string::npos) << info;
          // pdftoppm appends .pgm to the prefix it is given, hence CAT.pdf.pgm; -singlefile keeps
          // a page number out of that name. At 72 dots an inch one point becomes one pixel.
          Capture("pdftoppm -r 72 -gray -singlefile '" + path + "' '" + path + "'", &ok);
          ASSERT_TRUE(ok);
          ExpectPixels(folder + "/" + expected_files[i] + ".pgm", bitmap, row_repeat);
        }
      }
      // The second run needs a folder of its own: targets that exist are not replaced without
      // --force, and the first run's files are needed for the comparison.
      arguments[7] = "4";
      arguments[5] = folder + "-j4";
      run = Run(arguments);
      ASSERT_EQ(run.status, 0) << run.err;
      for (const std::string& file : expected_files) {
        EXPECT_EQ(temp.Read(folder + "-j4/" + file), temp.Read(folder + "/" + file)) << file;
      }
    }
  }
}

// --trace draws outlines (curves, filled even-odd) that poppler and librsvg read; its knobs
// reach potrace: --alphamax 0 makes every vertex a corner, a --turdsize larger than the
// graphic drops all its ink.
TEST_F(VectorConvertTest, TraceAndItsKnobsShapeTheOutlines) {
  WritePrintShop("GRPETS", {"CAT"});
  // curves tells whether the outlines should hold curve segments, ink whether anything should be
  // filled at all. With no ink there can be no curves either.
  struct Case {
    std::vector<std::string> options;
    bool curves;
    bool ink;
  };
  const Case cases[] = {
      {{"--trace"}, true, true},
      {{"--trace", "--alphamax", "0"}, false, true},
      {{"--trace", "--turdsize", "100000"}, false, false},
  };
  // Numbers the output folders t0, t1 and t2, so that no case meets the targets of the one before.
  int folder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back());
    const std::string out = "t" + std::to_string(folder++);
    std::vector<std::string> arguments = {"convert", "GRPETS", "--to", "pdf", "-o", out, "--flat"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(arguments).status, 0);
    // Only the kind changes; the two files share a folder without clashing because their
    // extensions differ.
    arguments[3] = "svg";
    ASSERT_EQ(Run(arguments).status, 0);
    const std::string pdf = temp.Read(out + "/CAT.pdf");
    const std::string svg_file = temp.Read(out + "/CAT.svg");
    // Cut to start at the first path, since the C of the title CAT would otherwise pass for a
    // curve command. Where there is no path, find returns npos, at which substr would throw; min
    // turns that into the file's size and the result is an empty string.
    const std::string svg = svg_file.substr(std::min(svg_file.find("<path"), svg_file.size()));
    // In PDF, re adds a rectangle, c a Bézier curve, and f* fills by the even-odd rule. Graphics
    // written as their pixels use rectangles, so finding none shows that the graphic was traced.
    EXPECT_EQ(pdf.find(" re\n"), std::string::npos);
    EXPECT_EQ(pdf.find(" c\n") != std::string::npos, c.curves);
    EXPECT_EQ(svg.find('C') != std::string::npos, c.curves);
    EXPECT_EQ(pdf.find("f*\n") != std::string::npos, c.ink);
    EXPECT_EQ(svg.find("fill-rule=\"evenodd\"") != std::string::npos, c.ink);
    bool ok = false;
    // 288 dots an inch is four pixels a point, so the page of 88 x 52 comes out as 352 x 208. This
    // holds for the case without ink too: its page is empty but keeps its size.
    Capture("pdftoppm -r 288 -gray -singlefile '" + Path(out + "/CAT.pdf") + "' '" +
                Path(out + "/CAT") + "'",
            &ok);
    EXPECT_TRUE(ok);
    const Pbm raster = ReadWithGraphicsMagick(Path(out + "/CAT.pgm"));
    EXPECT_EQ(raster.width, 4 * 88);
    EXPECT_EQ(raster.height, 4 * 52);
  }
}

// A graphic whose outlines would take potrace minutes (a checkerboard of the largest
// PrintMaster width) is written as its pixels, exactly, with a warning that names it; the
// graphics beside it are traced.
TEST_F(VectorConvertTest, TraceWritesTooIntricateAGraphicAsItsPixels) {
  // A raw PBM packs eight pixels a byte, so a row of 2040 takes 255 bytes. 0xAA sets the even
  // columns and 0x55 the odd ones; alternating them by row makes a pixel black exactly where x + y
  // is even.
  std::string checks = "P4\n2040 20\n";
  for (int y = 0; y < 20; ++y) checks += std::string(255, y % 2 == 0 ? '\xAA' : '\x55');
  temp.Write("checks.pbm", checks);
  // A plain PBM of a filled disc centred on (12, 12): offsets up to 8 along an axis are ink (64 <
  // 81) and 9 is not, which leaves a white margin all round. Its simple outline is traced in the
  // same run.
  std::string disc = "P1\n24 24\n";
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) disc += (x - 12) * (x - 12) + (y - 12) * (y - 12) < 81 ? "1" : "0";
    disc += '\n';
  }
  temp.Write("disc.pbm", disc);
  for (const std::string kind : {"svg", "pdf"}) {
    SCOPED_TRACE(kind);
    const CliRun run =
        Run({"convert", "checks.pbm", "disc.pbm", "--to", kind, "--trace", "-o", kind});
    // Falling back to pixels is a warning, so the status stays 0 and the graphic still counts
    // among the pictures written.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "checks.pbm: written as its pixels: its outlines are too intricate to "
              "trace (outlines that would take too long to smooth)\n"
              "Written: 2 pictures.\n");
    // crispEdges in an SVG and re in a PDF are the marks of a graphic written as pixels: the disc
    // must lack them and the checkerboard must have them.
    const std::string traced = temp.Read(kind + "/disc." + kind);
    EXPECT_EQ(traced.find(kind == "svg" ? "crispEdges" : " re\n"), std::string::npos);
    const std::string pixels = temp.Read(kind + "/checks." + kind);
    EXPECT_NE(pixels.find(kind == "svg" ? "crispEdges" : " re\n"), std::string::npos);
  }
  bool ok = false;
  Capture("rsvg-convert '" + Path("svg/checks.svg") + "' -o '" + Path("checks.png") + "'", &ok);
  ASSERT_TRUE(ok);
  const Pbm raster = ReadWithGraphicsMagick(Path("checks.png"));
  ASSERT_EQ(raster.width, 2040);
  ASSERT_EQ(raster.height, 20);
  // Samples 22 columns a row. The step of 97 is odd, so x changes parity each time and both black
  // and white pixels are tested in every row; an even step would see a single colour in a row.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 2040; x += 97) {
      ASSERT_EQ(raster.black[static_cast<std::size_t>(y * 2040 + x)], (x + y) % 2 == 0)
          << x << ", " << y;
    }
  }
}

// Covers options given for a kind that is not traced, knobs given without --trace, and knob values
// out of range. Each must end with status 2 and exactly one message.
TEST_F(VectorConvertTest, TraceOptionsAreUsageErrorsWhereTheyDoNotApply) {
  WritePrintShop("GRPETS", {"CAT"});
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--to", "png", "--trace"},
       "meldix convert: --trace and its options are for --to svg or pdf, not png (see 'meldix "
       "convert --help')\n"},
      {{"--to", "ps", "--turdsize", "3"},
       "meldix convert: --trace and its options are for --to svg or pdf, not ps (see 'meldix "
       "convert --help')\n"},
      {{"--to", "svg", "--alphamax", "1"},
       "meldix convert: --turdsize and --alphamax need --trace (see 'meldix convert --help')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> arguments = {"convert", "GRPETS"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error);
  }
  // These values are tried with --trace and a fitting kind, so that only the value can be at
  // fault. Each entry must hold exactly two arguments, as the loop reads elements 0 and 1. The
  // escape character in the second value must be shown as a left arrow (the three UTF-8 bytes), so
  // that the message cannot drive the terminal.
  const Case knobs[] = {
      {{"--alphamax", "2"},
       "meldix convert: --alphamax: a number from 0 to 1.334 is needed, not 2 (see 'meldix "
       "convert --help')\n"},
      {{"--alphamax", "\x1b[2J"},
       "meldix convert: --alphamax: a number from 0 to 1.334 is needed, not \xe2\x86\x90[2J "
       "(see 'meldix convert --help')\n"},
      {{"--turdsize", "-1"},
       "meldix convert: --turdsize: a whole number of pixels from 0 to 999,999,999 is needed, "
       "not -1 (see 'meldix convert --help')\n"},
  };
  for (const Case& c : knobs) {
    SCOPED_TRACE(c.error);
    const CliRun run =
        Run({"convert", "GRPETS", "--to", "pdf", "--trace", c.arguments[0], c.arguments[1]});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error);
  }
  // Just the two source files remain, so every refused run stopped before it made a file or a
  // folder.
  EXPECT_TRUE(FilesIn() == (std::vector<std::string>{"GRPETS.DAT", "GRPETS.NAM"}));
}

}  // namespace
}  // namespace meldix::testing

// The vector writers read back by independent tools: SVG through librsvg's rasteriser, PDF
// through poppler (pdfinfo, pdftoppm), each raster made black and white by GraphicsMagick. The
// exact writers give the graphic's pixels exactly; traced ones keep its shape.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "pictures/pdf_graphic.h"
#include "pictures/svg_graphic.h"
#include "sample_graphics.h"
#include "support/command_output.h"
#include "support/graphics_magick.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

// A raster at `path` as black and white, grey at half or darker black.
Pbm Thresholded(const std::string& path) {
  return ParsePbm(Capture("gm convert '" + path + "' -threshold 50% PBM:- 2>/dev/null"));
}

std::vector<imaging::Graphic> SampleGraphics() {
  std::vector<imaging::Graphic> graphics;
  for (const tools::Picture& picture : tools::StandardPictures()) {
    graphics.push_back(tools::GraphicOf(picture));
  }
  graphics.push_back(tools::GraphicOf(tools::BannerPicture()));
  return graphics;
}

// Whether `raster` is `graphic` with each pixel `scale` x `scale` x `row_repeat`.
bool Ink(const imaging::Graphic& graphic, int x, int y, int scale, int row_repeat) {
  return graphic.Ink(x / scale, y / scale / row_repeat);
}

void ExpectSamePixels(const Pbm& raster, const imaging::Graphic& graphic, int row_repeat) {
  ASSERT_EQ(raster.width, graphic.width_pixels);
  ASSERT_EQ(raster.height, graphic.height_rows * row_repeat);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      ASSERT_EQ(raster.black[static_cast<std::size_t>(y * raster.width + x)],
                Ink(graphic, x, y, 1, row_repeat))
          << x << ", " << y;
    }
  }
}

// How much of the pixel art's ink the traced ink covers, and how much of the traced ink is on
// the pixel art's ink: both 1 when they are the same.
struct Overlap {
  double of_pixels = 0;
  double of_traced = 0;
};
Overlap OverlapOf(const Pbm& raster, const imaging::Graphic& graphic, int scale) {
  long both = 0;
  long pixels = 0;
  long traced_ink = 0;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const bool traced = raster.black[static_cast<std::size_t>(y * raster.width + x)];
      const bool pixel = Ink(graphic, x, y, scale, 1);
      both += traced && pixel ? 1 : 0;
      pixels += pixel ? 1 : 0;
      traced_ink += traced ? 1 : 0;
    }
  }
  return {pixels == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(pixels),
          traced_ink == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(traced_ink)};
}

class VectorFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    directory_.Write(name, bytes);
    return (directory_.path() / name).string();
  }
  TempDirectory directory_;
};

TEST_F(VectorFiles, SvgRasterisedAtOneUnitAPixelIsTheGraphic) {
  for (const imaging::Graphic& graphic : SampleGraphics()) {
    for (int row_repeat : {1, 2}) {
      SCOPED_TRACE(graphic.name + " rows x" + std::to_string(row_repeat));
      pictures::VectorOptions options;
      options.row_repeat = row_repeat;
      options.title = graphic.name + " & <co>";
      const std::string svg = pictures::WriteSvgGraphic(graphic, options);
      EXPECT_EQ(svg.find("<script"), std::string::npos);
      EXPECT_EQ(svg.find("href"), std::string::npos);
      EXPECT_EQ(svg.find("<path"), svg.rfind("<path"));  // one path
      const std::string path = Write("g.svg", svg);
      bool ok = false;
      Capture("rsvg-convert '" + path + "' -o '" + path + ".png'", &ok);
      ASSERT_TRUE(ok);
      ExpectSamePixels(Thresholded(path + ".png"), graphic, row_repeat);
      const std::string title = Capture(
          "python3 -c 'import sys, xml.etree.ElementTree as E\n"
          "print(E.parse(sys.argv[1]).find(\"{http://www.w3.org/2000/svg}title\").text)' '" +
          path + "'");
      EXPECT_EQ(title, options.title + "\n");
    }
  }
}

// Over the sample library the traced ink and the pixels' ink overlap by 90 % or more each way;
// no graphic by less than 85 % (the cat's whiskers, lines a pixel wide, are traced thinner).
TEST_F(VectorFiles, TracedSvgAndPdfAtFourTimesKeepTheShape) {
  for (const char* kind : {"svg", "pdf"}) {
    SCOPED_TRACE(kind);
    long pixels_ink = 0;
    double covered = 0;
    double traced_on_pixels = 0;
    long traced_ink = 0;
    for (const imaging::Graphic& graphic : SampleGraphics()) {
      SCOPED_TRACE(graphic.name);
      pictures::VectorOptions options;
      options.trace = true;
      bool ok = false;
      std::string path;
      if (std::string(kind) == "svg") {
        path = Write("t.svg", pictures::WriteSvgGraphic(graphic, options));
        Capture("rsvg-convert -z 4 '" + path + "' -o '" + path + ".png'", &ok);
        path += ".png";
      } else {
        path = Write("t.pdf", pictures::WritePdfGraphic(graphic, options));
        Capture("pdftoppm -r 288 -gray -singlefile '" + path + "' '" + path + "'", &ok);
        path += ".pgm";
      }
      ASSERT_TRUE(ok);
      const Pbm traced = Thresholded(path);
      ASSERT_EQ(traced.width, 4 * graphic.width_pixels);
      ASSERT_EQ(traced.height, 4 * graphic.height_rows);
      const Overlap overlap = OverlapOf(traced, graphic, 4);
      EXPECT_GE(overlap.of_pixels, 0.85);
      EXPECT_GE(overlap.of_traced, 0.85);
      long ink = 0;
      long traced_count = 0;
      for (int y = 0; y < traced.height; ++y) {
        for (int x = 0; x < traced.width; ++x) {
          ink += Ink(graphic, x, y, 4, 1) ? 1 : 0;
          traced_count += traced.black[static_cast<std::size_t>(y * traced.width + x)] ? 1 : 0;
        }
      }
      pixels_ink += ink;
      covered += overlap.of_pixels * static_cast<double>(ink);
      traced_ink += traced_count;
      traced_on_pixels += overlap.of_traced * static_cast<double>(traced_count);
    }
    EXPECT_GE(covered / static_cast<double>(pixels_ink), 0.9);
    EXPECT_GE(traced_on_pixels / static_cast<double>(traced_ink), 0.9);
  }
}

TEST_F(VectorFiles, PdfIsThePixelsAtTheirPrintSize) {
  const std::vector<imaging::Graphic> graphics = SampleGraphics();
  for (const imaging::Graphic& graphic : {graphics.front(), graphics.back()}) {
    for (int row_repeat : {1, 2}) {
      SCOPED_TRACE(graphic.name + " rows x" + std::to_string(row_repeat));
      pictures::VectorOptions options;
      options.row_repeat = row_repeat;
      options.title = graphic.name + " (\xe2\x99\xa5) \\";
      const std::string path = Write("g.pdf", pictures::WritePdfGraphic(graphic, options));
      const std::string info = Capture("pdfinfo '" + path + "'");
      EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
      const std::string size = "Page size:       " + std::to_string(graphic.width_pixels) + " x " +
                               std::to_string(graphic.height_rows * row_repeat) + " pts";
      EXPECT_NE(info.find(size), std::string::npos) << info;
      EXPECT_NE(info.find("Title:           " + options.title + "\n"), std::string::npos) << info;
      bool ok = false;
      // 72 dots an inch: a pixel a dot.
      Capture("pdftoppm -r 72 -gray -singlefile '" + path + "' '" + path + "'", &ok);
      ASSERT_TRUE(ok);
      ExpectSamePixels(Thresholded(path + ".pgm"), graphic, row_repeat);
    }
  }
}

// A raw PPM (P6, 8 bits a sample) as its pixels' colours; width 0 on anything else.
struct Ppm {
  int width = 0;
  int height = 0;
  std::vector<imaging::PaletteColour> pixels;
};
Ppm ParsePpm(const std::string& bytes) {
  Ppm ppm;
  int width = 0;
  int height = 0;
  int most = 0;
  int header = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &most, &header) != 3 ||
      most != 255) {
    return ppm;
  }
  const std::size_t at = static_cast<std::size_t>(header) + 1;
  if (bytes.size() < at + 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return ppm;
  }
  for (std::size_t i = at; i + 2 < bytes.size(); i += 3) {
    ppm.pixels.push_back({static_cast<std::uint8_t>(bytes[i]),
                          static_cast<std::uint8_t>(bytes[i + 1]),
                          static_cast<std::uint8_t>(bytes[i + 2])});
  }
  ppm.width = width;
  ppm.height = height;
  return ppm;
}

// A colour graphic rasterised at a unit (or a point at 72 dots an inch) a pixel has each pixel
// in its palette colour, white as the paper (nearest: poppler's edges bleed a little, as they
// do for black, which the other tests' threshold takes away).
TEST_F(VectorFiles, ColourGraphicsAreTheirPaletteColours) {
  imaging::Graphic graphic = tools::GraphicOf(tools::StandardPictures().front());
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < graphic.width_pixels; ++x) {
      graphic.colours.push_back(
          static_cast<std::uint8_t>(graphic.Ink(x, y) ? 1 + (x / 8 + y / 4) % 7 : 0));
    }
  }
  for (const char* kind : {"svg", "pdf"}) {
    SCOPED_TRACE(kind);
    pictures::VectorOptions options;
    options.row_repeat = 2;
    std::string path;
    bool ok = false;
    if (std::string(kind) == "svg") {
      path = Write("c.svg", pictures::WriteSvgGraphic(graphic, options));
      Capture("rsvg-convert '" + path + "' -o '" + path + ".png' && gm convert '" + path +
                  ".png' -flatten '" + path + ".ppm'",
              &ok);
    } else {
      path = Write("c.pdf", pictures::WritePdfGraphic(graphic, options));
      Capture("pdftoppm -r 72 -singlefile '" + path + "' '" + path + "'", &ok);
    }
    ASSERT_TRUE(ok);
    const Ppm ppm = ParsePpm(Capture("cat '" + path + ".ppm'"));
    ASSERT_EQ(ppm.width, graphic.width_pixels);
    ASSERT_EQ(ppm.height, 2 * graphic.height_rows);
    int wrong = 0;
    for (int y = 0; y < ppm.height && wrong < 5; ++y) {
      for (int x = 0; x < ppm.width && wrong < 5; ++x) {
        const imaging::PaletteColour expected = graphic.palette[graphic.ColourIndex(x, y / 2)];
        const imaging::PaletteColour got = ppm.pixels[static_cast<std::size_t>(y * ppm.width + x)];
        if (!(graphic.palette[imaging::NearestColour(graphic.palette, got)] == expected)) {
          ADD_FAILURE() << x << ", " << y << ": " << int{got.red} << " " << int{got.green} << " "
                        << int{got.blue};
          ++wrong;
        }
      }
    }
  }
}

}  // namespace
}  // namespace meldix::testing

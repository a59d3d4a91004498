// Sheets of a colour graphic read back by independent tools: GraphicsMagick for the PNG,
// librsvg for the SVG, poppler for the PDF catalogue. The colour graphic's pixels are its
// palette colours at its place; a monochrome one beside it stays black ink.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "pictures/png_picture.h"
#include "support/command_output.h"
#include "support/temp_directory.h"
#include "view/contact_sheet.h"
#include "view/pdf_pages.h"

namespace meldix::testing {
namespace {

// A picture as GraphicsMagick reads it, flattened on white, as RGB.
struct Rgb {
  int width = 0;
  int height = 0;
  std::string bytes;
  imaging::PaletteColour At(int x, int y) const {
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x));
    return {static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1]),
            static_cast<std::uint8_t>(bytes[at + 2])};
  }
};
Rgb ReadRgb(const std::string& command) {
  Rgb rgb;
  bool ok = false;
  const std::string ppm = Capture(command + " | gm convert - -flatten -depth 8 ppm:-", &ok);
  int maximum = 0;
  int consumed = 0;
  if (!ok || std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &rgb.width, &rgb.height, &maximum,
                         &consumed) != 3) {
    return rgb;
  }
  rgb.bytes = ppm.substr(static_cast<std::size_t>(consumed) + 1);
  if (rgb.bytes.size() <
      3 * static_cast<std::size_t>(rgb.width) * static_cast<std::size_t>(rgb.height))
    rgb.width = 0;
  return rgb;
}

// 24 x 8 pixels, the eight colours in stripes three pixels wide.
imaging::Graphic Stripes() {
  imaging::Graphic graphic;
  graphic.name = "STRIPES";
  graphic.width_pixels = 24;
  graphic.height_rows = 8;
  graphic.row_bytes = 3;
  graphic.palette = imaging::kPrintShopGsPalette;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 24; ++x) graphic.colours.push_back(static_cast<std::uint8_t>(x / 3));
  }
  imaging::SetInkFromColours(graphic);
  return graphic;
}
imaging::Graphic Solid() {
  imaging::Graphic graphic;
  graphic.name = "SOLID";
  graphic.width_pixels = 16;
  graphic.height_rows = 8;
  graphic.row_bytes = 2;
  graphic.rows.assign(16, '\xFF');
  return graphic;
}

std::string Write(const TempDirectory& directory, const std::string& name,
                  const std::string& bytes) {
  std::string path = (directory.path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(SheetColour, ColourGraphicsAreDrawnInTheirPaletteColours) {
  const std::vector<view::SheetSection> sections = {
      {"MIXED", {{Solid(), "SOLID"}, {Stripes(), "STRIPES"}}}};
  view::SheetOptions options;
  options.columns = 2;
  const view::SheetLayout layout = view::LayOutSheet(sections, options);
  const view::SheetPlace& solid = layout.sections[0].places[0];
  const view::SheetPlace& stripes = layout.sections[0].places[1];
  TempDirectory directory;
  const std::string png = view::WriteSheetPng(sections, options);
  EXPECT_NE(png.find(pictures::kSheetMark), std::string::npos);
  const std::string png_path = Write(directory, "s.png", png);
  ASSERT_GT(png.size(), 25u);
  EXPECT_EQ(png[24], 8);  // 8-bit palette indices
  EXPECT_EQ(png[25], 3);
  const std::string svg_path = Write(directory, "s.svg", view::WriteSheetSvg(sections, options));
  struct Case {
    const char* kind;
    std::string command;
  };
  for (const Case& c :
       {Case{"png", "cat '" + png_path + "'"}, Case{"svg", "rsvg-convert '" + svg_path + "'"}}) {
    SCOPED_TRACE(c.kind);
    const Rgb sheet = ReadRgb(c.command);
    ASSERT_EQ(sheet.width, layout.width);
    for (int y = 0; y < 2 * 8; ++y) {
      for (int x = 0; x < 2 * 24; ++x) {
        ASSERT_EQ(sheet.At(stripes.x + x, stripes.y + y),
                  imaging::kPrintShopGsPalette[static_cast<std::size_t>(x / 6)])
            << x << ", " << y;
      }
      for (int x = 0; x < 2 * 16; ++x) {
        ASSERT_EQ(sheet.At(solid.x + x, solid.y + y), (imaging::PaletteColour{0, 0, 0}))
            << x << ", " << y;
      }
    }
  }
  // The catalogue on paper: every colour of the stripes is there, each nearest its own.
  const view::WrittenFile pdf = view::WriteCataloguePdf(sections, {});
  ASSERT_EQ(pdf.problem, "");
  const std::string pdf_path = Write(directory, "s.pdf", pdf.bytes);
  const Rgb page = ReadRgb("pdftoppm -r 72 -singlefile '" + pdf_path + "' '" + pdf_path +
                           "' && cat '" + pdf_path + ".ppm'");
  ASSERT_GT(page.width, 0);
  std::vector<int> seen(8, 0);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const imaging::PaletteColour colour = page.At(x, y);
      if (imaging::kPrintShopGsPalette[imaging::NearestColour(imaging::kPrintShopGsPalette,
                                                              colour)] == colour) {
        ++seen[imaging::NearestColour(imaging::kPrintShopGsPalette, colour)];
      }
    }
  }
  for (int i = 0; i < 8; ++i) EXPECT_GT(seen[static_cast<std::size_t>(i)], 0) << "colour " << i;
}

}  // namespace
}  // namespace meldix::testing

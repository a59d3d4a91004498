// Sheets of a colour graphic read back by independent tools: GraphicsMagick for the PNG,
// librsvg for the SVG, poppler for the PDF catalogue. The colour graphic's pixels are its
// palette colours at its place; a monochrome one beside it stays black ink. The catalogue on
// paper, rendered by poppler, holds every pixel of a graphic at its print size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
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
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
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

// `width` x `rows` pixels in a frame of ink a pixel wide, inside it ink in a pattern that no
// mirroring or shift keeps; the bits a row holds beyond its width are set (a reader keeps what
// the file says there), and none of them may show.
imaging::Graphic Framed(int width, int rows) {
  imaging::Graphic graphic;
  graphic.name = "FRAMED";
  graphic.width_pixels = width;
  graphic.height_rows = rows;
  graphic.row_bytes = static_cast<std::size_t>(width + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(rows), '\0');
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 8 * static_cast<int>(graphic.row_bytes); ++x) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == rows - 1;
      if (x < width && !frame && (x * 7 + y * 3) % 5 != 0 && x % 4 != y % 3) continue;
      char& byte = graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                                static_cast<std::size_t>(x) / 8];
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80U >> (x % 8)));
    }
  }
  return graphic;
}

// The same frame and pattern in colour: the frame black, the pattern's pixels in the palette's
// colours by column, paper white.
imaging::Graphic FramedInColour(int width, int rows) {
  imaging::Graphic graphic = Framed(width, rows);
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == rows - 1;
      const int colour = frame ? 7 : graphic.Ink(x, y) ? 1 + x % 6 : 0;
      graphic.colours.push_back(static_cast<std::uint8_t>(colour));
    }
  }
  imaging::SetInkFromColours(graphic);
  return graphic;
}

// The bands of rows of a page that hold anything but paper, top first: [first, last] each.
std::vector<std::pair<int, int>> InkBands(const Rgb& page) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < page.height; ++y) {
    bool ink = false;
    for (int x = 0; x < page.width && !ink; ++x) {
      ink = !(page.At(x, y) == imaging::PaletteColour{255, 255, 255});
    }
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.emplace_back(y, y);
    }
  }
  return bands;
}

// One graphic alone in a catalogue (no label: its heading above, the page number below),
// rendered at 288 dots an inch: at the print size (30 mm for 88 pixels), and at the centre of
// each of its pixels the colour of that pixel, nearest of white, black and the palette's.
TEST(Catalogue, RendersEveryPixelAtItsPrintSize) {
  struct Case {
    const char* what;
    imaging::Graphic graphic;
    int row_repeat;
  };
  const Case cases[] = {
      {"a Print Shop graphic", Framed(88, 52), 1},
      {"13 pixels wide, rows doubled", Framed(13, 9), 2},
      {"colour", FramedInColour(24, 10), 1},
  };
  TempDirectory directory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view::CatalogueOptions options;
    options.row_repeat = c.row_repeat;
    const view::WrittenFile pdf = view::WriteCataloguePdf({{"ONE", {{c.graphic, ""}}}}, options);
    ASSERT_EQ(pdf.problem, "");
    // Each ink layer one 1-bit image that a reader draws unsmoothed.
    EXPECT_NE(pdf.bytes.find("/ImageMask true"), std::string::npos);
    EXPECT_EQ(pdf.bytes.find("/Interpolate true"), std::string::npos);
    const std::string path = Write(directory, "one.pdf", pdf.bytes);
    const Rgb page = ReadRgb("pdftoppm -r 288 '" + path + "'");
    ASSERT_GT(page.width, 0);
    const std::vector<std::pair<int, int>> bands = InkBands(page);
    ASSERT_EQ(bands.size(), 3u);  // the heading, the graphic, the page number
    const auto [top, bottom] = bands[1];
    int left = page.width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
      for (int x = 0; x < page.width; ++x) {
        if (page.At(x, y) == imaging::PaletteColour{255, 255, 255}) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    const double dots_a_pixel = 30 / 25.4 * 288 / 88;
    const int rows = c.graphic.height_rows * c.row_repeat;
    EXPECT_NEAR(right - left + 1, c.graphic.width_pixels * dots_a_pixel, 1.5);
    EXPECT_NEAR(bottom - top + 1, rows * dots_a_pixel, 1.5);
    std::vector<imaging::PaletteColour> palette = {{255, 255, 255}, {0, 0, 0}};
    palette.insert(palette.end(), imaging::kPrintShopGsPalette.begin(),
                   imaging::kPrintShopGsPalette.end());
    int wrong = 0;
    for (int gy = 0; gy < rows && wrong < 5; ++gy) {
      for (int gx = 0; gx < c.graphic.width_pixels && wrong < 5; ++gx) {
        const int y = gy / c.row_repeat;
        const imaging::PaletteColour expected =
            c.graphic.IsColour()   ? c.graphic.palette[c.graphic.ColourIndex(gx, y)]
            : c.graphic.Ink(gx, y) ? imaging::PaletteColour{0, 0, 0}
                                   : imaging::PaletteColour{255, 255, 255};
        const imaging::PaletteColour got =
            page.At(left + static_cast<int>((gx + 0.5) * dots_a_pixel),
                    top + static_cast<int>((gy + 0.5) * dots_a_pixel));
        if (!(palette[imaging::NearestColour(palette, got)] == expected)) {
          ADD_FAILURE() << "pixel " << gx << ", " << gy << ": " << int{got.red} << " "
                        << int{got.green} << " " << int{got.blue};
          ++wrong;
        }
      }
    }
  }
}

}  // namespace
}  // namespace meldix::testing

#pragma once
// Graphics written as pictures in the test: one string a row, '#' ink and '.' paper, and the
// way back, so that an expected picture reads as what it shows. Also a decoder of sixel images
// back to such rows. Header-only; depends on the formats layer's Graphic.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/graphic.h"

namespace meldix::testing {

// A cross, 6 pixels of a byte by 8 rows, that meets every braille dot and every quadrant block:
// the pattern the drawing and the show and sheet tests look at.
inline const std::vector<std::string> kCross = {
    "#....#", ".#..#.", "..##..", "..##..", ".#..#.", "#....#", "######", "......",
};

// A graphic of the pattern's size, bytes a row as its width needs. REQUIRES: equal rows.
inline imaging::Graphic PatternGraphic(const std::vector<std::string>& rows,
                                       std::string_view name = "PATTERN") {
  imaging::Graphic graphic;
  graphic.name = std::string(name);
  graphic.name.resize(imaging::kNameRecordBytes, ' ');
  graphic.height_rows = static_cast<int>(rows.size());
  graphic.width_pixels = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  graphic.row_bytes = static_cast<std::size_t>(graphic.width_pixels + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * rows.size(), '\0');
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] != '#') continue;
      char& byte = graphic.rows[y * graphic.row_bytes + x / 8];
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
    }
  }
  return graphic;
}

// The pixels of `graphic` over its VisibleWidth, as PatternGraphic takes them.
inline std::vector<std::string> PatternRows(const imaging::Graphic& graphic) {
  std::vector<std::string> rows;
  for (int y = 0; y < graphic.height_rows; ++y) {
    std::string row;
    for (int x = 0; x < graphic.VisibleWidth(); ++x) row += graphic.Ink(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A sixel image decoded: its raster size, and each pixel's colour register (-1: not drawn).
struct SixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::vector<int>> registers;  // [y][x]
  // The colour definitions met, register -> "r;g;b" in percent.
  std::vector<std::pair<int, std::string>> colours;
  bool transparent_paper = false;  // P2 = 1

  // The pattern of the pixels drawn in `colour`, '#' for them and '.' for the rest.
  std::vector<std::string> Pattern(int colour) const {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        row += registers[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == colour ? '#'
                                                                                             : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

// The decimal number at `body[i]` (0 when none); `i` moves past it.
inline int SixelNumber(std::string_view body, std::size_t& i) {
  int value = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9')
    value = value * 10 + (body[i++] - '0');
  return value;
}

// Raster attributes at `body[i]` ('"' Pan ; Pad ; Ph ; Pv): the image's size, all pixels unset.
inline void ReadSixelRaster(SixelImage& image, std::string_view body, std::size_t& i) {
  ++i;
  SixelNumber(body, i);
  ++i;
  SixelNumber(body, i);
  ++i;
  image.width = SixelNumber(body, i);
  ++i;
  image.height = SixelNumber(body, i);
  image.registers.assign(static_cast<std::size_t>(image.height),
                         std::vector<int>(static_cast<std::size_t>(image.width), -1));
}

// One sixel (six pixels of column `x` in band `band`, bit 0 on top) in `colour`.
inline void PaintSixel(SixelImage& image, int x, int band, int colour, int bits) {
  for (int dy = 0; dy < 6; ++dy) {
    const int y = band * 6 + dy;
    if ((bits >> dy & 1) && y < image.height && x < image.width) {
      image.registers[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
    }
  }
}

// Decodes the first sixel image in `bytes` (DCS ... q ... ST): raster attributes, colour
// definitions and selections, repeats, graphics carriage return and new line. Pixels outside
// the raster size are dropped. An empty image when there is none.
inline SixelImage DecodeSixel(std::string_view bytes) {
  SixelImage image;
  std::size_t start = bytes.find("\x1bP");
  if (start == std::string_view::npos) return image;
  std::size_t q = bytes.find('q', start);
  std::size_t end = bytes.find("\x1b\\", start);
  if (q == std::string_view::npos || end == std::string_view::npos || q > end) return image;
  std::string_view parameters = bytes.substr(start + 2, q - start - 2);
  image.transparent_paper = parameters.size() >= 3 && parameters.substr(0, 3) == "0;1";
  std::string_view body = bytes.substr(q + 1, end - q - 1);
  std::size_t i = 0;
  auto number = [&]() { return SixelNumber(body, i); };
  int x = 0;
  int band = 0;
  int colour = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {
      ReadSixelRaster(image, body, i);
    } else if (c == '#') {
      ++i;
      colour = number();
      if (i < body.size() && body[i] == ';') {
        std::size_t definition = i + 1;
        while (i < body.size() && (body[i] == ';' || (body[i] >= '0' && body[i] <= '9'))) ++i;
        std::string text(body.substr(definition, i - definition));
        // "2;r;g;b": keep the three components.
        image.colours.emplace_back(colour, text.substr(2));
      }
    } else if (c == '$') {
      ++i;
      x = 0;
    } else if (c == '-') {
      ++i;
      x = 0;
      ++band;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int repeat = 1;
      if (c == '!') {
        ++i;
        repeat = number();
      }
      const int bits = body[i++] - '?';
      for (int k = 0; k < repeat; ++k, ++x) PaintSixel(image, x, band, colour, bits);
    } else {
      ++i;
    }
  }
  return image;
}

}  // namespace meldix::testing

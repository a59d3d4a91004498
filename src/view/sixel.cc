#include "view/sixel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace meldix::view {
namespace {

int Percent(std::uint8_t value) { return (value * 100 + 127) / 255; }

std::string ColourRegister(int number, Rgb colour) {
  return "#" + std::to_string(number) + ";2;" + std::to_string(Percent(colour.red)) + ";" +
         std::to_string(Percent(colour.green)) + ";" + std::to_string(Percent(colour.blue));
}

// Appends `count` copies of the sixel `value` (0-63), run-length coded where that is shorter.
void AppendRun(std::string& out, int value, int count) {
  const char character = static_cast<char>(63 + value);
  if (count > 3) {
    out += '!';
    out += std::to_string(count);
    out += character;
  } else {
    out.append(static_cast<std::size_t>(count), character);
  }
}

// Appends one band's sixels of one colour, `value_at(x)` the bits of column x: trailing empty
// sixels left out (the raster attributes give the width), runs coded.
template <typename ValueAt>
void AppendBand(std::string& out, int width, const ValueAt& value_at) {
  int end = width;
  while (end > 0 && value_at(end - 1) == 0) --end;
  int x = 0;
  while (x < end) {
    const int value = value_at(x);
    int run = 1;
    while (x + run < end && value_at(x + run) == value) ++run;
    AppendRun(out, value, run);
    x += run;
  }
}

// A colour graphic: a register a colour of its palette, every pixel drawn in its colour.
std::string EncodeColourSixel(const imaging::Graphic& pixels) {
  const int width = pixels.width_pixels;
  const int height = pixels.height_rows;
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (std::size_t i = 0; i < pixels.palette.size(); ++i) {
    const imaging::PaletteColour& colour = pixels.palette[i];
    out += ColourRegister(static_cast<int>(i), Rgb{colour.red, colour.green, colour.blue});
  }
  std::vector<int> band(static_cast<std::size_t>(width));
  for (int top = 0; top < height; top += 6) {
    bool first_colour = true;
    for (std::size_t colour = 0; colour < pixels.palette.size(); ++colour) {
      bool any = false;
      for (int x = 0; x < width; ++x) {
        int bits = 0;
        for (int dy = 0; dy < 6 && top + dy < height; ++dy) {
          if (pixels.ColourIndex(x, top + dy) == colour) bits |= 1 << dy;
        }
        band[static_cast<std::size_t>(x)] = bits;
        any = any || bits != 0;
      }
      if (!any) continue;
      if (!first_colour) out += '$';  // back to the band's start for the next colour
      first_colour = false;
      out += "#" + std::to_string(colour);
      AppendBand(out, width, [&](int x) { return band[static_cast<std::size_t>(x)]; });
    }
    if (top + 6 < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace

std::string EncodeSixel(const imaging::Graphic& pixels, const std::optional<Rgb>& ink) {
  if (pixels.IsColour()) return EncodeColourSixel(pixels);
  const int width = pixels.width_pixels;
  const int height = pixels.height_rows;
  // P2 = 1: pixels not drawn keep the terminal's background.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  // The colours drawn, each with the bits of its pixels: ink is register 1, paper register 0.
  const bool draw_paper = !ink.has_value();
  out += ColourRegister(1, ink.value_or(Rgb{0, 0, 0}));
  if (draw_paper) out += ColourRegister(0, Rgb{255, 255, 255});
  std::vector<int> band(static_cast<std::size_t>(width));
  for (int top = 0; top < height; top += 6) {
    for (int x = 0; x < width; ++x) {
      int bits = 0;
      for (int dy = 0; dy < 6 && top + dy < height; ++dy) {
        if (pixels.Ink(x, top + dy)) bits |= 1 << dy;
      }
      band[static_cast<std::size_t>(x)] = bits;
    }
    const int rows_in_band = height - top < 6 ? height - top : 6;
    const int all_rows = (1 << rows_in_band) - 1;
    for (int colour = 1; colour >= (draw_paper ? 0 : 1); --colour) {
      if (colour == 0) out += '$';  // back to the band's start for the second colour
      out += colour == 1 ? "#1" : "#0";
      AppendBand(out, width, [&](int x) {
        const int bits = band[static_cast<std::size_t>(x)];
        return colour == 1 ? bits : ~bits & all_rows;
      });
    }
    if (top + 6 < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace meldix::view

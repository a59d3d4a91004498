#pragma once
// The single-picture formats on bytes in memory: First Publisher (.ART), PNG and PBM. Readers
// give a greyscale raster (PNG) or a graphic (ART, PBM) or say what is wrong; writers take a
// graphic. Pure code: no I/O (libpng works on the bytes given). Depends on graphic.h and
// raster.h.

#include <optional>
#include <string>
#include <string_view>

#include "formats/graphic.h"
#include "formats/raster.h"

namespace meldix::formats {

// A picture read, or the reason it could not be: `problem` is worded to follow the file's name
// and a colon ("the header says 88 x 52 but the file holds 1,024 bytes").
template <typename Image>
struct Read {
  std::optional<Image> image;
  std::string problem;
};

// First Publisher, every layout found in collections: the standard one (left, right, top,
// bottom as 16-bit little-endian words; lines padded to an even length; 1 = white), the same
// with one extra line at the end, and the high-resolution one (0xFFFF, 300, 300, width, height,
// 1, then a PackBits run a line). The graphic's name is empty.
Read<Graphic> ReadArtPicture(std::string_view bytes);
// A picture as the menu program writes it: the 8-byte header and each row `line_repeat` times
// (the menu program writes 2), inverted and padded with byte 255 to an even length. The width
// is the graphic's VisibleWidth and each line holds just the bytes that width needs.
// REQUIRES: line_repeat >= 1; the height times line_repeat fits 16 bits.
std::string WriteArtPicture(const Graphic& graphic, int line_repeat);

// PNG of every colour type and bit depth, alpha blended onto white; `title` is the text of a
// tEXt chunk with keyword "Title" when there is one (as Latin-1 bytes, as PNG stores it).
struct PngImage {
  GreyRaster raster;
  std::optional<std::string> title;
};
Read<PngImage> ReadPng(std::string_view bytes);
// A 1-bit greyscale PNG (0 = black ink), each row `row_repeat` times, with `title` (UTF-8 or
// Latin-1 text; empty writes no chunk) in a tEXt chunk with keyword "Title".
std::string WritePng(const Graphic& graphic, int row_repeat, std::string_view title);

// PBM, plain (P1) and raw (P4); 1 = black. The graphic's name is empty.
Read<Graphic> ReadPbm(std::string_view bytes);
// P4, each row `row_repeat` times.
std::string WritePbm(const Graphic& graphic, int row_repeat);

}  // namespace meldix::formats

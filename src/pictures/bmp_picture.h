#pragma once
// BMP pictures, read only (a reader of our own), into a grey raster whole or scaled into a box
// while decoded (RasterBuilder's limits), and the colours of one that carries them. Pure code: no
// I/O. Depends on formats/format.h and imaging/.

#include <optional>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "pictures/grey_or_colour.h"

namespace meldix::pictures {

// BMP: the Windows headers (BITMAPINFOHEADER and its later forms, V4 and V5 included) and the
// OS/2 one of 12 bytes; 1, 4 and 8 bits through a palette, 16 and 32 bits plain or with bit
// fields, 24 bits; bottom-up and top-down; run-length compressed at 4 and 8 bits (pixels the
// runs skip are paper). Alpha (a bit field that says so) is composed onto white; the fourth
// byte of a plain 32-bit pixel is padding. A palette index past the palette and pixel data cut
// short are refused.
int IdentifyBmp(std::string_view bytes, std::string_view file_name);
// `box_width` x `box_height` 0 x 0 reads the picture at its own size; otherwise it is scaled
// to fit that box as ScaleToFit scales, with `larger_only` only when it does not fit (as
// RasterBuilder takes a box; the same for the readers below).
base::Read<imaging::GreyRaster> ReadBmp(std::string_view bytes, int box_width = 0,
                                        int box_height = 0, bool larger_only = false);
// The same, and the colours of a BMP that carries colour (imaging::ColourCollector: at its own
// size, whatever the box; pixels the runs skip white), for the sources of every command.
using BmpImage = GreyOrColour;
base::Read<BmpImage> ReadBmpImage(std::string_view bytes, int box_width = 0, int box_height = 0,
                                  bool larger_only = false);

// The row of BMP pictures (formats/format.h).
extern const formats::Format kBmpFormat;

}  // namespace meldix::pictures

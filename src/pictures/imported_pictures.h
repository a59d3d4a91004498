#pragma once
// The picture formats that today's clip-art comes in and that are only read: BMP (a reader of
// our own), GIF (giflib) and JPEG (libjpeg-turbo). Each is told by its content (Identify*: a
// confidence from 0, not this format, to 100) and read into a grey raster, whole or scaled
// into a box while it decodes (RasterBuilder's limits), or refused with the reason. Pure code
// on bytes in memory: no I/O. Depends on pictures.h and raster.h.

#include <string_view>

#include "imaging/raster.h"
#include "pictures/pictures.h"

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

// GIF 87a and 89a: the first image of the file, on the logical screen where it fits (the rest
// of the screen paper), its transparent colour (a graphic control extension before it) paper.
int IdentifyGif(std::string_view bytes, std::string_view file_name);
base::Read<imaging::GreyRaster> ReadGif(std::string_view bytes, int box_width = 0,
                                        int box_height = 0, bool larger_only = false);

// JPEG (baseline and progressive; grey, YCbCr, RGB, CMYK and YCCK) through libjpeg-turbo, its
// luminance as libjpeg gives it; CMYK taken as Adobe writes it (inverted). A file that ends
// before its last row is refused, as is one that needs more than 128 MB to decode (a
// progressive picture is held whole as coefficients).
int IdentifyJpeg(std::string_view bytes, std::string_view file_name);
base::Read<imaging::GreyRaster> ReadJpeg(std::string_view bytes, int box_width = 0,
                                         int box_height = 0, bool larger_only = false);

}  // namespace meldix::pictures

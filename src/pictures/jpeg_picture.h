#pragma once
// JPEG pictures, read only (libjpeg-turbo), into a grey raster whole or scaled while decoded.
// Pure code: no I/O. Depends on formats/format.h and imaging/.

#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

// JPEG (baseline and progressive; grey, YCbCr, RGB, CMYK and YCCK) through libjpeg-turbo, its
// luminance as libjpeg gives it; CMYK taken as Adobe writes it (inverted). A file that ends
// before its last row is refused, as is one that needs more than 128 MB to decode (a
// progressive picture is held whole as coefficients).
int IdentifyJpeg(std::string_view bytes, std::string_view file_name);
base::Read<imaging::GreyRaster> ReadJpeg(std::string_view bytes, int box_width = 0,
                                         int box_height = 0, bool larger_only = false);

// The row of JPEG pictures (formats/format.h).
extern const formats::Format kJpegFormat;

}  // namespace meldix::pictures

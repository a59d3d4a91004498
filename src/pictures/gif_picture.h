#pragma once
// GIF pictures, read only (giflib), into a grey raster whole or scaled while decoded. Pure
// code: no I/O. Depends on formats/format.h and imaging/.

#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

// GIF 87a and 89a: the first image of the file, on the logical screen where it fits (the rest
// of the screen paper), its transparent colour (a graphic control extension before it) paper.
int IdentifyGif(std::string_view bytes, std::string_view file_name);
base::Read<imaging::GreyRaster> ReadGif(std::string_view bytes, int box_width = 0,
                                        int box_height = 0, bool larger_only = false);

// The row of GIF pictures (formats/format.h).
extern const formats::Format kGifFormat;

}  // namespace meldix::pictures

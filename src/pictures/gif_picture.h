#pragma once
// GIF pictures, read only (giflib), into a grey raster whole or scaled while decoded, and the
// colours of one that carries them. Pure
// code: no I/O. Depends on formats/format.h and imaging/.

#include <optional>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "pictures/grey_or_colour.h"

namespace meldix::pictures {

// GIF 87a and 89a: the first image of the file, on the logical screen where it fits (the rest
// of the screen paper), its transparent colour (a graphic control extension before it) paper.
int IdentifyGif(std::string_view bytes, std::string_view file_name);
base::Read<imaging::GreyRaster> ReadGif(std::string_view bytes, int box_width = 0,
                                        int box_height = 0, bool larger_only = false);
// The same, and the colours of a GIF that carries colour (imaging::ColourCollector: the screen
// at its own size, whatever the box), for the sources of every command.
using GifImage = GreyOrColour;
base::Read<GifImage> ReadGifImage(std::string_view bytes, int box_width = 0, int box_height = 0,
                                  bool larger_only = false);

// The row of GIF pictures (formats/format.h).
extern const formats::Format kGifFormat;

}  // namespace meldix::pictures

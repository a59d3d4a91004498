#pragma once
// Greyscale rasters and the steps between them and monochrome graphics: a threshold or
// Floyd-Steinberg error diffusion to make ink, a box filter to scale down, and centring in a
// box of another size. Pure code. Depends on graphic.h.

#include <cstdint>
#include <vector>

#include "formats/graphic.h"

namespace meldix::formats {

// Luminance 0 (black) to 255 (white), row after row.
struct GreyRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> luminance;  // width * height
};

// Ink where the luminance is below `threshold` (default: half, 128).
Graphic Threshold(const GreyRaster& raster, int threshold);
// Floyd-Steinberg error diffusion, left to right on every row.
Graphic Dither(const GreyRaster& raster);

// Ink as 0, paper as 255, over the graphic's VisibleWidth.
GreyRaster ToGrey(const Graphic& graphic);
// Scaled to fit a box of `width` x `height`, the aspect kept, centred on white; each target
// pixel the mean of the source pixels it covers (a box filter).
GreyRaster ScaleToFit(const GreyRaster& raster, int width, int height);
// Centred in a box of `width` x `height`: cut where larger, padded with paper where smaller.
Graphic CropToFit(const Graphic& graphic, int width, int height);

}  // namespace meldix::formats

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

// The threshold of half luminance.
inline constexpr int kDefaultThreshold = 128;

// Ink where the luminance is below `threshold` (0: no ink; 256: all ink). The graphic has the
// raster's size, rows of whole bytes, the bits beyond the width clear, an empty name.
Graphic Threshold(const GreyRaster& raster, int threshold);
// Floyd-Steinberg error diffusion, left to right on every row: a pixel (its luminance plus the
// error carried to it) below 128 is ink; the difference from 0 or 255 goes on, 7/16 to the
// right, 3/16 below left, 5/16 below and the rest below right, in whole numbers (so nothing of
// it is lost to rounding). The same input gives the same graphic on every run.
Graphic Dither(const GreyRaster& raster);

// Ink as 0, paper as 255, over the graphic's VisibleWidth.
GreyRaster ToGrey(const Graphic& graphic);
// Scaled to fit a box of `width` x `height` (up or down), the aspect kept, centred on white
// (an odd remainder puts the extra column or row of white at the right or bottom); each target
// pixel the mean of the source pixels it covers, weighted by how much of each it covers (a box
// filter), rounded to the nearest.
GreyRaster ScaleToFit(const GreyRaster& raster, int width, int height);
// Centred in a box of `width` x `height`: cut where larger, padded with paper where smaller
// (an odd difference leaves the extra column or row at the right or bottom). The name is kept.
Graphic CropToFit(const Graphic& graphic, int width, int height);

}  // namespace meldix::formats

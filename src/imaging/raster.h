#pragma once
// Greyscale rasters and the steps between them and monochrome graphics: a threshold or
// Floyd-Steinberg error diffusion to make ink, a box filter to scale (also row by row, as a
// reader decodes), and centring in a box of another size. Pure code. Depends on graphic.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/problem.h"
#include "imaging/graphic.h"

namespace meldix::imaging {

// Luminance 0 (black) to 255 (white), row after row.
struct GreyRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> luminance;  // width * height
  // A raster that a reader scaled while it decoded: the picture's own size; else 0 x 0.
  int source_width = 0;
  int source_height = 0;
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

// The size ScaleToFit gives a picture of `source_width` x `source_height` within a box of
// `width` x `height`, before it is centred: the aspect kept, the side that meets the box's edge
// first setting the scale, each side at least 1. REQUIRES: every side > 0.
struct ScaledSize {
  int width = 0;
  int height = 0;
};
ScaledSize ScaledWithin(int source_width, int source_height, int width, int height);

// How grey becomes ink: Floyd-Steinberg diffusion (Dither) or a threshold (Threshold).
struct InkRule {
  bool dither = false;
  int threshold = kDefaultThreshold;
};
Graphic ToInk(const GreyRaster& raster, InkRule rule);
// Scaled in grey to fit the box (ScaleToFit) and only then made ink, at the size it is seen:
// dithered at the source's size and scaled after, the diffused pattern would be averaged away
// and thresholded again.
Graphic ScaleToInk(const GreyRaster& raster, int width, int height, InkRule rule);

// ScaleToFit for a picture that is never held whole: its pixels are given a row (or a pass's
// part of a row) at a time, in any order, each pixel once, and the box holds only its sums
// (8 bytes a pixel of the box). Finish gives what ScaleToFit gives for the whole picture.
// REQUIRES: source and box sides > 0.
class BoxScaler {
 public:
  BoxScaler(int source_width, int source_height, int width, int height);
  // The pixels of row `y` at columns x_start, x_start + x_step, ... .
  // REQUIRES: 0 <= y < source_height; x_step >= 1; every column < source_width.
  void AddRow(int y, int x_start, int x_step, std::span<const std::uint8_t> luminance);
  // Rows `y_begin` to `y_end` (not included) all of one luminance, in the time of the box's
  // size rather than the picture's. REQUIRES: 0 <= y_begin <= y_end <= source_height.
  void AddUniformRows(int y_begin, int y_end, std::uint8_t luminance);
  GreyRaster Finish() const;

 private:
  std::uint64_t source_width_;
  std::uint64_t source_height_;
  int width_;
  int height_;
  int scaled_width_;
  int scaled_height_;
  std::vector<std::uint64_t> sums_;  // scaled_width_ x scaled_height_
  // For the row being added: scaled_width_, and one spare place that the column table's second
  // share of the last column falls into (always 0 there).
  std::vector<std::uint64_t> row_sums_;
  // When the box is no wider than the picture, each source column falls into one box column,
  // or into two next to each other: the first one's number and its share of the column, the
  // rest going to the next (in the units of the overlap, a source column being scaled_width_
  // long). Made once, so that adding a pixel takes no division; empty for a wider box.
  std::vector<std::uint32_t> column_box_;
  std::vector<std::uint32_t> column_share_;

  // AddRow's sums for a box wider than the picture.
  void AddWidenedRow(int x_start, int x_step, std::span<const std::uint8_t> luminance);
  void AddRowSums(int y);
};

// The limits of the picture readers. A picture read whole: far beyond any clip-art, and small
// enough that a forged header cannot take the memory. One scaled while it is read takes only
// the box's memory, but its time grows with its pixels: this many (16,384 x 16,384) take under
// three seconds on one core in the slowest decoder (giflib's, some 9 ns a pixel), so that no
// file of a few hundred kilobytes that says it holds more can keep a run busy for long. A row
// of the widest takes a few megabytes.
inline constexpr std::uint64_t kMostPixelsWhole = base::kMostPicturePixels;
inline constexpr std::uint64_t kMostPixelsScaled = std::uint64_t{1} << 28;
inline constexpr std::uint64_t kMostWidth = std::uint64_t{1} << 20;

// The grey raster that a picture reader builds from its rows as it decodes them: the picture
// whole, or scaled into a box while it is read (BoxScaler), so that every reader offers both.
class RasterBuilder {
 public:
  // A box of 0 x 0 keeps the picture whole. With `larger_only`, only a picture larger than the
  // box in either side is scaled (one that fits is kept at its own size), to the size it takes
  // within the box with its aspect kept (a side of 0 sets no limit): the box --fit makes for a
  // target of largest sizes (FitBoxFor).
  // REQUIRES: box sides both 0 or both > 0, unless `larger_only`.
  RasterBuilder(int box_width, int box_height, bool larger_only = false);
  // Before the first row, once the picture's size is known: empty when it is within the
  // limits (and the raster or box is then allocated), else the problem ("the picture is too
  // large: 5,000 x 5,000 pixels, more than 16,777,216").
  std::string Start(std::uint64_t width, std::uint64_t height);
  // The pixels of row `y` at columns x_start, x_start + x_step, ...; every pixel once (a
  // pixel never given is paper in a whole raster and black in a box).
  // REQUIRES: Start gave no problem; the columns and row within the picture.
  void AddRow(int y, int x_start, int x_step, std::span<const std::uint8_t> luminance);
  void AddUniformRows(int y_begin, int y_end, std::uint8_t luminance);
  GreyRaster Finish();

 private:
  int box_width_;
  int box_height_;
  bool larger_only_;
  GreyRaster whole_;
  std::optional<BoxScaler> scaler_;
};

// The luminance of a colour, weighted as luma is (0.299, 0.587, 0.114 on the encoded values, as
// GraphicsMagick weighs it): equal components give their value.
inline std::uint8_t Luma(unsigned red, unsigned green, unsigned blue) {
  return static_cast<std::uint8_t>((299U * red + 587U * green + 114U * blue + 500U) / 1000U);
}
// Luminance with alpha (0 clear, 255 opaque) composed onto white in the sRGB encoding, as image
// viewers compose it.
inline std::uint8_t OnWhite(unsigned luminance, unsigned alpha) {
  return static_cast<std::uint8_t>((luminance * alpha + 255U * (255U - alpha) + 127U) / 255U);
}
// Centred in a box of `width` x `height`: cut where larger, padded with paper where smaller
// (an odd difference leaves the extra column or row at the right or bottom). The name is kept.
Graphic CropToFit(const Graphic& graphic, int width, int height);
// Whether the graphic has an even number of rows and each even row equals the row after it (a
// picture written with each row twice, as the menu program's pictures are), in its colours too.
bool EveryRowTwice(const Graphic& graphic);
// Rows 0, 2, 4, ...: each pair of such a graphic once, its colours' rows with them.
// REQUIRES: EveryRowTwice(graphic).
Graphic EachRowPairOnce(const Graphic& graphic);
// Each row, and each row of a colour graphic's colours, `row_repeat` times (--aspect, for the
// writers whose layouts store rows once). REQUIRES: row_repeat >= 1.
Graphic RowsRepeated(const Graphic& graphic, int row_repeat);
// Ink and paper swapped over the graphic's VisibleWidth; the bits beyond it are left as they are.
void InvertInk(Graphic& graphic);

}  // namespace meldix::imaging

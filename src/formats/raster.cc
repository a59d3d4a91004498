#include "formats/raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/graphic.h"

namespace meldix::formats {
namespace {

constexpr std::uint8_t kInk = 0;
constexpr std::uint8_t kPaper = 255;
constexpr int kHalf = 128;

// A graphic of `width` x `height` pixels, all paper, rows of whole bytes.
Graphic BlankGraphic(int width, int height) {
  Graphic graphic;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  graphic.row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
  return graphic;
}

void SetInk(Graphic& graphic, int x, int y) {
  char& byte =
      graphic
          .rows[static_cast<std::size_t>(y) * graphic.row_bytes + static_cast<std::size_t>(x) / 8];
  byte = static_cast<char>(static_cast<std::uint8_t>(byte) | (0x80U >> (x % 8)));
}

// How much of each source pixel falls in each target pixel when `source` pixels are spread
// over `target` ones: in units where a source pixel is `target` long and a target pixel
// `source` long, so every overlap is a whole number and each target pixel's overlaps add up to
// `source`.
struct Overlap {
  int source_index;
  std::uint64_t length;
};
std::vector<std::vector<Overlap>> Overlaps(int source, int target) {
  std::vector<std::vector<Overlap>> overlaps(static_cast<std::size_t>(target));
  const auto s = static_cast<std::uint64_t>(source);
  const auto t = static_cast<std::uint64_t>(target);
  for (std::uint64_t to = 0; to < t; ++to) {
    const std::uint64_t begin = to * s;
    const std::uint64_t end = begin + s;
    for (std::uint64_t from = begin / t; from * t < end; ++from) {
      const std::uint64_t length = std::min(end, (from + 1) * t) - std::max(begin, from * t);
      overlaps[to].push_back({static_cast<int>(from), length});
    }
  }
  return overlaps;
}

}  // namespace

Graphic Threshold(const GreyRaster& raster, int threshold) {
  Graphic graphic = BlankGraphic(raster.width, raster.height);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width) +
                             static_cast<std::size_t>(x);
      if (raster.luminance[at] < threshold) SetInk(graphic, x, y);
    }
  }
  return graphic;
}

Graphic Dither(const GreyRaster& raster) {
  Graphic graphic = BlankGraphic(raster.width, raster.height);
  const auto width = static_cast<std::size_t>(raster.width);
  // The error carried to this row and the next, one spare place at each end.
  std::vector<int> current(width + 2, 0);
  std::vector<int> next(width + 2, 0);
  for (int y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const int value = raster.luminance[static_cast<std::size_t>(y) * width + x] + current[x + 1];
      const bool ink = value < kHalf;
      if (ink) SetInk(graphic, static_cast<int>(x), y);
      const int error = value - (ink ? kInk : kPaper);
      // 7/16 to the right, 3/16 below left, 5/16 below, the rest below right: the whole error
      // is passed on, whatever the rounding.
      const int right = error * 7 / 16;
      const int below_left = error * 3 / 16;
      const int below = error * 5 / 16;
      current[x + 2] += right;
      next[x] += below_left;
      next[x + 1] += below;
      next[x + 2] += error - right - below_left - below;
    }
    current.swap(next);
    std::fill(next.begin(), next.end(), 0);
  }
  return graphic;
}

GreyRaster ToGrey(const Graphic& graphic) {
  GreyRaster raster;
  raster.width = std::max(0, graphic.VisibleWidth());
  raster.height = graphic.height_rows;
  raster.luminance.reserve(static_cast<std::size_t>(raster.width) *
                           static_cast<std::size_t>(raster.height));
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      raster.luminance.push_back(graphic.Ink(x, y) ? kInk : kPaper);
    }
  }
  return raster;
}

GreyRaster ScaleToFit(const GreyRaster& raster, int width, int height) {
  GreyRaster box;
  box.width = width;
  box.height = height;
  box.luminance.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kPaper);
  if (raster.width <= 0 || raster.height <= 0 || width <= 0 || height <= 0) return box;
  // The side that meets the box's edge first sets the scale.
  const auto w = static_cast<std::uint64_t>(raster.width);
  const auto h = static_cast<std::uint64_t>(raster.height);
  int scaled_width = width;
  int scaled_height = height;
  if (static_cast<std::uint64_t>(width) * h <= static_cast<std::uint64_t>(height) * w) {
    scaled_height = static_cast<int>((h * static_cast<std::uint64_t>(width) * 2 + w) / (2 * w));
  } else {
    scaled_width = static_cast<int>((w * static_cast<std::uint64_t>(height) * 2 + h) / (2 * h));
  }
  scaled_width = std::clamp(scaled_width, 1, width);
  scaled_height = std::clamp(scaled_height, 1, height);
  const std::vector<std::vector<Overlap>> across = Overlaps(raster.width, scaled_width);
  const std::vector<std::vector<Overlap>> down = Overlaps(raster.height, scaled_height);

  // Across first: each source row's sums for the target columns.
  std::vector<std::uint64_t> row_sums(static_cast<std::size_t>(scaled_width) * h);
  for (std::uint64_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < across.size(); ++x) {
      std::uint64_t sum = 0;
      for (const Overlap& overlap : across[x]) {
        sum += overlap.length *
               raster.luminance[y * w + static_cast<std::uint64_t>(overlap.source_index)];
      }
      row_sums[y * static_cast<std::uint64_t>(scaled_width) + x] = sum;
    }
  }
  const std::uint64_t area = w * h;
  const int left = (width - scaled_width) / 2;
  const int top = (height - scaled_height) / 2;
  for (std::size_t y = 0; y < down.size(); ++y) {
    for (std::size_t x = 0; x < across.size(); ++x) {
      std::uint64_t sum = 0;
      for (const Overlap& overlap : down[y]) {
        sum += overlap.length * row_sums[static_cast<std::size_t>(overlap.source_index) *
                                             static_cast<std::size_t>(scaled_width) +
                                         x];
      }
      box.luminance[(static_cast<std::size_t>(top) + y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(left) + x] =
          static_cast<std::uint8_t>((sum + area / 2) / area);
    }
  }
  return box;
}

Graphic CropToFit(const Graphic& graphic, int width, int height) {
  Graphic box = BlankGraphic(width, height);
  box.name = graphic.name;
  const int source_width = std::max(0, graphic.VisibleWidth());
  // Where the source's first column and row land in the box (negative: cut off).
  const int left = (width - source_width) / 2;
  const int top = (height - graphic.height_rows) / 2;
  for (int y = std::max(0, top); y < std::min(height, top + graphic.height_rows); ++y) {
    for (int x = std::max(0, left); x < std::min(width, left + source_width); ++x) {
      if (graphic.Ink(x - left, y - top)) SetInk(box, x, y);
    }
  }
  return box;
}

}  // namespace meldix::formats

// Colour graphics: luminance, threshold to ink, and mapping to a palette.

#include "imaging/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::imaging {
namespace {

// Decodes one sRGB byte to linear light from 0 to 1. The curve has a straight part near black: 10
// (0.039) is still divided by 12.92, while 11 (0.043) already takes the power.
double Linear(std::uint8_t encoded) {
  const double value = encoded / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The inverse of Linear, with its break at 0.04045 / 12.92, so a grey that goes through both comes
// back to its own level.
double Encoded(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Scans the whole palette in plain integers: the largest distance is 3 x 255 x 255 = 195075, which
// an int holds. An empty palette would give 0, an index that names nothing.
std::uint8_t Nearest(std::span<const PaletteColour> palette, int red, int green, int blue) {
  std::uint8_t best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = red - palette[i].red;
    const int dg = green - palette[i].green;
    const int db = blue - palette[i].blue;
    const int distance = dr * dr + dg * dg + db * db;
    // The strict comparison makes the first of two equally near colours win, so the order of the
    // palette matters.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

}  // namespace

std::uint8_t NearestColour(std::span<const PaletteColour> palette, PaletteColour colour) {
  return Nearest(palette, colour.red, colour.green, colour.blue);
}

// The weights add up to 1, so a grey keeps its own level. Pure red is 0.2126 in linear light,
// which encodes to about 0.4985 and gives 127.
int Luminance(PaletteColour colour) {
  const double linear =
      0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
  // Rounding absorbs small floating-point errors; truncation could turn white's 255 into 254,
  // which SetInkFromColours would make ink.
  return static_cast<int>(std::lround(255 * Encoded(linear)));
}

GreyRaster LuminanceRaster(const Graphic& graphic) {
  if (!graphic.IsColour()) return ToGrey(graphic);
  // Luminance is worked out once per palette entry, not per pixel. With 256 places any index byte
  // stays inside the table, and one beyond the palette reads 0, black.
  std::array<std::uint8_t, 256> luminance{};
  for (std::size_t i = 0; i < graphic.palette.size() && i < luminance.size(); ++i) {
    luminance[i] = static_cast<std::uint8_t>(Luminance(graphic.palette[i]));
  }
  GreyRaster raster;
  raster.width = graphic.width_pixels;
  raster.height = graphic.height_rows;
  raster.luminance.reserve(graphic.colours.size());
  for (const std::uint8_t index : graphic.colours) raster.luminance.push_back(luminance[index]);
  return raster;
}

Graphic ThresholdColour(const Graphic& graphic, int threshold) {
  if (!graphic.IsColour()) return graphic;
  Graphic mono = Threshold(LuminanceRaster(graphic), threshold);
  mono.name = graphic.name;
  return mono;
}

Graphic InkByLuminance(const Graphic& graphic, InkRule rule) {
  // When dithering is asked for, the rule's threshold is ignored. A monochrome graphic goes to
  // ThresholdColour in either case, which hands it back unchanged.
  if (!graphic.IsColour() || !rule.dither) return ThresholdColour(graphic, rule.threshold);
  Graphic mono = Dither(LuminanceRaster(graphic));
  mono.name = graphic.name;
  return mono;
}

// A pixel is ink when its rounded luminance is 254 or less, so yellow at 247 becomes ink. The
// colours and palette must be in place before the call.
void SetInkFromColours(Graphic& graphic) {
  // Below white's luminance: every colour but white is ink.
  const Graphic mono = Threshold(LuminanceRaster(graphic), kWhiteLuminance);
  // Both fields are replaced together, since rows is only readable with the row_bytes it was built
  // for.
  graphic.row_bytes = mono.row_bytes;
  graphic.rows = mono.rows;
}

ColourCollector::ColourCollector(int width, int height) : width_(width), height_(height) {
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // The product is taken in 64 bits so that large sides cannot overflow before this test. 4096 x
  // 4096 is exactly the limit and is still collected.
  collecting_ = pixels > 0 && pixels <= kMostCollectedPixels;
  if (!collecting_) return;
  indices_.assign(static_cast<std::size_t>(pixels), 0);
  // Zero would be the key of black, so the free slots need a mark that no 24-bit colour can equal.
  slot_colours_.fill(kEmptySlot);
}

void ColourCollector::AddNew(std::size_t at, PaletteColour colour) {
  // Open addressing over twice the most colours kept, so that a probe ends soon.
  const std::uint32_t key =
      (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
  // The product wraps at 32 bits and its top 9 bits pick a slot from 0 to 511; key 1 lands in slot
  // 316.
  std::size_t slot = (key * 2654435761u) >> (32 - kSlotBits);
  while (slot_colours_[slot] != kEmptySlot && slot_colours_[slot] != key) {
    // The mask wraps slot 511 round to 0.
    slot = (slot + 1) & (slot_colours_.size() - 1);
  }
  if (slot_colours_[slot] == kEmptySlot) {
    // Only a colour not yet in the table gets here, so a picture with exactly 256 colours is kept
    // and the last index, 255, still fits a byte. The return matters: GiveUp has emptied indices_,
    // so the write at the end would be out of bounds.
    if (palette_.size() == 256) {
      GiveUp();
      return;
    }
    slot_colours_[slot] = key;
    slot_indices_[slot] = static_cast<std::uint8_t>(palette_.size());
    palette_.push_back(colour);
    any_colour_ = any_colour_ || colour.red != colour.green || colour.green != colour.blue;
  }
  // Remembered for Add, which skips the table while the same colour repeats.
  last_colour_ = colour;
  last_index_ = slot_indices_[slot];
  has_last_ = true;
  indices_[at] = last_index_;
}

// The palette is only inspected, not stored: indices still follow the order in which pixels bring
// their colours. An empty palette counts as all grey.
void ColourCollector::OnlyFrom(std::span<const PaletteColour> palette) {
  const bool any_colour = std::any_of(palette.begin(), palette.end(), [](PaletteColour colour) {
    return colour.red != colour.green || colour.green != colour.blue;
  });
  if (!any_colour) GiveUp();
}

void ColourCollector::GiveUp() {
  // Add writes to indices_ only while this flag is set, so it must fall whenever the vectors are
  // emptied.
  collecting_ = false;
  palette_ = {};
  indices_ = {};
}

std::optional<Graphic> ColourCollector::Finish() {
  if (!collecting_ || !any_colour_) return std::nullopt;
  Graphic graphic;
  graphic.width_pixels = width_;
  graphic.height_rows = height_;
  graphic.colours = std::move(indices_);
  graphic.palette = std::move(palette_);
  // The vectors have been moved out, so a later Add does nothing and a second Finish gives none.
  collecting_ = false;
  SetInkFromColours(graphic);
  return graphic;
}

Graphic ToPalette(const RgbRaster& raster, std::span<const PaletteColour> palette, bool diffuse) {
  Graphic graphic;
  graphic.width_pixels = raster.width;
  graphic.height_rows = raster.height;
  graphic.palette.assign(palette.begin(), palette.end());
  const auto width = static_cast<std::size_t>(raster.width);
  graphic.colours.resize(width * static_cast<std::size_t>(raster.height));
  // The error of each channel carried to this row and the next, one spare place at each end.
  std::vector<std::array<int, 3>> current(width + 2, {0, 0, 0});
  std::vector<std::array<int, 3>> next(width + 2, {0, 0, 0});
  for (int y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * width + x;
      std::array<int, 3> value{};
      for (std::size_t c = 0; c < 3; ++c) {
        // Clamping keeps each channel's error within 255 either way, so carried error cannot build
        // up without limit.
        value[c] =
            std::clamp(raster.rgb[3 * pixel + c] + (diffuse ? current[x + 1][c] : 0), 0, 255);
      }
      const std::uint8_t chosen = Nearest(palette, value[0], value[1], value[2]);
      graphic.colours[pixel] = chosen;
      if (!diffuse) continue;
      const std::array<int, 3> made{palette[chosen].red, palette[chosen].green,
                                    palette[chosen].blue};
      for (std::size_t c = 0; c < 3; ++c) {
        const int error = value[c] - made[c];
        // Division truncates towards zero, and below right takes what is left. An error of 100
        // splits into 43, 18 and 31, leaving 8.
        const int right = error * 7 / 16;
        const int below_left = error * 3 / 16;
        const int below = error * 5 / 16;
        // Pixel x keeps its error at place x + 1, so its right neighbour is at x + 2. Shares that
        // fall off either edge land in the spare places, which are not read.
        current[x + 2][c] += right;
        next[x][c] += below_left;
        next[x + 1][c] += below;
        next[x + 2][c] += error - right - below_left - below;
      }
    }
    // The errors gathered for the row below become the current ones, and the used row is cleared
    // to gather afresh.
    current.swap(next);
    std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
  }
  SetInkFromColours(graphic);
  return graphic;
}

Graphic FitColour(const Graphic& graphic, int width, int height, bool crop) {
  const auto source_width = static_cast<std::size_t>(graphic.width_pixels);
  const auto source_height = static_cast<std::size_t>(graphic.height_rows);
  RgbRaster fitted{width, height, {}};
  if (crop) {
    // Centred: a larger side starts (difference / 2) in, a smaller one (difference / 2) on.
    const auto from = [](int target, int source, int at) {
      // Fitting 4 columns into 6 maps target column 0 to -1, 1 to 0 and 5 to 4; the callers skip
      // those outside the source. Cutting 5 down to 2 starts at column 1.
      return source >= target ? at + (source - target) / 2 : at - (target - source) / 2;
    };
    // Target pixels with no source keep this white, and ToPalette then gives them the palette
    // colour nearest to it.
    fitted.rgb.assign(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
    for (int y = 0; y < height; ++y) {
      const int source_y = from(height, graphic.height_rows, y);
      if (source_y < 0 || source_y >= graphic.height_rows) continue;
      for (int x = 0; x < width; ++x) {
        const int source_x = from(width, graphic.width_pixels, x);
        if (source_x < 0 || source_x >= graphic.width_pixels) continue;
        const PaletteColour colour = graphic.palette[graphic.ColourIndex(source_x, source_y)];
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x));
        fitted.rgb[at] = colour.red;
        fitted.rgb[at + 1] = colour.green;
        fitted.rgb[at + 2] = colour.blue;
      }
    }
  } else {
    // Each channel goes through the grey scaler as a raster of its own. All three have the same
    // size, so equal positions belong to the same pixel when they are interleaved again.
    std::array<GreyRaster, 3> channels;
    for (std::size_t c = 0; c < 3; ++c) {
      GreyRaster channel{graphic.width_pixels, graphic.height_rows, {}};
      channel.luminance.reserve(source_width * source_height);
      for (const std::uint8_t index : graphic.colours) {
        const PaletteColour& colour = graphic.palette[index];
        channel.luminance.push_back(c == 0 ? colour.red : c == 1 ? colour.green : colour.blue);
      }
      channels[c] = ScaleToFit(channel, width, height);
    }
    fitted.width = channels[0].width;
    fitted.height = channels[0].height;
    fitted.rgb.reserve(3 * channels[0].luminance.size());
    for (std::size_t i = 0; i < channels[0].luminance.size(); ++i) {
      for (const GreyRaster& channel : channels) fitted.rgb.push_back(channel.luminance[i]);
    }
  }
  // Cropped colours match their palette entry at distance 0. Scaling can mix colours: half red and
  // half blue gives about (128, 0, 128), which becomes purple in the Print Shop GS palette.
  Graphic result = ToPalette(fitted, graphic.palette, false);
  result.name = graphic.name;
  return result;
}

}  // namespace meldix::imaging

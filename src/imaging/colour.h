#pragma once
// Colour graphics: the Print Shop GS palette, the luminance of a colour, and the steps between
// colour and monochrome: a colour graphic made ink by a luminance threshold, and an RGB raster
// mapped to the nearest colours of a palette (with error diffusion if asked). Pure code.
// Depends on graphic.h and raster.h.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::imaging {

// The eight colours of Print Shop GS, indexed by a pixel's three plane bits as the number
// 4 x yellow + 2 x magenta + cyan (as read from an emulator's screen).
inline constexpr std::array<PaletteColour, 8> kPrintShopGsPalette{{
    {0xFF, 0xFF, 0xFF},  // 000 white
    {0x00, 0x00, 0xFF},  // 001 blue
    {0xFF, 0x00, 0x00},  // 010 red
    {0xCC, 0x00, 0xCC},  // 011 purple
    {0xFF, 0xFF, 0x00},  // 100 yellow
    {0x00, 0xFF, 0x00},  // 101 green
    {0xFF, 0x66, 0x00},  // 110 orange
    {0x00, 0x00, 0x00},  // 111 black
}};
inline constexpr std::uint8_t kPrintShopGsWhite = 0;
inline constexpr std::uint8_t kPrintShopGsBlack = 7;

// The luminance of a colour, 0 (black) to 255 (white): the Rec. 709 weights on linear light,
// encoded back to sRGB and rounded, as libpng makes a colour PNG grey (so a colour graphic
// falls to ink as the same picture would through a PNG). White 255, yellow 247, green 220,
// orange 151, red 127, purple 115, blue 76, black 0.
int Luminance(PaletteColour colour);
inline constexpr int kWhiteLuminance = 255;

// The luminance of each pixel of a colour graphic (for Threshold or Dither of raster.h); of a
// monochrome one, ToGrey's.
GreyRaster LuminanceRaster(const Graphic& graphic);
// The monochrome graphic of a colour one: ink where a pixel's colour has a luminance below
// `threshold` (0: no ink; 256: all ink); its size and name kept, rows of whole bytes, the
// bits beyond the width clear, no colours. A monochrome graphic comes back as it is.
Graphic ThresholdColour(const Graphic& graphic, int threshold);
// The monochrome graphic of a colour one as --threshold or --dither make it, by the
// luminance of its colours: ThresholdColour at the rule's threshold, or the luminance
// diffused (Dither of raster.h). Its name kept. A monochrome graphic comes back as it is.
Graphic InkByLuminance(const Graphic& graphic, InkRule rule);
// Sets `graphic`'s rows from its colours: every colour but white is ink (the ink a colour
// graphic carries for monochrome readers), so that no colour region turns into paper, as a
// light one (yellow, orange) would below half luminance. REQUIRES: graphic.IsColour().
void SetInkFromColours(Graphic& graphic);

// The index of `palette`'s colour nearest `colour`: the least sum of squared differences of
// red, green and blue, the lower index on a tie. REQUIRES: palette not empty.
std::uint8_t NearestColour(std::span<const PaletteColour> palette, PaletteColour colour);

// Red, green and blue, 0-255 each in the sRGB encoding, a pixel after another, row after row.
struct RgbRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 x width x height
  // A raster that a reader scaled while it decoded: the picture's own size; else 0 x 0.
  int source_width = 0;
  int source_height = 0;
};

// The colour graphic of `raster` over `palette`: each pixel the palette's nearest colour
// (NearestColour), or with
// `diffuse` Floyd-Steinberg error diffusion of each of red, green and blue over the palette
// (the same weights and order as Dither in raster.h, the value clamped to 0-255 before the
// choice). Rows set as SetInkFromColours sets them; an empty name.
// REQUIRES: palette not empty; raster.rgb holds 3 x width x height.
Graphic ToPalette(const RgbRaster& raster, std::span<const PaletteColour> palette, bool diffuse);

// The colours of a picture gathered as its reader decodes it, pixel by pixel in any order, into
// a colour graphic of the picture's own palette: a picture that carries colour is a colour
// source for every command (sheets, SVG and PNG keep its colours; monochrome kinds take its
// ink as SetInkFromColours makes it). A picture gives none when all its pixels are grey (black
// and white included: it stays the grey picture it is), when it has more than 256 colours (a
// photograph: it stays grey too), or more than kMostCollectedPixels pixels; nothing is held
// for it once that is known.
class ColourCollector {
 public:
  static constexpr std::uint64_t kMostCollectedPixels = std::uint64_t{1} << 24;
  // REQUIRES: width, height >= 0.
  ColourCollector(int width, int height);
  // Whether the picture may still give a colour graphic: false once it cannot.
  bool Collecting() const { return collecting_; }
  // Every pixel is one of `palette`'s colours: when they are all greys, no colour graphic can
  // come, and nothing is collected (a grey picture costs no look-up a pixel).
  void OnlyFrom(std::span<const PaletteColour> palette);
  // Pixel x of row y. REQUIRES: 0 <= x < width, 0 <= y < height; every pixel set before Finish.
  void Add(int x, int y, PaletteColour colour) {
    if (!collecting_) return;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(x);
    if (has_last_ && colour == last_colour_) {
      indices_[at] = last_index_;
      return;
    }
    AddNew(at, colour);
  }
  // The colour graphic, its palette in the order the colours were first met, its rows as
  // SetInkFromColours sets them; an empty name. None as the class comment says.
  std::optional<Graphic> Finish();

 private:
  void AddNew(std::size_t at, PaletteColour colour);
  void GiveUp();

  // The table of the colours met: a slot's colour as 0xRRGGBB (or kEmptySlot) and its index.
  static constexpr int kSlotBits = 9;
  static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;

  int width_ = 0;
  int height_ = 0;
  bool collecting_ = false;
  bool any_colour_ = false;
  // The colour of the pixel added last and its index: runs of one colour take no look-up.
  bool has_last_ = false;
  PaletteColour last_colour_ = {};
  std::uint8_t last_index_ = 0;
  std::vector<PaletteColour> palette_;
  std::vector<std::uint8_t> indices_;
  std::array<std::uint32_t, std::size_t{1} << kSlotBits> slot_colours_{};
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slot_indices_{};
};

// A colour graphic made to fit a box of `width` x `height` (--fit), its colours kept: scaled
// as ScaleToFit scales grey (raster.h), each of red, green and blue, then each pixel the
// nearest colour of its palette; or cropped as CropToFit crops, the padding white. Its rows
// as SetInkFromColours sets them; the name kept.
// REQUIRES: graphic.IsColour(); width, height >= 1.
Graphic FitColour(const Graphic& graphic, int width, int height, bool crop);

}  // namespace meldix::imaging

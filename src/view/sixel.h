#pragma once
// Pixels for terminals that draw them: a monochrome or colour picture as one sixel image (DEC's
// device-control string of six-row bands). Pure code; depends on the formats layer only.

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/graphic.h"

namespace meldix::view {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// `pixels` (as PreparePixels gives them) as a sixel image with raster attributes of its exact
// size. With `ink` (the terminal's foreground colour, as the terminal reports it) only the ink
// is drawn, in that colour, and paper stays transparent: the picture takes the terminal's own
// colours. Without it the colours cannot be matched, so ink is black and paper drawn white.
// A colour graphic (Graphic::IsColour) is drawn in its own colours, a register each, every
// pixel drawn. The image ends with the string terminator; the cursor is then the terminal's
// to place.
std::string EncodeSixel(const imaging::Graphic& pixels, const std::optional<Rgb>& ink);

}  // namespace meldix::view

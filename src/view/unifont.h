#pragma once
// The bitmap font of contact sheets: the glyphs of GNU Unifont (8 or 16 pixels wide, 16 high)
// that names and titles can need, compiled in from the Debian package's .hex file at build time
// (see unifont_subset.cc). Depends on the standard library only.

#include <cstddef>
#include <cstdint>

namespace meldix::view {

inline constexpr int kUnifontHeightPixels = 16;

struct UnifontGlyph {
  char32_t code_point;
  std::uint8_t width_pixels;  // 8 or 16
  // 16 rows, top first, of width_pixels / 8 bytes; the most significant bit is the leftmost.
  std::uint8_t bits[32];
};

// Sorted by code point, as the .hex file is.
extern const UnifontGlyph kUnifontGlyphs[];
extern const std::size_t kUnifontGlyphCount;

// The glyph of `code_point`, or the replacement character's when the font subset has none.
const UnifontGlyph& FindGlyph(char32_t code_point);

}  // namespace meldix::view

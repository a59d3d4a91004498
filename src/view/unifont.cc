/*
 * Finds glyphs by binary search, so the table must stay sorted by code point.
 */
#include "view/unifont.h"

#include <algorithm>

namespace meldix::view {

const UnifontGlyph& FindGlyph(char32_t code_point) {
  const UnifontGlyph* begin = kUnifontGlyphs;
  const UnifontGlyph* end = kUnifontGlyphs + kUnifontGlyphCount;
  auto by_code_point = [](const UnifontGlyph& glyph, char32_t c) { return glyph.code_point < c; };
  const UnifontGlyph* found = std::lower_bound(begin, end, code_point, by_code_point);
  if (found != end && found->code_point == code_point) return *found;
  // Needs no check for the end: the build step fails when the font lacks U+FFFD.
  return *std::lower_bound(begin, end, U'\uFFFD', by_code_point);
}

}  // namespace meldix::view

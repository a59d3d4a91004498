#pragma once
// Monochrome pictures made of other pictures: a blank page of paper and the graphics (each pixel
// enlarged to a block) and font glyphs put on it. The galleries of sixel images and the contact
// sheets are drawn this way. Pure code; depends on the formats layer and the font.

#include "imaging/graphic.h"
#include "view/unifont.h"

namespace meldix::view {

// A graphic of `width` x `height` pixels of paper, bytes a row as its width needs.
imaging::Graphic BlankPixels(int width, int height);

// Puts the ink of `source` (as PreparePixels gives it) on `page` with its top left pixel at
// (`x`, `y`), each pixel a block `scale_x` wide and `scale_y` high. Ink only: paper leaves the
// page as it is. REQUIRES: the enlarged source lies within the page.
void PutPixels(imaging::Graphic& page, const imaging::Graphic& source, int x, int y, int scale_x,
               int scale_y);

// Puts `glyph` on `page` with its top left at (`x`, `y`), each font pixel `scale` x `scale`.
// REQUIRES: the enlarged glyph lies within the page.
void PutGlyph(imaging::Graphic& page, const UnifontGlyph& glyph, int x, int y, int scale);

}  // namespace meldix::view

#pragma once
// The sample pictures as the program's graphics, for the tools and tests that hand them to its
// writers directly. Header only; depends on sample_pictures.h and formats/graphic.h.

#include "imaging/graphic.h"
#include "sample_pictures.h"

namespace meldix::tools {

inline imaging::Graphic GraphicOf(const Picture& picture) {
  imaging::Graphic graphic;
  graphic.name = picture.name;
  graphic.width_pixels = picture.bitmap.width_pixels();
  graphic.height_rows = picture.bitmap.height_rows();
  graphic.row_bytes = static_cast<std::size_t>(picture.bitmap.width_bytes());
  graphic.rows = picture.bitmap.Bytes();
  return graphic;
}

}  // namespace meldix::tools

#pragma once
// What the readers of pictures that may carry colour (GIF, BMP) give: a grey raster, whole or
// scaled while decoded, and the colours of a picture that carries a few
// (imaging::ColourCollector); and how such a read reaches a format row's sink. Pure code.

#include <optional>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

struct GreyOrColour {
  imaging::GreyRaster raster;
  std::optional<imaging::Graphic> colour;  // the picture at its own size, whatever the box
};

// `read` handed on: its colours when it carries them, else its grey; a refusal as a fault.
void SendGreyOrColour(base::Read<GreyOrColour> read, formats::ReadSink& sink);

}  // namespace meldix::pictures

#pragma once
// Graphics drawn at the shape their kind's own program prints them (--printed): a pixel of a
// Print Shop graphic is two dots wide and three tall on paper, so a sheet or a terminal that
// draws square pixels shows it as it came off the printer when each pixel is drawn as that many
// columns and rows. Pure code; depends on the formats layer only.

#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::view {

// `graphic` with each pixel `pixel.wide` columns and `pixel.tall` rows, its VisibleWidth taken
// (the stored bits past it dropped); a colour graphic's colours alike. The name, platform and
// origin are kept. REQUIRES: pixel.wide >= 1, pixel.tall >= 1.
imaging::Graphic AtPrintedShape(const imaging::Graphic& graphic, formats::PrintedPixel pixel);

}  // namespace meldix::view

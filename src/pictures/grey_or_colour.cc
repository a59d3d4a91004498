/*
 * Turns a picture reader's result into a single call on the sink, moving the chosen graphic or
 * raster out of it instead of copying.
 */
#include "pictures/grey_or_colour.h"

#include <utility>

namespace meldix::pictures {

void SendGreyOrColour(base::Read<GreyOrColour> read, formats::ReadSink& sink) {
  if (!read.image) {
    sink.Fault(base::Problem{false, std::move(read.problem)});
    return;
  }
  formats::ReadGraphic graphic;
  if (read.image->colour) {
    graphic.graphic = std::move(*read.image->colour);
  } else {
    graphic.grey = std::move(read.image->raster);
  }
  sink.Take(std::move(graphic));
}

}  // namespace meldix::pictures

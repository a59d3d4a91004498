#pragma once
// A graphic's ink as vector art, in pixels (one unit a pixel, x to the right, y down, the
// graphic's top left corner at 0, 0): exactly, as rectangles of merged runs, or traced into
// smooth outlines with potrace (closed curves of Bézier segments and corners, filled with the
// even-odd rule: holes are curves inside curves), a colour at a time. The writers of vector
// files (svg_graphic.h, pdf_graphic.h) draw these. Pure code on memory; depends on graphic.h
// and libpotrace.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/graphic.h"

namespace meldix::imaging {

// A run of ink `width` pixels long, the same in `height` rows one under the other.
struct InkRectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// The ink of `graphic` (VisibleWidth x height_rows, each row `row_repeat` times) as rectangles
// that cover it exactly and do not overlap: each row's runs, a run that repeats unchanged in the
// rows below it merged with them. In the order of their top left corners, row by row.
// REQUIRES: row_repeat >= 1.
std::vector<InkRectangle> InkRectangles(const Graphic& graphic, int row_repeat);
// The same rectangles in the same order, each handed to `take` as it is found, none held: for
// the largest graphics, whose rectangles would take more memory than the file they make.
void ForEachInkRectangle(const Graphic& graphic, int row_repeat,
                         const std::function<void(const InkRectangle&)>& take);

// One colour of a graphic's ink: the colour, and the pixels that have it as the ink of a
// monochrome graphic of the same size (VisibleWidth x height_rows, no name, no colours).
struct InkLayer {
  PaletteColour colour;
  Graphic ink;
};
// What a vector file draws of `graphic`, a path a layer, in order: of a monochrome graphic one
// layer, black, the graphic itself; of a colour graphic one a palette colour that a pixel shown
// has, in palette order, white left out (it is the paper).
std::vector<InkLayer> InkLayers(const Graphic& graphic);

// A coordinate or colour component as the vector files write it: at most three decimals, no
// trailing zeros, no exponent ("12", "3.5", "-0.125"; "-0" is "0").
void AppendDecimal(std::string& out, double value);

struct OutlinePoint {
  double x = 0;
  double y = 0;
};
// A cubic Bézier from the previous end through `control1` and `control2` to `end`, or a corner:
// a straight line to `control2` (the vertex) and another on to `end` (control1 unused).
struct OutlineSegment {
  bool corner = false;
  OutlinePoint control1;
  OutlinePoint control2;
  OutlinePoint end;
};
struct OutlineCurve {
  OutlinePoint start;
  std::vector<OutlineSegment> segments;  // the last ends at `start`
};

// potrace's knobs that matter for small art. Its defaults suit scans (they drop specks of up to
// 2 pixels and round every corner they can); clip-art of 88 x 52 pixels keeps its single-pixel
// dots and most of its corners.
struct TraceOptions {
  int turdsize = 0;       // specks of up to this many pixels are dropped
  double alphamax = 0.8;  // 0: only corners, 1.334: no corners; potrace's default is 1
};

// The ink as potrace's bitmap takes it: `words_a_line` 64-bit words a line, the leftmost pixel
// in a word's most significant bit, the bits past the width clear; line y is the graphic's row
// y / row_repeat, so the outlines come out in the graphic's own top-down rows.
struct InkWords {
  int width = 0;
  int height = 0;
  int words_a_line = 0;
  std::vector<std::uint64_t> words;
};
// REQUIRES: row_repeat >= 1.
InkWords InkWordsOf(const Graphic& graphic, int row_repeat);

// The ink of `graphic` (VisibleWidth x height_rows, each row `row_repeat` times) traced.
// Empty for a graphic without ink. Colour graphics are traced a colour at a time: a caller
// passes one graphic a colour, its ink being that colour's pixels.
// REQUIRES: row_repeat >= 1.
std::vector<OutlineCurve> TraceGraphic(const Graphic& graphic, int row_repeat,
                                       const TraceOptions& options);

}  // namespace meldix::imaging

#pragma once
// SVG files of graphics: one graphic as a picture that scales (its pixels exactly, or traced into
// smooth outlines), and the pieces every SVG the program writes is made of (text made valid XML,
// ink as path data). No script, no external reference, no font needed to draw the art. Pure code:
// bytes out. Depends on graphic.h and vector_art.h.

#include <string>
#include <string_view>

#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/vector_art.h"

namespace meldix::pictures {

// How a graphic becomes a vector file (SVG here, PDF in pdf_graphic.h).
struct VectorOptions {
  int row_repeat = 1;  // 2 for the look on paper (--aspect)
  std::string title;   // UTF-8: the graphic's name as shown; any byte may be in it
  bool trace = false;  // smooth outlines in place of pixels
  imaging::TraceOptions trace_options;
};

// `text` as XML character data or attribute text: markup characters escaped, and every byte
// that is not well-formed UTF-8 and every character XML forbids (controls other than tab, line
// feed and carriage return; surrogates; U+FFFE and U+FFFF) made U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

// Path data ("M x y h w v h h -w z", whole numbers) for `rectangles`, each coordinate times
// `scale_x` or `scale_y`, offset by (`x`, `y`).
void AppendRectanglesPath(std::string& out, const std::vector<imaging::InkRectangle>& rectangles,
                          int x, int y, int scale_x, int scale_y);
// The same for one rectangle.
void AppendRectanglePath(std::string& out, const imaging::InkRectangle& rectangle, int x, int y,
                         int scale_x, int scale_y);
// Path data (M, C, L, Z with three decimals) for `curves`, offset by (`x`, `y`).
void AppendOutlinePath(std::string& out, const std::vector<imaging::OutlineCurve>& curves, double x,
                       double y);

// The graphic as an SVG file: width, height and viewBox in pixels (VisibleWidth x height_rows x
// row_repeat), a <title> with options.title, a white background and the ink as a path a layer
// of imaging::InkLayers (a monochrome graphic's one black path; a colour graphic's one a colour):
// the merged runs of its pixels (drawn at one unit a pixel it is the graphic exactly) or, with
// options.trace, its potrace outline (even-odd), traced a colour at a time.
// REQUIRES: options.row_repeat >= 1.
std::string WriteSvgGraphic(const imaging::Graphic& graphic, const VectorOptions& options);

// The row of SVG pictures (formats/format.h).
extern const formats::Format kSvgFormat;

}  // namespace meldix::pictures

/*
 * Turns a bitmap graphic into SVG text, as exact pixel rectangles or as traced curves, and
 * supplies the escaping and path-data pieces used for that. WriteSvgGraphic splits the graphic
 * into ink layers, opens a path element for each, lets the rectangle or outline functions append
 * its data, and closes it. Everything is appended to one string, so the order of the calls is the
 * order in the document. WriteSvgFile adapts this to the format table, where kSvgFormat has a
 * writer and no reader.
 */
#include "pictures/svg_graphic.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "formats/format.h"

namespace meldix::pictures {
namespace {

// XML 1.0 bars characters outside these ranges even as numeric references, so escaping one would
// still leave a file that parsers reject; it has to be replaced.
bool AllowedInXml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendPoint(std::string& out, const imaging::OutlinePoint& point, double x, double y) {
  imaging::AppendDecimal(out, x + point.x);
  out += ' ';
  imaging::AppendDecimal(out, y + point.y);
}

// What the <path> elements of `layers`' rectangles take, at most.
std::size_t RectanglesBytes(const std::vector<imaging::InkLayer>& layers, int row_repeat) {
  std::size_t bytes = 16;  // "</svg>\n"
  std::string piece;
  for (const imaging::InkLayer& layer : layers) {
    // Untraced, the element takes 28 bytes besides its data (24 before, 4 after), so 64 leaves
    // room.
    bytes += 64;  // the element around the path data
    imaging::ForEachInkRectangle(layer.ink, row_repeat,
                                 [&](const imaging::InkRectangle& rectangle) {
                                   piece.clear();
                                   // Offset and scale must match the writing pass in
                                   // WriteSvgGraphic, or the digits counted here differ from those
                                   // written.
                                   AppendRectanglePath(piece, rectangle, 0, 0, 1, 1);
                                   bytes += piece.size();
                                 });
  }
  return bytes;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
  base::AppendMarkupText(out, text, AllowedInXml, "&apos;");
}

// Draws top, right and bottom edges relative to the top left corner; 'z' closes the left one. Only
// the position takes the offset: x = 10, rectangle.x = 3, width 2 and scale_x 2 give M16, h4 and
// h-4.
void AppendRectanglePath(std::string& out, const imaging::InkRectangle& rectangle, int x, int y,
                         int scale_x, int scale_y) {
  const int width = rectangle.width * scale_x;
  out += 'M';
  out += std::to_string(x + rectangle.x * scale_x);
  out += ' ';
  out += std::to_string(y + rectangle.y * scale_y);
  out += 'h';
  out += std::to_string(width);
  out += 'v';
  out += std::to_string(rectangle.height * scale_y);
  out += 'h';
  out += std::to_string(-width);
  out += 'z';
}

void AppendRectanglesPath(std::string& out, const std::vector<imaging::InkRectangle>& rectangles,
                          int x, int y, int scale_x, int scale_y) {
  for (const imaging::InkRectangle& rectangle : rectangles) {
    AppendRectanglePath(out, rectangle, x, y, scale_x, scale_y);
  }
}

void AppendOutlinePath(std::string& out, const std::vector<imaging::OutlineCurve>& curves, double x,
                       double y) {
  for (const imaging::OutlineCurve& curve : curves) {
    out += 'M';
    AppendPoint(out, curve.start, x, y);
    for (const imaging::OutlineSegment& segment : curve.segments) {
      // A corner is two straight lines, to control2 and on to the end; control1 is not used. The
      // second point needs no letter, since SVG repeats the L.
      if (segment.corner) {
        out += 'L';
        AppendPoint(out, segment.control2, x, y);
        out += ' ';
        AppendPoint(out, segment.end, x, y);
      } else {
        out += 'C';
        AppendPoint(out, segment.control1, x, y);
        out += ' ';
        AppendPoint(out, segment.control2, x, y);
        out += ' ';
        AppendPoint(out, segment.end, x, y);
      }
    }
    // Each curve closes as its own subpath, so a border and its hole can share one path element.
    out += 'Z';
  }
}

std::string WriteSvgGraphic(const imaging::Graphic& graphic, const VectorOptions& options) {
  const int width = graphic.VisibleWidth();
  const int height = graphic.height_rows * options.row_repeat;
  const std::string width_text = std::to_string(width);
  const std::string height_text = std::to_string(height);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width_text + "\" height=\"" +
         height_text + "\" viewBox=\"0 0 " + width_text + ' ' + height_text + '"';
  // Pixels are squares with sharp edges; outlines are smooth and drawn with anti-aliasing.
  if (!options.trace) out += " shape-rendering=\"crispEdges\"";
  out += ">\n<title>";
  AppendXmlText(out, options.title);
  // SVG paints in document order, so the white paper has to come before the ink.
  out += "</title>\n<rect width=\"" + width_text + "\" height=\"" + height_text +
         "\" fill=\"#ffffff\"/>\n";
  // Each layer's path is written straight into the file, and the file's size is known before
  // (each rectangle made twice), so that the largest graphics are held once.
  const std::vector<imaging::InkLayer> layers = imaging::InkLayers(graphic);
  if (!options.trace) out.reserve(out.size() + RectanglesBytes(layers, options.row_repeat));
  for (const imaging::InkLayer& layer : layers) {
    const std::size_t layer_at = out.size();
    char fill[8];
    // '#', six hex digits and the terminating null fill the 8 bytes exactly.
    std::snprintf(fill, sizeof fill, "#%02x%02x%02x", layer.colour.red, layer.colour.green,
                  layer.colour.blue);
    out += "<path fill=\"";
    out += fill;
    out += '"';
    // With even-odd filling, an outline inside another leaves a hole whichever way the two run.
    if (options.trace) out += " fill-rule=\"evenodd\"";
    out += " d=\"";
    const std::size_t data_at = out.size();
    if (options.trace) {
      AppendOutlinePath(
          out, imaging::TraceGraphic(layer.ink, options.row_repeat, options.trace_options), 0, 0);
    } else {
      imaging::ForEachInkRectangle(layer.ink, options.row_repeat,
                                   [&out](const imaging::InkRectangle& rectangle) {
                                     // Scale 1 because ForEachInkRectangle has already applied
                                     // row_repeat; scaling here too would stretch the rows twice.
                                     AppendRectanglePath(out, rectangle, 0, 0, 1, 1);
                                   });
    }
    if (out.size() == data_at) {
      // Cuts back to before the element was opened, and `continue` skips its closing text.
      out.resize(layer_at);  // no ink: no path
      continue;
    }
    out += "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

namespace {

// ---- The row: written only. ----

std::string WriteSvgFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  // Filled by position, so the order must stay that of VectorOptions' fields.
  return WriteSvgGraphic(graphic, {options.row_repeat, std::string(options.title), options.trace,
                                   options.trace_options});
}

constexpr std::array<std::string_view, 1> kSvgExtensions{"svg"};
constexpr formats::Writer kSvgWriter{.picture = WriteSvgFile, .keeps_colour = true, .traces = true};

}  // namespace

// The header's extern declaration gives this constant external linkage; constexpr alone would keep
// it local to this source file.
constexpr formats::Format kSvgFormat{
    .key = "svg",
    .title = "SVG",
    .files = {.extensions = kSvgExtensions},
    .naming = {.written_extension = ".svg"},
    .writer = &kSvgWriter,
};

}  // namespace meldix::pictures

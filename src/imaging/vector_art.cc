/*
 * Turns a graphic's pixels into vector shapes, either curves that potrace traces around the ink or
 * rectangles that cover the ink exactly. A colour graphic is first split into one ink graphic per
 * colour, and each of those can then be measured or traced like a black one. Tracing starts from
 * the bitmap packed by InkWordsOf, which the budget measure in trace_work.cc also uses, so both
 * see the same bits. No state is kept between calls.
 */
#include "imaging/vector_art.h"

#include <potracelib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>

namespace meldix::imaging {
namespace {

// potrace's words are the bitmap's words.
static_assert(std::is_same_v<potrace_word, std::uint64_t>);
constexpr int kWordBits = 64;

struct ParamDeleter {
  void operator()(potrace_param_t* param) const { potrace_param_free(param); }
};
// The state owns the path list that TraceGraphic walks, so it is freed only after the curves have
// been copied out, or when a failed trace throws.
struct StateDeleter {
  void operator()(potrace_state_t* state) const { potrace_state_free(state); }
};

OutlinePoint PointOf(const potrace_dpoint_t& point) { return {point.x, point.y}; }

}  // namespace

// Colour graphics take three passes: mark the palette indices in use, number a layer for each,
// then set each pixel's bit in its layer. Layers come out in palette order, and two equal colours
// at different indices stay separate layers.
std::vector<InkLayer> InkLayers(const Graphic& graphic) {
  std::vector<InkLayer> layers;
  if (!graphic.IsColour()) {
    layers.push_back({PaletteColour{0, 0, 0}, graphic});
    return layers;
  }
  const int width = graphic.VisibleWidth();
  const std::size_t row_bytes = (static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
  // The layer of each palette index: -1 for none (white, or no pixel shown has it).
  std::vector<int> layer_of(graphic.palette.size(), -1);
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < width; ++x) layer_of[graphic.ColourIndex(x, y)] = 0;
  }
  for (std::size_t index = 0; index < layer_of.size(); ++index) {
    if (layer_of[index] < 0 || graphic.palette[index] == PaletteColour{0xFF, 0xFF, 0xFF}) {
      layer_of[index] = -1;
      continue;
    }
    // Taken before the push_back below, so it is the position this layer is about to get.
    layer_of[index] = static_cast<int>(layers.size());
    InkLayer layer{graphic.palette[index], Graphic{}};
    layer.ink.width_pixels = width;
    layer.ink.height_rows = graphic.height_rows;
    layer.ink.row_bytes = row_bytes;
    layer.ink.rows.assign(row_bytes * static_cast<std::size_t>(graphic.height_rows), '\0');
    layers.push_back(std::move(layer));
  }
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const int layer = layer_of[graphic.ColourIndex(x, y)];
      if (layer < 0) continue;
      char& byte =
          layers[static_cast<std::size_t>(layer)]
              .ink.rows[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) / 8];
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
    }
  }
  return layers;
}

void AppendDecimal(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  // Three decimals are always printed, so stripping zeros stops at the point at the latest: 100
  // goes from "100.000" to "100." to "100".
  std::string number(text);
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  // A small negative such as -0.0004 rounds to "-0.000" and is stripped to "-0".
  if (number == "-0") number = "0";
  out += number;
}

namespace {

// Whether row `row` has the run of ink from `begin` to `end` (not included) as a whole run:
// ink all along it, and paper (or the edge) on either side.
bool HasRun(const Graphic& graphic, int width, int row, int begin, int end) {
  if ((begin > 0 && graphic.Ink(begin - 1, row)) || (end < width && graphic.Ink(end, row))) {
    return false;
  }
  for (int x = begin; x < end; ++x) {
    if (!graphic.Ink(x, row)) return false;
  }
  return true;
}

}  // namespace

// Rectangles are handed over by top row, then left to right, and no pixel of ink is in two of
// them.
void ForEachInkRectangle(const Graphic& graphic, int row_repeat,
                         const std::function<void(const InkRectangle&)>& take) {
  const int width = graphic.VisibleWidth();
  for (int row = 0; row < graphic.height_rows; ++row) {
    int column = 0;
    while (column < width) {
      if (!graphic.Ink(column, row)) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < width && graphic.Ink(end, row)) ++end;
      // A run that the row above has too belongs to the rectangle above.
      if (row == 0 || !HasRun(graphic, width, row - 1, column, end)) {
        int below = row + 1;
        while (below < graphic.height_rows && HasRun(graphic, width, below, column, end)) ++below;
        // A run in rows 2 to 4 leaves `below` at 5; with row_repeat 2 it becomes a rectangle at y
        // 4, 6 high.
        take({column, row * row_repeat, end - column, (below - row) * row_repeat});
      }
      column = end;
    }
  }
}

std::vector<InkRectangle> InkRectangles(const Graphic& graphic, int row_repeat) {
  std::vector<InkRectangle> rectangles;
  ForEachInkRectangle(graphic, row_repeat,
                      [&](const InkRectangle& rectangle) { rectangles.push_back(rectangle); });
  return rectangles;
}

InkWords InkWordsOf(const Graphic& graphic, int row_repeat) {
  InkWords ink;
  ink.width = std::max(graphic.VisibleWidth(), 0);
  ink.height = std::max(graphic.height_rows * row_repeat, 0);
  // Rounded up to whole words: a width of 65 takes two.
  ink.words_a_line = (ink.width + kWordBits - 1) / kWordBits;
  ink.words.assign(
      static_cast<std::size_t>(ink.words_a_line) * static_cast<std::size_t>(ink.height), 0);
  for (int y = 0; y < ink.height; ++y) {
    std::uint64_t* line =
        &ink.words[static_cast<std::size_t>(y) * static_cast<std::size_t>(ink.words_a_line)];
    for (int x = 0; x < ink.width; ++x) {
      if (graphic.Ink(x, y / row_repeat)) {
        // Column 70 is bit 57 of the second word. Bits past the width stay zero, and FindNext in
        // trace_work.cc needs that: in a nonzero word it steps on until it meets ink within the
        // width.
        line[x / kWordBits] |= std::uint64_t{1} << (kWordBits - 1 - x % kWordBits);
      }
    }
  }
  return ink;
}

std::vector<OutlineCurve> TraceGraphic(const Graphic& graphic, int row_repeat,
                                       const TraceOptions& options) {
  std::vector<OutlineCurve> curves;
  InkWords ink = InkWordsOf(graphic, row_repeat);
  if (ink.width <= 0 || ink.height <= 0) return curves;
  potrace_bitmap_t bitmap;
  bitmap.w = ink.width;
  bitmap.h = ink.height;
  bitmap.dy = ink.words_a_line;
  // The bitmap only borrows these words, so `ink` must outlive the potrace_trace call.
  bitmap.map = ink.words.data();

  std::unique_ptr<potrace_param_t, ParamDeleter> param(potrace_param_default());
  if (param == nullptr) throw std::bad_alloc();
  param->turdsize = options.turdsize;
  param->alphamax = options.alphamax;
  std::unique_ptr<potrace_state_t, StateDeleter> state(potrace_trace(param.get(), &bitmap));
  // potrace fails only when it runs out of memory.
  if (state == nullptr || state->status != POTRACE_STATUS_OK) throw std::bad_alloc();

  for (const potrace_path_t* path = state->plist; path != nullptr; path = path->next) {
    const potrace_curve_t& curve = path->curve;
    if (curve.n <= 0) continue;
    OutlineCurve outline;
    // The curve is closed, so it starts where its last segment ends.
    outline.start = PointOf(curve.c[curve.n - 1][2]);
    for (int i = 0; i < curve.n; ++i) {
      OutlineSegment segment;
      segment.corner = curve.tag[i] == POTRACE_CORNER;
      // potrace leaves the first point of a corner unused; the second is the corner's tip.
      if (!segment.corner) segment.control1 = PointOf(curve.c[i][0]);
      segment.control2 = PointOf(curve.c[i][1]);
      segment.end = PointOf(curve.c[i][2]);
      outline.segments.push_back(segment);
    }
    curves.push_back(std::move(outline));
  }
  return curves;
}

}  // namespace meldix::imaging

#include "imaging/vector_art.h"

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>

namespace meldix::imaging {
namespace {

constexpr int kWordBits = static_cast<int>(sizeof(potrace_word) * CHAR_BIT);

struct ParamDeleter {
  void operator()(potrace_param_t* param) const { potrace_param_free(param); }
};
struct StateDeleter {
  void operator()(potrace_state_t* state) const { potrace_state_free(state); }
};

OutlinePoint PointOf(const potrace_dpoint_t& point) { return {point.x, point.y}; }

}  // namespace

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
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
    }
  }
  return layers;
}

void AppendDecimal(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string number(text);
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  if (number == "-0") number = "0";
  out += number;
}

std::vector<InkRectangle> InkRectangles(const Graphic& graphic, int row_repeat) {
  const int width = graphic.VisibleWidth();
  std::vector<InkRectangle> done;
  // The rectangles still growing: those whose run was in the row above, in the order of x.
  std::vector<InkRectangle> open;
  std::vector<InkRectangle> next;
  for (int row = 0; row <= graphic.height_rows; ++row) {
    next.clear();
    std::size_t at = 0;  // the first open rectangle not left of the run
    int column = 0;
    while (row < graphic.height_rows && column < width) {
      if (!graphic.Ink(column, row)) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < width && graphic.Ink(end, row)) ++end;
      while (at < open.size() && open[at].x < column) done.push_back(open[at++]);
      if (at < open.size() && open[at].x == column && open[at].width == end - column) {
        InkRectangle grown = open[at++];
        grown.height += row_repeat;
        next.push_back(grown);
      } else {
        next.push_back({column, row * row_repeat, end - column, row_repeat});
      }
      column = end;
    }
    while (at < open.size()) done.push_back(open[at++]);
    open.swap(next);
  }
  std::sort(done.begin(), done.end(), [](const InkRectangle& a, const InkRectangle& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return done;
}

std::vector<OutlineCurve> TraceGraphic(const Graphic& graphic, int row_repeat,
                                       const TraceOptions& options) {
  const int width = graphic.VisibleWidth();
  const int height = graphic.height_rows * row_repeat;
  std::vector<OutlineCurve> curves;
  if (width <= 0 || height <= 0) return curves;

  // potrace's bitmap: words a line, the leftmost pixel in the word's most significant bit. Its
  // line 0 is taken as y = 0, so the outline comes out in the graphic's own top-down rows.
  const int words_a_line = (width + kWordBits - 1) / kWordBits;
  std::vector<potrace_word> map(static_cast<std::size_t>(words_a_line) *
                                static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    potrace_word* line = &map[static_cast<std::size_t>(y) * static_cast<std::size_t>(words_a_line)];
    for (int x = 0; x < width; ++x) {
      if (graphic.Ink(x, y / row_repeat)) {
        line[x / kWordBits] |= potrace_word{1} << (kWordBits - 1 - x % kWordBits);
      }
    }
  }
  potrace_bitmap_t bitmap;
  bitmap.w = width;
  bitmap.h = height;
  bitmap.dy = words_a_line;
  bitmap.map = map.data();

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
    outline.start = PointOf(curve.c[curve.n - 1][2]);
    for (int i = 0; i < curve.n; ++i) {
      OutlineSegment segment;
      segment.corner = curve.tag[i] == POTRACE_CORNER;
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

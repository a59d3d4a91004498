#include "imaging/trace_work.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "imaging/vector_art.h"
#include "support/formats_test_support.h"
#include "support/pixel_pattern.h"

namespace meldix::imaging {
namespace {

// A graphic of `width` x `height` whose ink is where `ink(x, y)` says.
Graphic Made(int width, int height, const std::function<bool(int, int)>& ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += ink(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return meldix::testing::PatternGraphic(rows);
}

bool Checkerboard(int x, int y) { return (x + y) % 2 == 0; }

// Pixels of ink at random, half of them: a fixed generator, so that every run sees the same.
Graphic Noise(int width, int height) {
  std::uint32_t state = 12345;
  std::vector<bool> ink;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245U + 12345U;
    ink.push_back(((state >> 16) & 1) != 0);
  }
  return Made(width, height,
              [&](int x, int y) { return ink[static_cast<std::size_t>(y * width + x)]; });
}

// The measure follows the outlines potrace traces: the same number of them, where two pixels
// of ink meet diagonally too (each turn there decided by the colours around it), holes and
// specks left out included.
TEST(MeasureTrace, CountsTheOutlinesPotraceTraces) {
  struct Case {
    std::string what;
    Graphic graphic;
    int turdsize;
  };
  const Case cases[] = {
      {"a ring", formats::Drawn({"######", "#....#", "#.##.#", "#....#", "######"}), 0},
      {"diagonal neighbours", formats::Drawn({"#..#", ".##.", ".##.", "#..#"}), 0},
      {"a checkerboard", Made(40, 24, Checkerboard), 0},
      {"a long checkerboard", Made(200, 7, Checkerboard), 0},
      {"dots", Made(30, 30, [](int x, int y) { return x % 3 == 0 && y % 2 == 0; }), 0},
      {"dots left out as specks",
       Made(30, 30, [](int x, int y) { return x % 3 == 0 && y % 2 == 0; }), 2},
      {"noise", Noise(64, 48), 0},
      {"noise without specks", Noise(64, 48), 3},
      {"stripes", Made(100, 60, [](int x, int y) { return (x + 2 * y) / 3 % 2 == 0; }), 0},
      {"nothing", formats::Drawn({"....", "...."}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceOptions options;
    options.turdsize = c.turdsize;
    for (const int row_repeat : {1, 2}) {
      const TraceWork work = MeasureTrace(c.graphic, row_repeat, options);
      EXPECT_FALSE(work.over_budget);
      EXPECT_EQ(work.outlines, TraceGraphic(c.graphic, row_repeat, options).size());
    }
  }
}

TEST(TraceBudget, LetsClipArtThroughAndStopsAtOutlinesTooIntricate) {
  // The largest PrintMaster graphic: drawn art traces, a checkerboard would take potrace
  // minutes, dots (each its own outline) hundreds of megabytes.
  const Graphic banner = Made(2040, 255, [](int x, int y) {
    const int dx = x % 200 - 100;
    const int dy = y - 127;
    return dx * dx + dy * dy * 4 < 90 * 90 && dx * dx + dy * dy * 4 > 60 * 60;
  });
  EXPECT_EQ(TraceBudgetProblem(banner, 1, TraceOptions{}), "");
  EXPECT_EQ(TraceBudgetProblem(banner, 2, TraceOptions{}), "");
  struct Case {
    std::string what;
    Graphic graphic;
    std::string problem;
  };
  const Case cases[] = {
      {"a checkerboard", Made(2040, 255, Checkerboard),
       "its outlines are too intricate to trace (outlines that would take too long to smooth)"},
      {"blocks", Made(1300, 1200, [](int x, int y) { return x % 12 < 10 && y % 12 < 10; }),
       "its outlines are too intricate to trace (more than 400,000 points of outline)"},
      // Outlines side by side, each compared with all the others while potrace nests them.
      {"a line of dots", Made(40000, 1, Checkerboard),
       "its outlines are too intricate to trace (outlines that would take too long to smooth)"},
      {"a thin checkerboard", Made(4096, 30, Checkerboard),
       "its outlines are too intricate to trace (outlines that would take too long to smooth)"},
      {"dots", Made(1000, 100, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; }),
       "its outlines are too intricate to trace (more than 20,000 outlines)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TraceBudgetProblem(c.graphic, 1, TraceOptions{}), c.problem);
  }
}

// The layers of a colour graphic share one budget.
TEST(TraceBudget, AddsTheColoursOfAGraphicUp) {
  Graphic graphic = Made(300, 300, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; });
  graphic.palette = {kPrintShopGsPalette.begin(), kPrintShopGsPalette.end()};
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < graphic.width_pixels; ++x) {
      // Black and blue dots in turn, 11,250 each: within the budget alone, over it together.
      graphic.colours.push_back(graphic.Ink(x, y) ? (x % 4 == 0 ? 1 : 7) : 0);
    }
  }
  EXPECT_EQ(TraceBudgetProblem(graphic, 1, TraceOptions{}),
            "its outlines are too intricate to trace (more than 20,000 outlines)");
}

}  // namespace
}  // namespace meldix::imaging

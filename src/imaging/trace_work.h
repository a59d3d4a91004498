#pragma once
// What tracing a graphic with potrace will take, measured before potrace is asked: its outlines
// followed as potrace's decomposition follows them (the same turns at a corner where two pixels
// of ink meet diagonally, the same order, each outline's inside inverted once it is found), so
// that a graphic whose outlines would take potrace minutes or hundreds of megabytes (a
// checkerboard, a dithered grey, a field of dots) is known before it is traced. Pure code on
// memory; depends on graphic.h and vector_art.h.

#include <cstdint>
#include <string>

#include "imaging/graphic.h"
#include "imaging/vector_art.h"

namespace meldix::imaging {

// The budget of one graphic's tracing (all its colours together). potrace's memory grows with
// its outlines (some 3.5 KB an outline and 150 bytes a point of them); its time with the square
// of each outline's points where the outline runs straight (a long staircase of pixels: up to
// 4 ns a unit), and with the outlines it compares while it nests them (15 ns each, four units).
// Within these a graphic traces in under three seconds on one core and 100 MB.
inline constexpr std::uint64_t kMostTracedOutlines = 20000;
inline constexpr std::uint64_t kMostTracedPoints = 400000;
inline constexpr std::uint64_t kMostTraceWork = std::uint64_t{1} << 29;
inline constexpr std::uint64_t kWorkANestingComparison = 4;

// The outlines potrace would trace, as far as the measure went: it stops as soon as a budget
// is passed, so a graphic over it costs no more than the budget to measure.
struct TraceWork {
  std::uint64_t outlines = 0;
  std::uint64_t points = 0;  // the corners of pixels the outlines pass, in all
  // Each outline's points squared, and kWorkANestingComparison for each comparison of two
  // outlines, added up.
  std::uint64_t work = 0;
  bool over_budget = false;
};
// The outlines of `graphic`'s ink (VisibleWidth x height_rows, each row `row_repeat` times),
// those of no more area than options.turdsize left out as potrace leaves them out.
// REQUIRES: row_repeat >= 1.
TraceWork MeasureTrace(const Graphic& graphic, int row_repeat, const TraceOptions& options);

// Empty when every layer of `graphic` (InkLayers) traces within the budget; otherwise why it
// is not traced ("its outlines are too intricate to trace: more than 400,000 points"), for a
// caller that writes its pixels instead. REQUIRES: row_repeat >= 1.
std::string TraceBudgetProblem(const Graphic& graphic, int row_repeat, const TraceOptions& options);

}  // namespace meldix::imaging

#include "imaging/trace_work.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/problem.h"

namespace meldix::imaging {
namespace {

constexpr int kWordBits = 64;

struct Point {
  int x = 0;
  int y = 0;
};

// potrace's decomposition replayed on a copy of the bitmap, in potrace's coordinates (x to the
// right, line y of the bitmap is y; a point is a corner between pixels; the pixel (x, y) lies
// between the points (x, y) and (x + 1, y + 1)), with its default turn policy (minority).
class OutlineFollower {
 public:
  explicit OutlineFollower(InkWords ink) : ink_(std::move(ink)) {}

  // The next outline's points, found from `*x`, `*y` on (the first line scanned down, as
  // potrace scans), its inside then inverted; false when no ink is left. `points` is cleared
  // first; an outline longer than `most_points` is cut there (and its inside left as it is).
  bool Next(int* x, int* y, std::vector<Point>* points, std::int64_t* area,
            std::uint64_t most_points) {
    if (!FindNext(x, y)) return false;
    Follow(*x, *y + 1, points, area, most_points);
    if (points->size() <= most_points) InvertInside(*points);
    return true;
  }

 private:
  bool Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= ink_.width || y >= ink_.height) return false;
    return ((Word(x, y) >> (kWordBits - 1 - x % kWordBits)) & 1) != 0;
  }
  const std::uint64_t& Word(int x, int y) const {
    return ink_.words[static_cast<std::size_t>(y) * static_cast<std::size_t>(ink_.words_a_line) +
                      static_cast<std::size_t>(x / kWordBits)];
  }
  std::uint64_t& Word(int x, int y) {
    return ink_.words[static_cast<std::size_t>(y) * static_cast<std::size_t>(ink_.words_a_line) +
                      static_cast<std::size_t>(x / kWordBits)];
  }

  // Whether ink is the majority in the rings of radius 2, 3 and 4 around the point (x, y): the
  // first ring that is not balanced decides; all balanced is not.
  bool Majority(int x, int y) const {
    for (int i = 2; i < 5; ++i) {
      int count = 0;
      for (int a = -i + 1; a <= i - 1; ++a) {
        count += Get(x + a, y + i - 1) ? 1 : -1;
        count += Get(x + i - 1, y + a - 1) ? 1 : -1;
        count += Get(x + a - 1, y - i) ? 1 : -1;
        count += Get(x - i, y + a) ? 1 : -1;
      }
      if (count != 0) return count > 0;
    }
    return false;
  }

  bool FindNext(int* x, int* y) const {
    int from = *x - *x % kWordBits;
    for (int line = *y; line >= 0; --line) {
      for (int column = from; column < ink_.width; column += kWordBits) {
        if (Word(column, line) == 0) continue;
        while (!Get(column, line)) ++column;
        *x = column;
        *y = line;
        return true;
      }
      from = 0;
    }
    return false;
  }

  void Follow(int x0, int y0, std::vector<Point>* points, std::int64_t* area,
              std::uint64_t most_points) const {
    points->clear();
    *area = 0;
    int x = x0;
    int y = y0;
    int dx = 0;
    int dy = -1;
    for (;;) {
      points->push_back({x, y});
      if (points->size() > most_points) return;
      x += dx;
      y += dy;
      *area += static_cast<std::int64_t>(x) * dy;
      if (x == x0 && y == y0) return;
      // The pixels ahead on the right (c) and on the left (d) of the way on.
      const bool c = Get(x + (dx + dy - 1) / 2, y + (dy - dx - 1) / 2);
      const bool d = Get(x + (dx - dy - 1) / 2, y + (dy + dx - 1) / 2);
      // Ink ahead on the right only is a corner where two pixels of ink meet diagonally: the
      // minority colour there is kept joined.
      const bool right = c && (d || !Majority(x, y));
      const bool left = !right && !d;
      const int turned = dx;
      if (right) {
        dx = dy;
        dy = -turned;
      } else if (left) {
        dx = -dy;
        dy = turned;
      }
    }
  }

  // Inverts the pixels of line y between columns x and `reference`.
  void InvertToReference(int x, int y, int reference) {
    int from = std::min(x, reference);
    const int to = std::max(x, reference);
    while (from < to) {
      const int bit = from % kWordBits;
      const int count = std::min(kWordBits - bit, to - from);
      const std::uint64_t run = count == kWordBits ? ~std::uint64_t{0}
                                                   : ((std::uint64_t{1} << count) - 1)
                                                         << (kWordBits - bit - count);
      Word(from, y) ^= run;
      from += count;
    }
  }
  void InvertInside(const std::vector<Point>& points) {
    if (points.empty()) return;
    const int reference = points.front().x - points.front().x % kWordBits;
    int last_y = points.back().y;
    for (const Point& point : points) {
      if (point.y == last_y) continue;
      InvertToReference(point.x, std::min(point.y, last_y), reference);
      last_y = point.y;
    }
  }

  InkWords ink_;
};

// How potrace nests the outlines it found (in the order found): each outline is compared with
// every later one that starts above its lowest point, until the first that does not. The
// outlines are `(start line, lowest line)`, the start lines in the order potrace scans (down).
std::uint64_t NestingComparisons(const std::vector<std::pair<int, int>>& outlines) {
  std::uint64_t comparisons = 0;
  for (auto outline = outlines.begin(); outline != outlines.end(); ++outline) {
    const int lowest = outline->second;
    const auto end = std::partition_point(outline + 1, outlines.end(),
                                          [&](const auto& later) { return later.first > lowest; });
    comparisons += static_cast<std::uint64_t>(end - (outline + 1));
  }
  return comparisons;
}

// Adds the outlines of one bitmap to `work`, stopping once a budget is passed.
void MeasureInk(InkWords ink, const TraceOptions& options, TraceWork* work) {
  if (ink.width <= 0 || ink.height <= 0) return;
  const int height = ink.height;
  OutlineFollower follower(std::move(ink));
  int x = 0;
  int y = height - 1;
  std::vector<Point> points;
  std::vector<std::pair<int, int>> found;  // (start line, lowest line) of each outline
  std::int64_t area = 0;
  while (!work->over_budget) {
    const std::uint64_t points_left = kMostTracedPoints - work->points;
    if (!follower.Next(&x, &y, &points, &area, points_left)) break;
    if (points.size() > points_left) {
      work->points += points.size();
      work->over_budget = true;
      return;
    }
    // potrace drops an outline of no more than turdsize pixels before it is traced.
    if (area <= options.turdsize) continue;
    const std::uint64_t length = points.size();
    ++work->outlines;
    work->points += length;
    work->work += length * length;
    found.emplace_back(points.front().y,
                       std::min_element(points.begin(), points.end(), [](Point a, Point b) {
                         return a.y < b.y;
                       })->y);
    work->over_budget = work->outlines > kMostTracedOutlines || work->work > kMostTraceWork;
  }
  if (work->over_budget) return;
  work->work += kWorkANestingComparison * NestingComparisons(found);
  work->over_budget = work->work > kMostTraceWork;
}

}  // namespace

TraceWork MeasureTrace(const Graphic& graphic, int row_repeat, const TraceOptions& options) {
  TraceWork work;
  MeasureInk(InkWordsOf(graphic, row_repeat), options, &work);
  return work;
}

std::string TraceBudgetProblem(const Graphic& graphic, int row_repeat,
                               const TraceOptions& options) {
  TraceWork work;
  for (const InkLayer& layer : InkLayers(graphic)) {
    if (work.over_budget) break;
    MeasureInk(InkWordsOf(layer.ink, row_repeat), options, &work);
  }
  if (!work.over_budget) return {};
  std::string what;
  if (work.outlines > kMostTracedOutlines) {
    what = "more than " + base::WithThousands(kMostTracedOutlines) + " outlines";
  } else if (work.points > kMostTracedPoints || work.work <= kMostTraceWork) {
    what = "more than " + base::WithThousands(kMostTracedPoints) + " points of outline";
  } else {
    what = "outlines that would take too long to smooth";
  }
  return "its outlines are too intricate to trace (" + what + ")";
}

}  // namespace meldix::imaging

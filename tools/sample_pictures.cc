/*
 * Draws the sample pictures as one-bit bitmaps built from simple geometry. A shape is a function
 * that says whether a point lies inside it; painting asks it about the centre of each pixel and
 * sets those inside to ink or to blank. Nothing is blended, so a later paint overrides an earlier
 * one and the order of calls in a picture is part of the drawing. Shape coordinates run right in
 * pixels and down in half rows, because a pixel counts as twice as tall as it is wide; lettering
 * is placed in whole rows instead. The two functions at the end name the finished bitmaps and hand
 * them out.
 */
#include "sample_pictures.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace meldix::tools {
namespace {

// In shape coordinates this is an area 88 wide and 104 tall (52 rows of 2 units), so its middle is
// (44, 52).
constexpr int kStandardWidth = 88;
constexpr int kStandardRows = 52;

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Since y grows downwards, angles turn clockwise on the picture: 0 points right, 90 down and -90
// straight up.
Point OnCircle(Point centre, double radius, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

// Five outer points, starting straight up, with inner corners between them.
std::vector<Point> StarCorners(Point centre, double outer, double inner) {
  std::vector<Point> corners;
  for (int i = 0; i < 10; ++i) {
    // Even steps take the outer radius and odd ones the inner, 36 degrees apart: i = 0 is the top
    // point at -90, i = 1 an inner corner at -54, i = 2 the next point at -18.
    corners.push_back(OnCircle(centre, i % 2 == 0 ? outer : inner, -90.0 + 36.0 * i));
  }
  return corners;
}

// A small four-pointed twinkle: a thin cross, taller than wide.
void Twinkle(Bitmap& bitmap, Point centre, double size) {
  // With whole-number x and even y centres both bars come out two pixels thick: centre (70, 80)
  // gives rows 39 and 40 (centres 79 and 81) and columns 69 and 70.
  bitmap.Paint(true, Rect(centre.x - size, centre.y - 1.2, centre.x + size, centre.y + 1.2));
  bitmap.Paint(true, Rect(centre.x - 0.9, centre.y - size, centre.x + 0.9, centre.y + size));
}

Bitmap House() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Rect(14, 46, 74, 96));
  b.Paint(false, Rect(17, 50, 71, 96));
  b.Paint(true, Rect(60, 12, 68, 34));  // chimney, behind the roof
  b.Paint(true, Polygon({{6, 50}, {44, 10}, {82, 50}}));
  b.Paint(false, Polygon({{18, 44}, {44, 18}, {70, 44}}));
  b.Paint(true, Rect(38, 64, 50, 96));  // door
  b.Paint(false, Circle({47, 81}, 1.4));
  // In a pane 8 wide the upright bar takes the middle 2 columns. The level bar from 67 to 69 meets
  // only the row centred at 67, and one row is as thick as two columns. Both must follow the
  // blanking of the pane.
  for (double left : {21.0, 55.0}) {  // windows with a cross of bars
    b.Paint(true, Rect(left, 58, left + 12, 78));
    b.Paint(false, Rect(left + 2, 60, left + 10, 76));
    b.Paint(true, Rect(left + 5, 60, left + 7, 76));
    b.Paint(true, Rect(left + 2, 67, left + 10, 69));
  }
  b.Paint(true, Rect(0, 96, 88, 100));  // ground
  return b;
}

Bitmap Star() {
  Bitmap b(kStandardWidth, kStandardRows);
  // The centre lies 4 units below the middle because a five-pointed star reaches 44 up but only
  // about 35.6 down, which puts it between y 12 and about 91.6.
  const Point centre{44, 56};
  b.Paint(true, Polygon(StarCorners(centre, 44, 17)));
  // Blanking a smaller star and inking a still smaller one leaves an outline with a solid star
  // inside; in any other order the larger star would cover the rest.
  b.Paint(false, Polygon(StarCorners(centre, 33, 12.7)));
  b.Paint(true, Polygon(StarCorners(centre, 24, 9.2)));
  return b;
}

// The sextic heart curve, scaled by size around centre (the dent between the lobes).
Shape Heart(Point centre, double size) {
  return [=](Point p) {
    const double u = (p.x - centre.x) / size;
    // Negated so that v grows upwards and the lobes are on top. On the axis u = 0 the test holds
    // for v from -1 to 1: with centre y 52 and size 36, from y 16 to y 88.
    const double v = -(p.y - centre.y) / size;
    const double a = u * u + v * v - 1;
    return a * a * a - u * u * v * v * v <= 0;
  };
}

Bitmap HeartPicture() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Heart({44, 52}, 36));
  b.Paint(false, Heart({44, 52}, 31));
  b.Paint(true, Heart({44, 52}, 27));
  b.Paint(false, Ellipse({30, 36}, 4, 7));  // a highlight on the left lobe
  return b;
}

Bitmap Sailboat() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Rect(43, 8, 46, 70));                     // mast
  b.Paint(true, Polygon({{46, 8}, {58, 12}, {46, 16}}));  // pennant
  b.Paint(true, Polygon({{41, 14}, {41, 64}, {10, 64}}));
  b.Paint(false, Polygon({{37, 28}, {37, 60}, {19, 60}}));
  b.Paint(true, Polygon({{48, 20}, {48, 64}, {74, 64}}));
  b.Paint(true, Polygon({{8, 70}, {80, 70}, {67, 86}, {21, 86}}));  // hull
  b.Paint(false, Rect(20, 75, 68, 77));
  b.Paint(true, [](Point p) {  // waves
    // A period of 22 pixels fits four waves into the width of 88. The band spans about y 88 to
    // 100, clear of the hull, which ends at 86.
    const double crest = 94 + 3.5 * std::sin(p.x * 2 * std::numbers::pi / 22);
    return std::abs(p.y - crest) < 2.4;
  });
  return b;
}

Bitmap CatFace() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Polygon({{14, 44}, {20, 4}, {42, 24}}));  // ears
  b.Paint(true, Polygon({{74, 44}, {68, 4}, {46, 24}}));
  b.Paint(true, Ellipse({44, 58}, 30, 40));
  // Clearing the face after the ears also removes the parts of the ears inside it, so only the
  // face's outline crosses them. The features must come later.
  b.Paint(false, Ellipse({44, 58}, 27, 36));
  b.Paint(false, Polygon({{21, 30}, {23, 16}, {32, 25}}));  // inner ears
  b.Paint(false, Polygon({{67, 30}, {65, 16}, {56, 25}}));
  for (double x : {32.0, 56.0}) {  // eyes with slit pupils
    b.Paint(true, Ellipse({x, 50}, 6, 9));
    b.Paint(false, Ellipse({x, 50}, 1.6, 7));
  }
  b.Paint(true, Polygon({{39, 64}, {49, 64}, {44, 71}}));  // nose
  b.Paint(true, Segment({44, 70}, {44, 76}, 1.1));
  b.Paint(true, Segment({44, 76}, {37, 81}, 1.1));
  b.Paint(true, Segment({44, 76}, {51, 81}, 1.1));
  // Painted last so that they run across the face's outline. Row centres are 2 units apart, so a
  // half-width of 1.1 is just enough for a nearly level line to meet a row in each column; below 1
  // it could break up.
  for (double side : {-1.0, 1.0}) {  // whiskers
    b.Paint(true, Segment({44 + side * 10, 68}, {44 + side * 41, 60}, 1.1));
    b.Paint(true, Segment({44 + side * 10, 71}, {44 + side * 43, 72}, 1.1));
    b.Paint(true, Segment({44 + side * 10, 74}, {44 + side * 40, 84}, 1.1));
  }
  return b;
}

Bitmap Tree() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Rect(38, 82, 50, 98));  // trunk
  b.Paint(true, Polygon({{44, 4}, {22, 36}, {66, 36}}));
  b.Paint(true, Polygon({{44, 20}, {14, 60}, {74, 60}}));
  b.Paint(true, Polygon({{44, 38}, {6, 84}, {82, 84}}));
  // The baubles are holes, so they must come after all three tiers; a tier painted later would
  // fill them.
  for (Point bauble :
       {Point{40, 28}, Point{52, 48}, Point{30, 54}, Point{46, 66}, Point{24, 76}, Point{64, 74}}) {
    b.Paint(false, Circle(bauble, 2.6));
  }
  b.Paint(true, Rect(8, 98, 80, 101));  // ground
  return b;
}

Bitmap Sun() {
  Bitmap b(kStandardWidth, kStandardRows);
  const Point centre{44, 52};
  for (int i = 0; i < 16; ++i) {
    // Long thick rays alternate with short thin ones, every 22.5 degrees. They start at radius 26
    // while the disc ends at 22, which keeps a blank ring between them.
    const double reach = i % 2 == 0 ? 42 : 34;
    b.Paint(true, Segment(OnCircle(centre, 26, 22.5 * i), OnCircle(centre, reach, 22.5 * i),
                          i % 2 == 0 ? 1.8 : 1.2));
  }
  b.Paint(true, Circle(centre, 22));
  b.Paint(false, Ellipse({37, 45}, 2.6, 4));  // a face
  b.Paint(false, Ellipse({51, 45}, 2.6, 4));
  // The mouth is the part of a ring, 11 to 14 units around a point just above the centre, that
  // lies below y 56; without the last condition it would be a full circle around the eyes.
  b.Paint(false, [centre](Point p) {
    const double d = Distance(p, {centre.x, centre.y - 2});
    return d > 11 && d < 14 && p.y > centre.y + 4;
  });
  return b;
}

Bitmap Moon() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Circle({38, 52}, 36));
  // A second disc bites the crescent out of the first. It reaches over some of the twinkles'
  // places, so they must be painted afterwards.
  b.Paint(false, Circle({56, 40}, 32));
  Twinkle(b, {70, 80}, 5);
  Twinkle(b, {78, 16}, 4);
  Twinkle(b, {56, 96}, 3);
  Twinkle(b, {82, 50}, 3);
  return b;
}

Bitmap Arrow() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Polygon({{4, 38}, {50, 38}, {50, 12}, {85, 52}, {50, 92}, {50, 66}, {4, 66}}));
  for (double left : {10.0, 18.0, 26.0}) b.Paint(false, Rect(left, 38, left + 3, 66));
  b.Paint(false, Polygon({{56, 30}, {76, 52}, {56, 74}}));
  b.Paint(true, Polygon({{60, 42}, {69, 52}, {60, 62}}));
  return b;
}

Bitmap Hello() {
  Bitmap b(kStandardWidth, kStandardRows);
  const Point centre{44, 44};
  // Balloon and tail are both inked before either is blanked inside, so their outlines join with
  // no line between them.
  b.Paint(true, Ellipse(centre, 43, 40));
  b.Paint(true, Polygon({{18, 70}, {6, 102}, {36, 78}}));  // the balloon's tail
  b.Paint(false, Ellipse(centre, 40, 36));
  b.Paint(false, Polygon({{21, 70}, {11, 96}, {31, 76}}));
  // Five letters of 10 pixels and four gaps of 3 make 62, leaving 13 pixels on each side of 88.
  // Rows 15 to 28 are y 30 to 58, centred on the balloon's y of 44.
  b.Letter("HELLO", 13, 15, 2, 2, 3);
  return b;
}

Bitmap Fish() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Polygon({{60, 52}, {86, 26}, {80, 52}, {86, 78}}));  // tail
  b.Paint(true, Ellipse({38, 52}, 28, 28));
  b.Paint(true, Polygon({{30, 26}, {48, 12}, {54, 30}}));  // fin
  b.Paint(false, Circle({24, 46}, 5));
  b.Paint(true, Circle({23, 46}, 2.2));
  b.Paint(false, Polygon({{9, 56}, {18, 58}, {9, 62}}));  // mouth
  b.Paint(false, [](Point p) {                            // gill
    const double d = Distance(p, {16, 52});
    return d > 18 && d < 20.5 && std::abs(p.y - 52) < 16;
  });
  for (double x : {44.0, 52.0}) {  // scales
    b.Paint(false, [x](Point p) {
      const double d = Distance(p, {x, 52});
      return d > 6 && d < 8 && p.x > x;
    });
  }
  b.Paint(true, Ring({9, 28}, 5, 1.7));  // bubbles
  b.Paint(true, Ring({17, 10}, 4, 1.6));
  return b;
}

Bitmap Flower() {
  Bitmap b(kStandardWidth, kStandardRows);
  b.Paint(true, Rect(43, 50, 46, 102));  // stem
  b.Paint(true, Polygon({{45, 82}, {58, 68}, {76, 66}, {62, 80}}));
  b.Paint(true, Polygon({{44, 90}, {30, 78}, {12, 78}, {26, 92}}));
  const Point centre{44, 36};
  // Neighbouring petals have centres 18 apart and radii of 11, so they overlap; the blank lines
  // that follow, halfway between the petals' angles, separate them.
  for (int i = 0; i < 6; ++i) b.Paint(true, Circle(OnCircle(centre, 18, 60.0 * i - 90), 11));
  for (int i = 0; i < 6; ++i) {  // a gap between each two petals
    b.Paint(false, Segment(centre, OnCircle(centre, 30, 60.0 * i - 60), 1.0));
  }
  // The gap lines start at the centre, so the middle is cleared and inked after them; otherwise
  // they would cut through it.
  b.Paint(false, Circle(centre, 10));
  b.Paint(true, Circle(centre, 6.5));
  return b;
}

Bitmap Banner() {
  Bitmap b(160, 40);
  b.Paint(true, Rect(0, 0, 160, 80));
  b.Paint(false, Rect(2, 2, 158, 78));
  b.Paint(true, Rect(5, 6, 155, 74));
  b.Paint(false, Rect(6, 8, 154, 72));
  for (double left : {9.0, 139.0}) {  // a diamond at each end
    b.Paint(true, Polygon({{left, 40}, {left + 6, 24}, {left + 12, 40}, {left + 6, 56}}));
    b.Paint(false, Polygon({{left + 3, 40}, {left + 6, 32}, {left + 9, 40}, {left + 6, 48}}));
  }
  // Six letters of 15 pixels and five gaps of 4 make 110, leaving 25 pixels on each side of 160.
  b.Letter("MELDIX", 25, 9, 3, 3, 4);
  return b;
}

// 5 x 7 capital letters, '#' a dot; only the letters the pictures use.
const std::vector<std::pair<char, std::array<std::string_view, 7>>>& Font() {
  // Built on the first call and kept. A picture that needs another letter needs a glyph here
  // first, since lettering throws on one it cannot find.
  static const std::vector<std::pair<char, std::array<std::string_view, 7>>> kFont = {
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
  };
  return kFont;
}

}  // namespace

// Left and top edges belong to the rectangle, right and bottom ones do not, so rectangles that
// share an edge neither overlap nor leave a gap. From y 46 to 96 it covers rows 23 to 47.
Shape Rect(double left, double top, double right, double bottom) {
  return [=](Point p) { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; };
}

Shape Ellipse(Point centre, double radius_x, double radius_y) {
  return [=](Point p) {
    const double u = (p.x - centre.x) / radius_x;
    const double v = (p.y - centre.y) / radius_y;
    return u * u + v * v <= 1;
  };
}

// Round in shape units, so it has half as many rows as columns: radius 22 gives 44 columns and 22
// rows.
Shape Circle(Point centre, double radius) { return Ellipse(centre, radius, radius); }

Shape Polygon(std::vector<Point> corners) {
  return [corners = std::move(corners)](Point p) {
    bool inside = false;
    // Counts the edges crossed by a ray to the right; an odd count is inside. For the house roof
    // at (44.5, 31) the left edge is crossed at x 24.05, behind the point, and the right one at
    // 63.95, ahead: one crossing, inside. An empty list runs no step and contains nothing.
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
      const Point a = corners[i];
      const Point b = corners[j];
      // The first test is true only when the edge's ends lie on different sides of the ray, so
      // level edges are skipped and the division is never by zero. A corner at exactly p.y counts
      // as below the ray's upper side for both its edges, so it is not counted wrongly.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
    return inside;
  };
}

Shape Segment(Point a, Point b, double half_width) {
  return [=](Point p) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length_squared = dx * dx + dy * dy;
    double t = length_squared == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared;
    // Holding t between 0 and 1 measures to the nearer end beyond the segment, which gives round
    // ends. Two equal points make a disc.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return Distance(p, {a.x + t * dx, a.y + t * dy}) <= half_width;
  };
}

// The radius is the outer edge and the width goes inwards: radius 5 and width 1.7 ink distances
// from 3.3 to 5.
Shape Ring(Point centre, double radius, double width) {
  return [=](Point p) {
    const double d = Distance(p, centre);
    return d <= radius && d >= radius - width;
  };
}

Bitmap::Bitmap(int width_pixels, int height_rows)
    : width_pixels_(width_pixels),
      height_rows_(height_rows),
      ink_(static_cast<std::size_t>(width_pixels) * static_cast<std::size_t>(height_rows)) {}

void Bitmap::Paint(bool ink, const Shape& shape) {
  for (int row = 0; row < height_rows_; ++row) {
    for (int x = 0; x < width_pixels_; ++x) {
      // The pixel's centre decides: x 14 in row 10 is tested at (14.5, 21). Pixels outside the
      // shape keep what they had, and a shape may reach past the bitmap.
      if (shape({x + 0.5, 2.0 * row + 1.0})) Set(x, row, ink);
    }
  }
}

void Bitmap::Set(int x, int row, bool ink) {
  // Pixels off the bitmap are dropped, so lettering that runs over an edge is clipped.
  if (x < 0 || x >= width_pixels_ || row < 0 || row >= height_rows_) return;
  ink_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_pixels_) +
       static_cast<std::size_t>(x)] = ink;
}

// Has no range check, unlike the setter: the caller must keep x and row inside the bitmap.
bool Bitmap::Get(int x, int row) const {
  return ink_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_pixels_) +
              static_cast<std::size_t>(x)];
}

void Bitmap::Letter(std::string_view text, int x, int row, int dot_pixels, int dot_rows,
                    int gap_pixels) {
  for (char c : text) {
    const std::array<std::string_view, 7>* glyph = nullptr;
    for (const auto& [letter, dots] : Font()) {
      if (letter == c) glyph = &dots;
    }
    // Letters before the unknown one have already been drawn when this throws.
    if (glyph == nullptr) throw std::invalid_argument("no glyph for a letter");
    for (int dot_row = 0; dot_row < 7; ++dot_row) {
      for (int dot = 0; dot < 5; ++dot) {
        if ((*glyph)[static_cast<std::size_t>(dot_row)][static_cast<std::size_t>(dot)] != '#') {
          continue;
        }
        for (int dy = 0; dy < dot_rows; ++dy) {
          for (int dx = 0; dx < dot_pixels; ++dx) {
            Set(x + dot * dot_pixels + dx, row + dot_row * dot_rows + dy, true);
          }
        }
      }
    }
    // With 2-pixel dots and a gap of 3 each letter starts 13 pixels after the last.
    x += 5 * dot_pixels + gap_pixels;
  }
}

std::string Bitmap::Bytes() const {
  std::string bytes;
  for (int row = 0; row < height_rows_; ++row) {
    for (int byte = 0; byte < width_bytes(); ++byte) {
      unsigned value = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        // The leftmost pixel is the highest bit: pixel 10 is bit 2 of byte 1, value 0x20. The
        // width test comes first so that a last byte reaching past the row is filled with zero
        // bits and not read from the next row.
        if (x < width_pixels_ && Get(x, row)) value |= 0x80u >> bit;
      }
      bytes.push_back(static_cast<char>(value));
    }
  }
  return bytes;
}

// Draws all the pictures anew on each call. Order and names matter to callers: the library writer
// cycles through the list and puts the banner at its middle, the colour test takes the first, and
// the family tool looks pictures up by name.
std::vector<Picture> StandardPictures() {
  return {
      {"HOUSE", House()},       {"STAR", Star()},       {"HEART", HeartPicture()},
      {"SAILBOAT", Sailboat()}, {"CATFACE", CatFace()}, {"TREE", Tree()},
      {"SUN", Sun()},           {"MOON", Moon()},       {"ARROW", Arrow()},
      {"HELLO", Hello()},       {"FISH", Fish()},       {"FLOWER", Flower()},
  };
}

Picture BannerPicture() { return {"BANNER", Banner()}; }

}  // namespace meldix::tools

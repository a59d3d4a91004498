#pragma once
// Monochrome pictures drawn from geometry, for the sample clip-art libraries: a one-bit bitmap,
// the shapes it is painted with, and the set of sample pictures. Standard library only; nothing
// here may depend on the program's sources, so the libraries written from it check the program
// from the outside.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::tools {

// A point in drawing units: x in pixels, y in half rows. A library bitmap is printed with rows
// twice as tall as a pixel is wide (a picture export doubles every row), so shapes drawn in
// these units come out round where they are meant to be round.
struct Point {
  double x = 0;
  double y = 0;
};

using Shape = std::function<bool(Point)>;

Shape Rect(double left, double top, double right, double bottom);
Shape Ellipse(Point centre, double radius_x, double radius_y);
Shape Circle(Point centre, double radius);
// Corners in order; inside by the even-odd rule.
Shape Polygon(std::vector<Point> corners);
// A stroke of half_width around the segment from a to b.
Shape Segment(Point a, Point b, double half_width);
// The band between radius - width and radius.
Shape Ring(Point centre, double radius, double width);

class Bitmap {
 public:
  Bitmap(int width_pixels, int height_rows);

  int width_pixels() const { return width_pixels_; }
  int height_rows() const { return height_rows_; }
  int width_bytes() const { return (width_pixels_ + 7) / 8; }

  // Sets (ink) or clears every pixel whose centre lies inside the shape.
  void Paint(bool ink, const Shape& shape);
  void Set(int x, int row, bool ink);
  bool Get(int x, int row) const;
  // Text in a 5 x 7 font of capital letters, one font dot drawn as dot_pixels x dot_rows,
  // gap_pixels between letters; (x, row) is the top left corner of the first letter.
  void Letter(std::string_view text, int x, int row, int dot_pixels, int dot_rows, int gap_pixels);

  // The library form: rows top to bottom, width_bytes() bytes a row, bit 7 of a byte the
  // leftmost of its eight pixels, a set bit ink; the padding bits of a last byte are clear.
  std::string Bytes() const;

 private:
  int width_pixels_;
  int height_rows_;
  std::vector<bool> ink_;
};

struct Picture {
  std::string name;  // capital letters and digits, at most 8, so a picture file name keeps it
  Bitmap bitmap;
};

// The 88 x 52 sample pictures, in library order.
std::vector<Picture> StandardPictures();
// A 160 x 40 banner, a graphic of another size than 88 x 52.
Picture BannerPicture();

}  // namespace meldix::tools

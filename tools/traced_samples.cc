// Writes an SVG of sample pictures, each as its pixels and beside them as potrace traces it, at
// four units a pixel, for the README: `traced_samples CATFACE HEART > traced.svg` (the names of
// tools/sample_pictures.h). The drawing is the program's own (formats/svg_graphic.h).

#include <cstdio>
#include <string>
#include <vector>

#include "imaging/graphic.h"
#include "imaging/vector_art.h"
#include "pictures/svg_graphic.h"
#include "sample_graphics.h"

namespace {

constexpr int kScale = 4;
constexpr int kGap = 24;

}  // namespace

int main(int argc, char** argv) {
  std::vector<meldix::imaging::Graphic> chosen;
  for (int a = 1; a < argc; ++a) {
    for (const meldix::tools::Picture& picture : meldix::tools::StandardPictures()) {
      if (picture.name == argv[a]) chosen.push_back(meldix::tools::GraphicOf(picture));
    }
  }
  if (chosen.empty()) {
    std::fprintf(stderr, "usage: traced_samples NAME... (sample pictures: HOUSE, CATFACE, ...)\n");
    return 2;
  }
  const int cell_width = 88 * kScale;
  const int cell_height = 52 * kScale;
  const int width = kGap + 2 * (cell_width + kGap);
  const int height = kGap + static_cast<int>(chosen.size()) * (cell_height + kGap);
  std::string pixels;
  std::string traced;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const int y = kGap + static_cast<int>(i) * (cell_height + kGap);
    meldix::pictures::AppendRectanglesPath(pixels, meldix::imaging::InkRectangles(chosen[i], 1),
                                           kGap, y, kScale, kScale);
    // The outline in pixels, placed at a quarter of the offset and scaled by 4 below.
    meldix::pictures::AppendOutlinePath(
        traced, meldix::imaging::TraceGraphic(chosen[i], 1, meldix::imaging::TraceOptions()),
        static_cast<double>(2 * kGap + cell_width) / kScale, static_cast<double>(y) / kScale);
  }
  std::printf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\">\n"
      "<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n"
      "<path shape-rendering=\"crispEdges\" d=\"%s\"/>\n"
      "<path transform=\"scale(%d)\" fill-rule=\"evenodd\" d=\"%s\"/>\n</svg>\n",
      width, height, width, height, pixels.c_str(), kScale, traced.c_str());
  return 0;
}

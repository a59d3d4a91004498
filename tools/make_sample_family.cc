// Writes a graphic of each single-graphic format of the Print Shop family into a directory, for
// the README's contact sheet: a Newsroom banner and photo (Apple II), an Apple II Print Shop
// graphic and a Print Shop GS colour graphic, made from the sample pictures by the program's own
// writers. Usage: make_sample_family DIRECTORY (which must exist; files of the same names are
// overwritten).

#include <cstdio>
#include <fstream>
#include <string>

#include "formats/apple2_graphic.h"
#include "formats/newsroom.h"
#include "formats/printshop_gs.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "sample_graphics.h"

namespace {

using meldix::imaging::Graphic;

Graphic Sample(const char* name) {
  for (const meldix::tools::Picture& picture : meldix::tools::StandardPictures()) {
    if (picture.name == name) return meldix::tools::GraphicOf(picture);
  }
  return {};
}

// A blank picture of `width` (a multiple of 8) x `height` with `source` copied in at byte
// column `x_bytes`, row `y`, each pixel `scale` x `scale`.
Graphic Placed(const Graphic& source, int width, int height, int x_bytes, int y, int scale) {
  Graphic out;
  out.name = source.name;
  out.width_pixels = width;
  out.height_rows = height;
  out.row_bytes = static_cast<std::size_t>(width / 8);
  out.rows.assign(out.row_bytes * static_cast<std::size_t>(height), '\0');
  for (int sy = 0; sy < source.height_rows * scale; ++sy) {
    for (int sx = 0; sx < source.width_pixels * scale; ++sx) {
      if (!source.Ink(sx / scale, sy / scale)) continue;
      const int x = 8 * x_bytes + sx;
      char& byte = out.rows[static_cast<std::size_t>(y + sy) * out.row_bytes +
                            static_cast<std::size_t>(x / 8)];
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
    }
  }
  return out;
}

// The picture in colour: its ink in bands of the GS palette's colours, top to bottom.
Graphic InColour(Graphic graphic) {
  graphic.palette = {meldix::imaging::kPrintShopGsPalette.begin(),
                     meldix::imaging::kPrintShopGsPalette.end()};
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < graphic.width_pixels; ++x) {
      graphic.colours.push_back(
          static_cast<std::uint8_t>(graphic.Ink(x, y) ? 1 + y * 7 / graphic.height_rows : 0));
    }
  }
  meldix::imaging::SetInkFromColours(graphic);
  return graphic;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "make_sample_family: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// A graphic's file name by its format's own rule (a ProDOS name with its type suffix).
std::string OwnName(const meldix::formats::Format& format, std::string_view name) {
  const meldix::formats::OwnFileName own = format.naming.file_name(name, 1);
  return own.stem + own.extension;
}

}  // namespace

int main(int argc, char** argv) {
  namespace formats = meldix::formats;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_family DIRECTORY\n");
    return 2;
  }
  const std::string directory = std::string(argv[1]) + "/";
  const auto apple2 = formats::NewsroomPlatform::kApple2;
  const Graphic banner =
      Placed(meldix::tools::GraphicOf(meldix::tools::BannerPicture()), 240, 80, 5, 20, 1);
  const Graphic photo = Placed(Sample("SAILBOAT"), 176, 104, 0, 0, 2);
  const Graphic mono = Sample("SUN");
  const Graphic colour = InColour(Sample("FLOWER"));
  const bool ok =
      WriteFile(directory +
                    formats::NewsroomFileName("BANNER", 1, apple2, formats::NewsroomKind::kBanner),
                formats::WriteNewsroom(banner, apple2, formats::NewsroomKind::kBanner)) &&
      WriteFile(
          directory + formats::NewsroomFileName("BOAT", 1, apple2, formats::NewsroomKind::kPhoto),
          formats::WriteNewsroom(photo, apple2, formats::NewsroomKind::kPhoto)) &&
      WriteFile(directory + OwnName(formats::kApple2Format, "SUN"),
                formats::WriteApple2Graphic(mono)) &&
      WriteFile(directory + OwnName(formats::kPrintShopGsFormat, "FLOWER"),
                formats::WritePrintShopGs(colour));
  return ok ? 0 : 1;
}
